#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Small shared helpers of the shell: the time stamp, the save files' JSON text and scrambling, and
// whole-file reads and atomic writes.
class Utilities {
public:
    // Milliseconds since 1970-01-01 00:00 UTC.
    [[nodiscard]] static double SystemTimeInMilliseconds();

    // Compact JSON text of a value (no spaces, no line breaks, members in their stored order).
    // Texts are escaped properly, so any quote, backslash or control character survives a round
    // trip. With addQuoteEscapes the whole result is escaped once more, ready to sit inside a
    // quoted JSON text.
    [[nodiscard]] static std::string ConvertToJsonString(const nlohmann::ordered_json& value,
                                                         bool addQuoteEscapes);

    // XORs the text with the low 16 bits of key, taken as 16-bit units (little-endian byte pairs;
    // a trailing odd byte uses the low byte of the key). Applying it twice gives the text back. It
    // works on the bytes, never on decoded characters, so nothing can be lost on the way to disk.
    [[nodiscard]] static std::string EncryptDecrypt(const std::string& text, int key);

    static constexpr const char* MAX_FILE_BYTES_SETTING = "data_file_max_bytes";
    static constexpr std::uintmax_t DEFAULT_MAX_FILE_BYTES = 16u << 20;
    // The size bound of a file of the data folder (setting "data_file_max_bytes").
    [[nodiscard]] static std::uintmax_t MaxFileBytes();

    // The whole file, or none when it is missing, unreadable, over the size bound or not a plain
    // file (a link is never followed); the last two are said on stderr.
    [[nodiscard]] static std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);
    // Replaces the file as one step: writes a temporary file in the same folder, flushes and
    // syncs it, then renames it over the target. On failure the old file is untouched and no
    // temporary file is left behind.
    [[nodiscard]] static bool WriteFileAtomically(const std::filesystem::path& file, const std::string& text);
    // Moves an unreadable file (or a link or folder in its place) out of the way ("<name>.bad",
    // numbered when that exists), so a fresh start does not overwrite what might still be
    // recovered by hand.
    static void SetAside(const std::filesystem::path& file);
};
