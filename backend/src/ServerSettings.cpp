/*
 * Gathers the server's settings from three sources, each overriding the one before: the JSON
 * settings file, the environment and the command-line flags. The environment supplies only
 * secrets, and no flag sets one. ParseCommandLine drives the whole sequence and then turns the
 * words that are not flags into a command and its arguments. LoadFile reports problems by
 * throwing, while ParseCommandLine catches these and hands every complaint back as text in the
 * result's error.
 */
#include "ServerSettings.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "GeoTable.h"
#include "tables/BoundedJson.h"

namespace backend {

namespace {

// Succeeds only when the whole text is one number that fits T. "80x", " 80", "+80", an empty text
// and an overflowing value all fail, and out then keeps what it had.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    out = value;
    return true;
}

// A missing key leaves out untouched, so a settings file need only name what it changes. A key
// that is present with null is not missing and is refused.
void TakeString(const nlohmann::json& j, const char* key, std::string& out) {
    if (auto it = j.find(key); it != j.end()) {
        if (!it->is_string()) throw std::runtime_error(std::string("setting \"") + key + "\" must be a text");
        out = it->get<std::string>();
    }
}

// Like TakeString for numbers: a quoted "8088" is refused, and get converts the JSON number to the
// type of the field.
template <class T>
void TakeNumber(const nlohmann::json& j, const char* key, T& out) {
    if (auto it = j.find(key); it != j.end()) {
        if (!it->is_number()) throw std::runtime_error(std::string("setting \"") + key + "\" must be a number");
        out = it->get<T>();
    }
}

}  // namespace

// Stops at the first problem by throwing, when the fields taken before it are already changed, so
// settings from a failed load must not be used. Keys it does not know are ignored. The commit
// window, the sync mode and the access log have no key here and are set by flags alone.
void ServerSettings::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the settings file " + path);
    std::stringstream text;
    text << in.rdbuf();
    auto j = tables::ParseBoundedJson<nlohmann::json>(text.str(), tables::JSON_DEPTH_DEFAULT);
    if (!j.is_object()) throw std::runtime_error("the settings file " + path + " is not a JSON object");
    TakeString(j, "db", db);
    TakeString(j, "host", host);
    TakeNumber(j, "port", port);
    TakeNumber(j, "threads", threads);
    TakeNumber(j, "body_limit", bodyLimit);
    TakeString(j, "upload_password", uploadPassword);
    TakeString(j, "admin_token", adminToken);
    TakeString(j, "receipt_key", receiptKey);
    TakeString(j, "analytics_token", analyticsToken);
    TakeString(j, "geo_key", geoKey);
    TakeNumber(j, "upload_burst", uploadBurst);
    TakeNumber(j, "uploads_per_minute", uploadsPerMinute);
    TakeString(j, "country_code", countryCode);
    TakeNumber(j, "families_popup", familiesPopup);
    TakeNumber(j, "leaderboard_max_score", leaderboardMaxScore);
    TakeNumber(j, "json_depth_limit", jsonDepthLimit);
    TakeNumber(j, "request_deadline_ms", requestDeadlineMs);
    TakeString(j, "trusted_proxy", trustedProxy);
    TakeNumber(j, "write_burst", writeBurst);
    TakeNumber(j, "writes_per_minute", writesPerMinute);
    TakeNumber(j, "stored_record_max", storedRecordMax);
    TakeNumber(j, "disk_reserve_bytes", diskReserveBytes);
    TakeNumber(j, "auth_free_failures", authFreeFailures);
    TakeNumber(j, "auth_first_wait_seconds", authFirstWaitSeconds);
    TakeNumber(j, "auth_longest_wait_seconds", authLongestWaitSeconds);
    // Checked after the values are taken, so a 0 or a negative number ends the load here instead
    // of reaching the code that uses it.
    if (jsonDepthLimit < 1 || requestDeadlineMs < 1)
        throw std::runtime_error("settings \"json_depth_limit\" and \"request_deadline_ms\" must be positive");
    if (auto it = j.find("country_ranges"); it != j.end()) {
        if (!it->is_object()) throw std::runtime_error("setting \"country_ranges\" must be an object");
        // A given object replaces the earlier ranges as a whole and is not merged with them; an
        // empty object leaves none.
        countryRanges.clear();
        for (const auto& [range, code] : it->items()) {
            if (!code.is_string())
                throw std::runtime_error("setting \"country_ranges\" maps each range to a country code text");
            // The table is only a probe: Add tells whether the range and code can be read, then
            // the table is dropped and the two texts are kept. A new one per entry judges each
            // range on its own.
            GeoTable check;
            if (!check.Add(range, code.get<std::string>()))
                throw std::runtime_error("setting \"country_ranges\" has a range or code it cannot read");
            countryRanges.emplace_back(range, code.get<std::string>());
        }
    }
    if (auto it = j.find("promotion"); it != j.end()) {
        if (!it->is_object()) throw std::runtime_error("setting \"promotion\" must be an object");
        // Kept as compact JSON text, not as a parsed value. nlohmann::json sorts object keys, so
        // their order may differ from that in the file.
        promotion = it->dump();
    }
}

