#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "engine/Behaviour.h"

namespace engine {
class Object;
}

// The two developer operations that produce the packaged spec resources from the server's current
// tables. Each asks the server, then writes the enciphered JSON of the answer, followed by a line
// break, to "Resources/<name>.txt" under the data folder as UTF-16 little-endian text with a
// byte-order mark (the packaged-resource reader accepts that form as well as UTF-8).
class SpecMaintenance {
public:
    // done(true) after the file is written; done(false) when the answer had no data or writing
    // failed. Not called when the request fails in transport.
    using Done = std::function<void(bool written)>;

    // "Resources/TableVersions.txt" from the table-version request.
    static void SaveTableVersionToLocal(Done done = {}, const engine::Object* owner = nullptr);
    // "Resources/LocalSpec.txt" from the all-tables request.
    static void SaveGameSpecToLocal(Done done = {}, const engine::Object* owner = nullptr);

    // The file of a packaged resource under the data folder.
    [[nodiscard]] static std::filesystem::path ResourceFile(std::string_view name);
    // Enciphers json and writes it (plus a line break) as UTF-16 LE with a byte-order mark, through a
    // temporary file so that a failed write leaves the previous file whole.
    static bool WriteEnciphered(const std::filesystem::path& file, std::string_view json);
};

// The developer controls' component for the same two operations.
class TableUpdate : public engine::Behaviour {
public:
    void SaveTableVersionToLocal() { SpecMaintenance::SaveTableVersionToLocal({}, this); }
    void SaveGameSpecToLocal() { SpecMaintenance::SaveGameSpecToLocal({}, this); }
};
