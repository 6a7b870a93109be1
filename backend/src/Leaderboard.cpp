/*
 * Checks display names and board ids byte by byte, cuts a timestamp to its day and draws device
 * secrets. The functions share no state and need no order of calls.
 */
#include "Leaderboard.h"

#include <stdexcept>

#include <openssl/rand.h>

#include "StoreClock.h"

namespace backend {

namespace {
// Explicit ranges keep the answer independent of the locale and turn down every byte of a
// multi-byte UTF-8 character.
bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
}  // namespace

bool Leaderboard::IsValidName(std::string_view name) {
    if (name.size() < NAME_SHORTEST || name.size() > NAME_LONGEST) return false;
    // front and back need a non-empty string, which the length check above guarantees.
    if (name.front() == ' ' || name.back() == ' ') return false;
    char previous = 0;
    for (char c : name) {
        if (!(IsAsciiAlnum(c) || c == ' ' || c == '_' || c == '-' || c == '.')) return false;
        if (c == ' ' && previous == ' ') return false;
        previous = c;
    }
    return true;
}

bool Leaderboard::IsValidBoard(std::string_view board) {
    if (board.empty() || board.size() > BOARD_MAX) return false;
    for (char c : board)
        if (!(IsAsciiAlnum(c) || c == '_' || c == '-' || c == '.')) return false;
    return true;
}

std::string Leaderboard::DayText(std::int64_t unixSeconds) {
    return DateText(unixSeconds).substr(0, 10);  // "YYYY-MM-DD" of the UTC date and time
}

std::string Leaderboard::IssueSecret() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no randomness for a secret");
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (unsigned char b : bytes) {
        // The high half goes first, so byte 0x0A becomes "0a" and 32 bytes always give 64
        // characters.
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
    return out;
}

}  // namespace backend
