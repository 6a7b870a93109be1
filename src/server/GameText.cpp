/*
 * Looks up a text by key and copies it out; the lookup table is not touched for an empty key or
 * without a running app.
 */
#include "server/GameText.h"

#include "engine/App.h"
#include "server/LocalizingStringManager.h"

namespace GameText {

std::string Text(std::string_view key, std::string_view fallback) {
    if (!key.empty() && engine::App::CurrentOrNull()) {
        const std::string& text = LocalizingStringManager::Instance().GetLangValue(key);
        if (!text.empty()) return text;
    }
    return std::string(fallback);
}

std::string CountText(std::string_view key, int count, std::string_view fallback) {
    if (count == 1) {
        // Asked without a fallback, so an empty answer means there is no singular row and the
        // plain key is used.
        const std::string one = Text(std::string(key) + "_ONE");
        if (!one.empty()) return one;
    }
    return Text(key, fallback);
}

}  // namespace GameText