// A variable that is not set leaves the value from the file; one that is set replaces it, even
// with an empty text. This must run after LoadFile, or the file would win.
void ServerSettings::LoadEnvironment() {
    auto take = [](const char* name, std::string& out) {
        if (const char* v = std::getenv(name)) out = v;
    };
    take("TESSARA_UPLOAD_PASSWORD", uploadPassword);
    take("TESSARA_ADMIN_TOKEN", adminToken);
    take("TESSARA_RECEIPT_KEY", receiptKey);
    take("TESSARA_ANALYTICS_TOKEN", analyticsToken);
    take("TESSARA_GEO_KEY", geoKey);
}

// Goes over the arguments twice: first only to find the settings file, then to apply the flags in
// order. It returns at the first bad flag, when earlier flags have already been applied, so a
// caller must look at error before it uses the settings or the command. When a flag is repeated,
// the last one counts.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine out;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string settingsFile;
    // The settings file and the environment come first, so a flag overrides them.
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--settings") settingsFile = args[i + 1];
    // This happens before any flag is looked at, so an unreadable settings file is reported even
    // when --help is also given.
    try {
        if (!settingsFile.empty()) out.settings.LoadFile(settingsFile);
        out.settings.LoadEnvironment();
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    auto& s = out.settings;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the flag's value and moves i onto it, so the loop's own step
        // then passes it by. The reference a still points at the flag, which lets later messages
        // name it after i has moved.
        auto value = [&](std::string& to) {
            if (i + 1 >= args.size()) {
                out.error = a + " needs a value";
                return false;
            }
            to = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            out.command = "help";
            return out;
        } else if (a == "--settings") {
            // The file was loaded before this loop, so only its name is stepped over here;
            // otherwise it would count as a command word.
            ++i;
        } else if (a == "--db") {
            if (!value(s.db)) return out;
        } else if (a == "--host") {
            if (!value(s.host)) return out;
        } else if (a == "--port" || a == "--threads" || a == "--body-limit" || a == "--commit-window-us" ||
                   a == "--upload-burst" || a == "--uploads-per-minute") {
            if (!value(v)) return out;
            // ParseNumber stores the number before its range is tested: --port 70000 is written to
            // s.port and then refused, leaving the error to stop its use. The last branch stands
            // for --uploads-per-minute without naming it, so a flag added to the condition above
            // needs a branch of its own here. Port and commit window also take 0.
            bool ok = a == "--port"               ? ParseNumber(v, s.port) && s.port >= 0 && s.port < 65536
                      : a == "--threads"          ? ParseNumber(v, s.threads) && s.threads > 0
                      : a == "--body-limit"       ? ParseNumber(v, s.bodyLimit) && s.bodyLimit > 0
                      : a == "--commit-window-us" ? ParseNumber(v, s.commitWindowUs) && s.commitWindowUs >= 0
                      : a == "--upload-burst"     ? ParseNumber(v, s.uploadBurst) && s.uploadBurst > 0
                                                  : ParseNumber(v, s.uploadsPerMinute) && s.uploadsPerMinute > 0;
            if (!ok) {
                out.error = a + " takes a positive number, not \"" + v + "\"";
                return out;
            }
        } else if (a == "--no-access-log") {
            s.accessLog = false;
        } else if (a == "--sync") {
            if (!value(v)) return out;
            if (v != "full" && v != "normal") {
                out.error = "--sync takes full or normal";
                return out;
            }
            s.fullSync = v == "full";
        } else if (a.rfind("--", 0) == 0) {
            // Must come after the known flags, since it matches any word that starts with two
            // dashes. A word with a single dash, other than -h, is kept as a plain argument.
            out.error = "unknown flag " + a + " (see --help)";
            return out;
        } else {
            out.arguments.push_back(a);
        }
    }
    // Flags and plain words may be mixed: "publish DIR --db FILE" and "--db FILE publish DIR" give
    // the same result. With no plain words the command keeps its default.
    if (!out.arguments.empty()) {
        out.command = out.arguments.front();
        out.arguments.erase(out.arguments.begin());
        // The first two tests check the arguments of the known commands, and the last refuses
        // other names. "publish a b" leaves two arguments and fails, while "report funnel" passes
        // all three. A new command must be added to the last test too.
        if (out.command == "publish" && out.arguments.size() != 1)
            out.error = "publish takes one content folder";
        else if (out.command == "report" && (out.arguments.size() != 1 || out.arguments[0] != "funnel"))
            out.error = "report takes: funnel";
        else if (out.command != "publish" && out.command != "report")
            out.error = "unknown command " + out.command + " (see --help)";
    }
    return out;
}

