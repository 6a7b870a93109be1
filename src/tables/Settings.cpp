/*
 * Keeps settings as a flat map of texts and decides which set the program reads. Instance follows
 * an atomic pointer to the lent set, or falls back to a static one, so Install changes whichever
 * set readers currently get. LoadFile and Set write key by key, so the later call wins and other
 * keys stay. Numbers and booleans are held as their JSON text and parsed again on each typed read.
 */
#include "tables/Settings.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include <nlohmann/json.hpp>

#include "tables/BoundedJson.h"

namespace tables {

namespace {
// The set used while no owner lends one (start-up before the app exists, tools, most tests).
Settings& Detached() {
    static Settings detached;
    return detached;
}
std::atomic<Settings*> lent{nullptr};
}  // namespace

Settings::~Settings() {
    Settings* self = this;
    // Clears the pointer only while it names this set. Copies and temporaries, such as Install's
    // parameter, end here too and must not withdraw another set that is lent.
    lent.compare_exchange_strong(self, nullptr);
}

Settings& Settings::Instance() {
    if (Settings* own = lent.load()) return *own;
    return Detached();
}

void Settings::Install(Settings settings) {
    Instance() = std::move(settings);
}

void Settings::Lend(Settings* set) {
    lent.store(set);
}

bool Settings::LoadFile(const std::filesystem::path& file) {
    // A settings file is a few lines; anything far bigger is not one and is not read.
    constexpr std::uintmax_t MAX_BYTES = 1u << 20;
    std::error_code ec;
    // The error-code overload does not throw for a missing file; the open below then fails and
    // returns false.
    if (const auto size = std::filesystem::file_size(file, ec); !ec && size > MAX_BYTES) {
        std::fprintf(stderr, "settings: %s is larger than %ju bytes; it is not read\n",
                     file.filename().string().c_str(), MAX_BYTES);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The file's own limit cannot be a setting of the file: the fixed default bounds it.
    auto doc = ParseBoundedJson<nlohmann::json>(text, JSON_DEPTH_DEFAULT);
    if (!doc.is_object()) return false;
    // Nulls, arrays and objects are skipped, which keeps an earlier value of that key.
    for (auto& [key, value] : doc.items()) {
        if (value.is_string())
            values[key] = value.get<std::string>();
        else if (value.is_number() || value.is_boolean())
            values[key] = value.dump();
    }
    return true;
}

void Settings::Set(const std::string& key, std::string value) {
    values[key] = std::move(value);
}

std::string Settings::Get(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

int Settings::GetInt(const std::string& key, int fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    int out = 0;
    const auto& s = it->second;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must parse: "12" gives 12, while "12px", an empty text or an overflowing
    // number gives fallback.
    return (ec == std::errc() && ptr == s.data() + s.size()) ? out : fallback;
}

std::size_t Settings::GetSize(const std::string& key, std::size_t fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    std::size_t out = 0;
    const auto& s = it->second;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return (ec == std::errc() && ptr == s.data() + s.size()) ? out : fallback;
}

bool Settings::GetBool(const std::string& key, bool fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    // Fallback serves absent keys only: a stored "yes" reads as false even when fallback is true.
    return it->second == "1" || it->second == "true";
}

}  // namespace tables
