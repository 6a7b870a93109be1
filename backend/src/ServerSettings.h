#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace backend {

// Everything the server can be told. Secrets (upload password, admin token, receipt key, analytics
// token, geolocation key) come from the settings file or the environment, never from a flag, so
// they do not show in the process list; none of them is ever written to a log.
struct ServerSettings {
    std::string db = "data.sqlite";
    std::string host = "127.0.0.1";
    int port = 8088;
    int threads = 64;
    std::size_t bodyLimit = 256 * 1024;
    bool accessLog = true;
    bool fullSync = true;
    int commitWindowUs = 0;

    std::string uploadPassword = "zu_ro_mv_lint?";  // the game's own default
    std::string adminToken;                         // empty: the admin pages are closed
    std::string receiptKey;                         // empty: no receipt verifies
    std::string analyticsToken;                     // empty: any token is taken
    std::string geoKey;                             // empty: any key is taken
    int uploadBurst = 20;             // level uploads per client address at once
    double uploadsPerMinute = 30.0;   // and per minute after that

    // Hostile input. Every limit counted here (rates, failures) is per instance: behind a proxy
    // spreading clients over n instances, a client gets at most n times each.
    int jsonDepthLimit = 64;           // deepest nesting of a JSON request body or field
    int requestDeadlineMs = 10'000;    // a whole request, from the wait for it to its answer
    std::string trustedProxy;          // the proxy whose X-Forwarded-For names the client; empty: none
    int writeBurst = 60;               // anonymous writes (logs, analytics, payment replays) per
    double writesPerMinute = 120.0;    // client address at once, and per minute after that
    std::size_t storedRecordMax = 8 * 1024;  // largest log record or analytics parameters kept
    std::uint64_t diskReserveBytes = 256ull * 1024 * 1024;  // below it only payments and uploads are written
    int authFreeFailures = 5;          // failed passwords, tokens or secrets per client address
    int authFirstWaitSeconds = 1;      // before the back-off, its first wait (doubled at each
    int authLongestWaitSeconds = 900;  // further failure) and its longest wait

    std::string countryCode;  // the geolocation answer for loopback callers
    // Further geolocation answers: IPv4 ranges ("a.b.c.d/n") and their country codes.
    std::vector<std::pair<std::string, std::string>> countryRanges;
    // The highest score the leaderboard takes while no level rows are stored; with level rows
    // stored, their count is the bound.
    int leaderboardMaxScore = 6000;
    int familiesPopup = 0;    // "popup_on_android" of the age-gate answer
    std::string promotion;    // the cross-promotion answer (JSON object text); empty: none

    // Reads a JSON settings file (keys as in the help text); throws with the file's problem.
    void LoadFile(const std::string& path);
    // Takes the TESSARA_* environment variables.
    void LoadEnvironment();
};

// The result of reading the command line.
struct CommandLine {
    std::string command = "serve";  // "serve", "publish", "report", "help"
    std::vector<std::string> arguments;
    ServerSettings settings;
    std::string error;  // set when the line could not be read
};

[[nodiscard]] CommandLine ParseCommandLine(int argc, const char* const* argv);
[[nodiscard]] std::string HelpText();

}  // namespace backend
