// Preference values as stored text, read back through the plain and the obscured store: any
// stored text reads as a value of the asked type or as the default, never as a crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "engine/ObscuredPrefs.h"

namespace {

struct PlainReader : engine::Prefs {
    using engine::Prefs::DecodeValue;
    using engine::Prefs::Prefs;
};

struct ObscuredReader : engine::ObscuredPrefs {
    using engine::ObscuredPrefs::DecodeValue;
    using engine::ObscuredPrefs::ObscuredPrefs;
};

std::filesystem::path Folder() {
    static const auto dir = std::filesystem::temp_directory_path() /
                            ("tessara-fuzz-prefs-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PlainReader plain(Folder() / "prefs.sqlite");
    static ObscuredReader obscured(Folder() / "prefs.sqlite", "fuzz-secret");
    std::string stored(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"coin", "LastLoginDateTime", "pue_5"}) {
        (void)plain.DecodeValue(key, stored);
        (void)obscured.DecodeValue(key, stored);
    }
    // The same text written and read back through the store itself.
    plain.SetString("fuzz", stored);
    if (plain.GetString("fuzz") != stored) __builtin_trap();
    (void)plain.GetInt("fuzz", 7);
    (void)plain.GetFloat("fuzz", 7.0f);
    obscured.SetString("fuzz", stored);
    if (obscured.GetString("fuzz") != stored) __builtin_trap();
    return 0;
}