// The flags, keys and defaults in this text are written by hand, so a change to the parsing above
// or to a default must be repeated here. The raw string ends at the first closing parenthesis
// followed directly by a double quote, so the text itself must not contain that pair.
std::string HelpText() {
    return R"(tessara-server: the game's own server.

Usage:
  tessara-server [flags]                 serve the game, the editor and the side hosts
  tessara-server publish DIR [flags]     load DIR/tables/*.json and DIR/levels/levels.json into the
                                         store; each table whose rows changed gets a higher version
  tessara-server report funnel [flags]   print how many devices reached each progress step

Flags:
  --db FILE|URI           SQLite database file (WAL mode; default data.sqlite), or a
                          postgresql://... address shared by several instances; created or
                          migrated on start
  --host ADDR             address to listen on (default 127.0.0.1)
  --port N                port to listen on; 0 picks a free one (default 8088)
  --threads N             request threads (default 64)
  --body-limit BYTES      largest request body taken (default 262144)
  --sync full|normal      flush every commit to disk (full, default) or leave it to the system
  --commit-window-us N    how long a group commit waits for more writes to join (default 0:
                          the writes that arrive during one commit form the next group)
  --upload-burst N        level uploads a client address may make at once (default 20)
  --uploads-per-minute N  level uploads a client address may make per minute after that (default 30)
  --no-access-log         do not print one line per request
  --settings FILE         JSON settings file; keys: db, host, port, threads, body_limit,
                          upload_password, admin_token, receipt_key, analytics_token, geo_key,
                          upload_burst, uploads_per_minute, country_code (the loopback
                          callers' country), country_ranges ({"a.b.c.d/n": "CC", ...}),
                          leaderboard_max_score (the score bound while no levels are stored),
                          families_popup, promotion (the cross-promotion answer object);
                          against hostile clients: json_depth_limit (64), request_deadline_ms
                          (10000, a whole request), trusted_proxy (the proxy address whose
                          X-Forwarded-For is believed), write_burst and writes_per_minute (60,
                          120: logs, analytics and payment replays per client address),
                          stored_record_max (8192 bytes), disk_reserve_bytes (268435456: below
                          it only payments and uploads are written), auth_free_failures,
                          auth_first_wait_seconds and auth_longest_wait_seconds (5, 1, 900:
                          the back-off after failed secrets per client address)
  -h, --help              this text

Secrets are taken from the settings file or the environment only: TESSARA_UPLOAD_PASSWORD,
TESSARA_ADMIN_TOKEN (opens GET /admin/funnel), TESSARA_RECEIPT_KEY (test store receipts),
TESSARA_ANALYTICS_TOKEN, TESSARA_GEO_KEY.
)";
}

}  // namespace backend
