#pragma once

#include <cstddef>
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
    int uploadBurst = 20;
    double uploadsPerMinute = 30.0;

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
