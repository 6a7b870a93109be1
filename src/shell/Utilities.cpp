/*
 * Supplies wall-clock time, JSON text, a reversible byte scramble and whole-file access. The file
 * functions report failure through their results instead of throwing on a failed open or write. A
 * write goes to a temporary file first and reaches the target's name by a rename, so a reader
 * finds either the old content or the new.
 */
#include "shell/Utilities.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

double Utilities::SystemTimeInMilliseconds() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string Utilities::ConvertToJsonString(const nlohmann::ordered_json& value, bool addQuoteEscapes) {
    // Invalid UTF-8 in a text is replaced rather than thrown on: a save must always be written.
    std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (!addQuoteEscapes) return text;
    // Dumping the text as a JSON string escapes it, and the next line cuts off the outer quotes:
    // {"a":1} becomes {\"a\":1}. The first dump has already replaced invalid UTF-8, so this one
    // does not throw on it.
    std::string quoted = nlohmann::ordered_json(text).dump();
    return quoted.substr(1, quoted.size() - 2);
}

std::string Utilities::EncryptDecrypt(const std::string& text, int key) {
    // Key 0x1234 gives 0x34 for even positions and 0x12 for odd ones. A byte equal to its key byte
    // becomes zero, so the result must be handled by length, as binary data.
    const auto k = static_cast<unsigned>(key) & 0xffffu;
    const auto lo = static_cast<char>(k & 0xff);
    const auto hi = static_cast<char>((k >> 8) & 0xff);
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ ((i % 2 == 0) ? lo : hi));
    return out;
}

std::optional<std::string> Utilities::ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file passes this test and gives an empty text, distinct from no value.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

bool Utilities::WriteFileAtomically(const std::filesystem::path& file, const std::string& text) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = file;
    // Process id and counter keep simultaneous writers from sharing a temporary file.
    temp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    // A write may accept fewer bytes than asked, so the loop continues from done; an interrupted
    // call is repeated.
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // The data must reach the disk before the rename, or a power loss could leave the new name on
    // incomplete content.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, file, ec);
        ok = !ec;
    }
    if (!ok) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    // Make the rename itself durable.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // Failure here is not reported, because the new file is already in place.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void Utilities::SetAside(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path target = file;
    target += ".bad";
    // Tries .bad, then .bad1 up to .bad999, and settles for that last name even if it is taken.
    for (int i = 1; std::filesystem::exists(target, ec) && i < 1000; ++i) {
        target = file;
        target += ".bad" + std::to_string(i);
    }
    std::filesystem::rename(file, target, ec);
    if (ec) std::filesystem::remove(file, ec);
}
