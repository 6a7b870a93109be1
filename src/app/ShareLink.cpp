/*
 * Reads a level request out of a page fragment. Parse walks the parameters and stops at the first
 * level one, passing its value through PercentDecode, which fails as a whole on any malformed
 * escape.
 */
#include "app/ShareLink.h"

namespace ShareLink {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" fails here, while "%41" passes and gives 4 *
        // 16 + 1 = 65, the letter A.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

Request Parse(std::string_view fragment) {
    if (!fragment.empty() && fragment.front() == '#') fragment.remove_prefix(1);
    Request request;
    // Parameters are "&"-separated; the first "level" counts.
    while (!fragment.empty()) {
        const std::size_t end = fragment.find('&');
        const std::string_view part = fragment.substr(0, end);
        if (part.rfind("level=", 0) == 0) {
            request.level = PercentDecode(part.substr(6));
            if (!request.level) {
                // The raw text is kept so that level stays set: the page's start tests level
                // first, and would open the ordinary game instead of refusing the link if it were
                // empty.
                request.level = std::string(part.substr(6));
                request.problem = "level: the link's level text is not URL-encoded correctly";
            }
            return request;
        }
        // Without this exit, npos + 1 would wrap to 0, nothing would be removed and the loop would
        // not end.
        if (end == std::string_view::npos) break;
        fragment.remove_prefix(end + 1);
    }
    return request;
}

}  // namespace ShareLink
