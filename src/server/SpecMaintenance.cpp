/*
 * Fetches the current spec tables from the server and stores them enciphered as packaged resource
 * files. Each Save method sends a request whose completion handler passes the answer's JSON to
 * WriteEnciphered and reports the outcome through done.
 */
#include "server/SpecMaintenance.h"

#include <fstream>
#include <string>
#include <system_error>

#include "engine/App.h"
#include "server/ServerProtocolEncryption.h"
#include "server/SpecRequests.h"
#include "tables/GameSpec.h"

namespace fs = std::filesystem;

fs::path SpecMaintenance::ResourceFile(std::string_view name) {
    engine::App* app = engine::App::CurrentOrNull();
    fs::path base = app ? app->DataDir() : fs::current_path();
    return base / "Resources" / (std::string(name) + ".txt");
}

bool SpecMaintenance::WriteEnciphered(const fs::path& file, std::string_view json) {
    auto text = ServerProtocolEncryption::EncryptString(json);
    // Empty means the cipher failed, so nothing on disk has been touched yet.
    if (text.empty()) return false;
    std::error_code ec;
    // The error is not examined here; a folder that is still absent makes the stream below fail.
    fs::create_directories(file.parent_path(), ec);
    fs::path temp = file;
    // The temporary file lies beside its target, so the rename stays within one folder.
    temp += ".tmp";
    {
        // Binary mode keeps line-break translation from inserting stray bytes into the UTF-16
        // text. The enclosing block closes the file before it is renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << SpecText::EncodeUtf16LeWithBom(text + "\n");
        // Buffered write errors only show after the flush, so the test must follow it.
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

void SpecMaintenance::SaveTableVersionToLocal(Done done, const engine::Object* owner) {
    NetRequestTableVersion::Request(
        [done = std::move(done)](const ResPacketTableVersion* res) {
            // A null answer or one without data skips the write and leaves the old file.
            bool written =
                res && res->data && WriteEnciphered(ResourceFile("TableVersions"), res->data->ToJsonText());
            if (done) done(written);
        },
        owner);
}

void SpecMaintenance::SaveGameSpecToLocal(Done done, const engine::Object* owner) {
    NetRequestSpecTable::RequestAll(
        [done = std::move(done)](const ResPacketSpecTable* res) {
            // Only LocalSpec is replaced; TableVersions keeps its content until its own request
            // runs.
            bool written =
                res && res->data && WriteEnciphered(ResourceFile("LocalSpec"), res->data->ToJsonText());
            if (done) done(written);
        },
        owner);
}
