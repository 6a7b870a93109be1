/*
 * Turns the argument list into an Options struct or one line of error text. Parse walks the
 * arguments once and tries each against the table of switches, then --autoplay, then the table of
 * options with a value; the matching row writes straight into Options. The first error ends the
 * walk, and what was set before it stays in the result, so callers have to ask Ok before they use
 * the options.
 */
#include "app/CommandLine.h"

#include <optional>

#include "engine/Number.h"

namespace {

// Leaves out untouched when the text is no number, so the caller's value survives.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const std::optional<T> value = engine::ParseNumber<T>(text);
    if (value) out = *value;
    return value.has_value();
}

// "WxH" with both sides between 1 and 16384 pixels.
std::optional<std::pair<int, int>> ParseWindow(const std::string& text) {
    // "720x1280" splits at the first x into 720 and 1280; "0x600" and "20000x600" fail the range
    // test below.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto w = engine::ParseNumber<int>(text.substr(0, x));
    const auto h = engine::ParseNumber<int>(text.substr(x + 1));
    constexpr int MAX_SIDE = 16384;
    if (!w || !h || *w < 1 || *h < 1 || *w > MAX_SIDE || *h > MAX_SIDE) return std::nullopt;
    return std::pair{*w, *h};
}

using Options = CommandLine::Options;

// Options that only switch something on.
struct Flag {
    const char* name;
    bool Options::*field;
};

// Each row ties a name to a member of Options, so a new switch needs a row here and a bool there.
const Flag FLAGS[] = {
    {"--headless", &Options::headless}, {"--fast", &Options::fast},     {"--offline", &Options::offline},
    {"--editor", &Options::editor},     {"--rotate", &Options::rotate}, {"--keyboard", &Options::keyboard},
    {"--help", &Options::help},         {"-h", &Options::help},
};

// Options followed by a value: the store keeps it, or says what is wrong with it.
struct Valued {
    const char* name;
    // Returns the error text, empty when the value was taken.
    std::string (*store)(Options& o, const std::string& v);
};

// Keeps the value as it stands.
template <auto field>
std::string Keep(Options& o, const std::string& v) {
    // Assigning through the member pointer lets one template fill both the path and the text
    // options.
    o.*field = v;
    return {};
}

const Valued VALUED[] = {
    {"--frames",
     [](Options& o, const std::string& v) -> std::string {
         int n = 0;
         if (!ParseNumber(v, n) || n < 0) return "option --frames needs a whole number, not '" + v + "'";
         o.frames = n;
         return {};
     }},
    {"--seed",
     [](Options& o, const std::string& v) -> std::string {
         std::uint64_t n = 0;
         if (!ParseNumber(v, n)) return "option --seed needs a whole number, not '" + v + "'";
         o.seed = n;
         return {};
     }},
    {"--screenshot", &Keep<&Options::screenshot>},
    {"--data-dir", &Keep<&Options::dataDir>},
    {"--resources", &Keep<&Options::resources>},
    {"--server", &Keep<&Options::server>},
    {"--level", &Keep<&Options::level>},
    {"--obstacle", &Keep<&Options::obstacle>},
    {"--window",
     [](Options& o, const std::string& v) -> std::string {
         // A bad size leaves window empty, which is also how the error is noticed.
         o.window = ParseWindow(v);
         if (!o.window) return "option --window needs a size such as 720x1280, not '" + v + "'";
         return {};
     }},
    {"--layout-report", &Keep<&Options::layoutReport>},
    {"--lang",
     [](Options& o, const std::string& v) -> std::string {
         if (v != "en" && v != "ko") return "option --lang takes en or ko, not '" + v + "'";
         o.lang = v;
         return {};
     }},
    {"--record-audio", &Keep<&Options::recordAudio>},
    {"--buy", &Keep<&Options::buy>},
    {"--upload-pack",
     [](Options& o, const std::string& v) -> std::string {
         // Only the editor uploads, and it needs no window for it.
         o.uploadPack = v;
         o.editor = true;
         o.headless = true;
         return {};
     }},
};

template <class Entry, std::size_t N>
const Entry* Find(const Entry (&table)[N], const std::string& name) {
    // The match is exact and case counts; null lets Parse go on to the next kind of option.
    for (const Entry& e : table)
        if (name == e.name) return &e;
    return nullptr;
}

// "--autoplay [N]": the count is taken only when the next argument is a number.
std::string ParseAutoplay(const std::vector<std::string>& args, std::size_t& i, Options& o) {
    int n = 1;
    // "--autoplay 3" takes the 3 and steps over it; "--autoplay --fast" plays one level and leaves
    // --fast for the next turn of Parse's loop. A negative number is taken here and refused below.
    if (i + 1 < args.size() && ParseNumber(args[i + 1], n))
        ++i;
    else
        n = 1;
    if (n < 0) return "option --autoplay needs a positive count";
    o.autoplay = n;
    return {};
}

}  // namespace

CommandLine::Result CommandLine::Parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Parse(args);
}

CommandLine::Result CommandLine::Parse(const std::vector<std::string>& args) {
    Result r;
    Options& o = r.options;
    for (std::size_t i = 0; i < args.size() && r.Ok(); ++i) {
        const std::string& a = args[i];
        if (const Flag* flag = Find(FLAGS, a)) {
            o.*(flag->field) = true;
        } else if (a == "--autoplay") {
            r.error = ParseAutoplay(args, i, o);
        } else if (const Valued* valued = Find(VALUED, a)) {
            // The next argument is the value whatever it looks like: "--level --fast" stores
            // "--fast" as the level. A repeated option overwrites its earlier value.
            if (i + 1 >= args.size())
                r.error = "option " + a + " needs a value";
            else
                r.error = valued->store(o, args[++i]);
        } else {
            r.error = "unknown option '" + a + "' (try --help)";
        }
    }
    return r;
}

std::string CommandLine::Usage() {
    // Written by hand, apart from the tables: a new option needs a word here too.
    return "usage: tessara [--headless] [--frames N] [--screenshot FILE] [--data-dir DIR] [--fast]\n"
           "               [--resources DIR] [--server URL] [--offline] [--editor] [--level TEXT]\n"
           "               [--obstacle TEXT] [--rotate] [--autoplay [N]] [--keyboard]\n"
           "               [--buy PRODUCT] [--seed N] [--window WxH] [--layout-report FILE] [--upload-pack "
           "ID]\n"
           "               [--lang en|ko] [--record-audio FILE]\n";
}
