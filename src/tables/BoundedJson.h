#pragma once

#include <cstddef>
#include <string_view>

#include "tables/Settings.h"

namespace tables {

// Copying, comparing and writing a JSON value recurse once per level of nesting, so a document from
// outside (an answer, a request, a stored or packaged file) must not choose its own depth. The real
// documents of the game and its server nest fewer than ten levels.
inline constexpr int JSON_DEPTH_DEFAULT = 64;

// True when no array or object in the text nests deeper than limit. Brackets inside strings do not
// count; the text need not be valid JSON (the parser judges that), so the scan stops at the first
// level past the limit and never builds anything.
[[nodiscard]] inline bool JsonDepthWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// The game's limit: the setting "json_depth_limit" when it is a positive number, else the default.
[[nodiscard]] inline int JsonDepthLimit() {
    int limit = tables::Settings::Instance().GetInt("json_depth_limit", JSON_DEPTH_DEFAULT);
    return limit > 0 ? limit : JSON_DEPTH_DEFAULT;
}

// Parses outside JSON without throwing: a discarded value when the text is not JSON or nests deeper
// than limit. Every parse of input the program did not write itself goes through here.
template <class Json>
[[nodiscard]] Json ParseBoundedJson(std::string_view text, int limit = JsonDepthLimit()) {
    if (!JsonDepthWithin(text, limit)) return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

}  // namespace tables
