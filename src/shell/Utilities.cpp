/*
 * Stateless helpers for save files: values become JSON text, the text can be scrambled by XOR, and
 * file access goes to engine::DataFolderFile, with reads bounded by a size from the settings.
 */
#include "shell/Utilities.h"

#include <chrono>
#include <cstdio>

#include "engine/DataFolderFile.h"
#include "tables/Settings.h"

double Utilities::SystemTimeInMilliseconds() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string Utilities::ConvertToJsonString(const nlohmann::ordered_json& value, bool addQuoteEscapes) {
    // Invalid UTF-8 in a text is replaced rather than thrown on: a save must always be written.
    std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (!addQuoteEscapes) return text;
    // Dumping the text as a JSON string value escapes it and puts it in quotes; the substr drops
    // those two. {"a":1} becomes {\"a\":1}.
    std::string quoted = nlohmann::ordered_json(text).dump();
    return quoted.substr(1, quoted.size() - 2);
}

std::string Utilities::EncryptDecrypt(const std::string& text, int key) {
    // The cast comes first so that a negative key masks predictably: -2 gives 0xfffe, so lo is
    // 0xfe and hi is 0xff.
    const auto k = static_cast<unsigned>(key) & 0xffffu;
    const auto lo = static_cast<char>(k & 0xff);
    const auto hi = static_cast<char>((k >> 8) & 0xff);
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ ((i % 2 == 0) ? lo : hi));
    return out;
}

std::uintmax_t Utilities::MaxFileBytes() {
    return tables::Settings::Instance().GetSize(MAX_FILE_BYTES_SETTING, DEFAULT_MAX_FILE_BYTES);
}

std::optional<std::string> Utilities::ReadWholeFile(const std::filesystem::path& file) {
    engine::DataFolderFile::Read read = engine::DataFolderFile::ReadBounded(file, MaxFileBytes());
    using Status = engine::DataFolderFile::Status;
    if (read.status == Status::TooLarge || read.status == Status::WrongKind)
        std::fprintf(stderr, "files: %s is %s; it is not read\n", file.filename().string().c_str(),
                     engine::DataFolderFile::Describe(read.status));
    if (read.status != Status::Ok) return std::nullopt;
    // A return does not move a member of a local by itself; without std::move the whole file's
    // bytes would be copied.
    return std::move(read.bytes);
}

bool Utilities::WriteFileAtomically(const std::filesystem::path& file, const std::string& text) {
    return engine::DataFolderFile::WriteAtomically(file, text);
}

void Utilities::SetAside(const std::filesystem::path& file) {
    (void)engine::DataFolderFile::SetAside(file);
}
