#include "app/CommandLine.h"

#include <optional>

#include "engine/Number.h"

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const std::optional<T> value = engine::ParseNumber<T>(text);
    if (value) out = *value;
    return value.has_value();
}

// "WxH" with both sides between 1 and 16384 pixels.
std::optional<std::pair<int, int>> ParseWindow(const std::string& text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto w = engine::ParseNumber<int>(text.substr(0, x));
    const auto h = engine::ParseNumber<int>(text.substr(x + 1));
    constexpr int MAX_SIDE = 16384;
    if (!w || !h || *w < 1 || *h < 1 || *w > MAX_SIDE || *h > MAX_SIDE) return std::nullopt;
    return std::pair{*w, *h};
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
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fast") {
            o.fast = true;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--editor") {
            o.editor = true;
        } else if (a == "--rotate") {
            o.rotate = true;
        } else if (a == "--keyboard") {
            o.keyboard = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            if (!value(v)) break;
            int n = 0;
            if (!ParseNumber(v, n) || n < 0) {
                r.error = "option --frames needs a whole number, not '" + v + "'";
                break;
            }
            o.frames = n;
        } else if (a == "--seed") {
            if (!value(v)) break;
            std::uint64_t n = 0;
            if (!ParseNumber(v, n)) {
                r.error = "option --seed needs a whole number, not '" + v + "'";
                break;
            }
            o.seed = n;
        } else if (a == "--autoplay") {
            int n = 1;
            if (i + 1 < args.size() && ParseNumber(args[i + 1], n))
                ++i;
            else
                n = 1;
            if (n < 0) {
                r.error = "option --autoplay needs a positive count";
                break;
            }
            o.autoplay = n;
        } else if (a == "--screenshot") {
            if (!value(v)) break;
            o.screenshot = v;
        } else if (a == "--data-dir") {
            if (!value(v)) break;
            o.dataDir = v;
        } else if (a == "--resources") {
            if (!value(v)) break;
            o.resources = v;
        } else if (a == "--server") {
            if (!value(v)) break;
            o.server = v;
        } else if (a == "--level") {
            if (!value(v)) break;
            o.level = v;
        } else if (a == "--obstacle") {
            if (!value(v)) break;
            o.obstacle = v;
        } else if (a == "--window") {
            if (!value(v)) break;
            o.window = ParseWindow(v);
            if (!o.window) {
                r.error = "option --window needs a size such as 720x1280, not '" + v + "'";
                break;
            }
        } else if (a == "--layout-report") {
            if (!value(v)) break;
            o.layoutReport = v;
        } else if (a == "--lang") {
            if (!value(v)) break;
            if (v != "en" && v != "ko") {
                r.error = "option --lang takes en or ko, not '" + v + "'";
                break;
            }
            o.lang = v;
        } else if (a == "--record-audio") {
            if (!value(v)) break;
            o.recordAudio = v;
        } else if (a == "--buy") {
            if (!value(v)) break;
            o.buy = v;
        } else if (a == "--upload-pack") {
            if (!value(v)) break;
            // Only the editor uploads, and it needs no window for it.
            o.uploadPack = v;
            o.editor = true;
            o.headless = true;
        } else {
            r.error = "unknown option '" + a + "' (try --help)";
            break;
        }
    }
    return r;
}

std::string CommandLine::Usage() {
    return "usage: tessara [--headless] [--frames N] [--screenshot FILE] [--data-dir DIR] [--fast]\n"
           "               [--resources DIR] [--server URL] [--offline] [--editor] [--level TEXT]\n"
           "               [--obstacle TEXT] [--rotate] [--autoplay [N]] [--keyboard]\n"
           "               [--buy PRODUCT] [--seed N] [--window WxH] [--layout-report FILE] [--upload-pack ID]\n"
           "               [--lang en|ko] [--record-audio FILE]\n";
}
