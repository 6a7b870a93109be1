/*
 * Keeps the integer options in one map owned by the app and reads them back by key, with a
 * fallback for absent keys. Load in the header sends each row's text through ParseDecimal and
 * stores the result with SetOptionValue.
 */
#include "server/GameOptions.h"

#include <charconv>

#include "engine/App.h"

namespace {
// The option table of one application run, owned by the app: a new app starts with none.
struct OptionTable {
    std::map<std::string, int, std::less<>> options;
};
}  // namespace

std::map<std::string, int, std::less<>>& GameOptions::dicSpecOptions() {
    return engine::AppState<OptionTable>().options;
}

const std::map<std::string, int, std::less<>>& GameOptions::Options() {
    return dicSpecOptions();
}

void GameOptions::SetOptionValue(std::string_view key, int val) {
    auto& options = dicSpecOptions();
    // The map's transparent comparator lets a string_view be looked up directly; a std::string is
    // built only when a new key is inserted.
    auto it = options.find(key);
    if (it == options.end())
        options.emplace(std::string(key), val);
    else
        it->second = val;
}

int GameOptions::GetOptionValue(std::string_view key, int defaultValue) {
    auto& options = dicSpecOptions();
    auto it = options.find(key);
    return it == options.end() ? defaultValue : it->second;
}

int GameOptions::GetOptionValue(std::string_view key) {
    // A stored -1 looks the same as an absent key here; IsOptionKeyExist tells them apart.
    return GetOptionValue(key, -1);
}

bool GameOptions::IsOptionKeyExist(std::string_view key) {
    return dicSpecOptions().count(key) != 0;
}

void GameOptions::Clear() {
    dicSpecOptions().clear();
}

std::optional<int> GameOptions::ParseDecimal(std::string_view text) {
    // Surrounding white space and a leading "+" are tolerated; anything else must be digits.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    // std::from_chars accepts a minus sign but no plus, so the plus is dropped by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed and fit an int: " +25" gives 25, while "12a" stops early and
    // an overflowing number sets ec, so both give none.
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}
