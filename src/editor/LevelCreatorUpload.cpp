// The editor's uploads: single rows to the server in use, and the timed sequence that publishes a
// level or a pack to the live server and then returns the transport to the address it had.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "editor/LevelCreator.h"
#include "tables/BoundedJson.h"
#include "server/NetRequests.h"
#include "server/NetworkManager.h"

namespace {

constexpr engine::Color UPLOAD_ERROR = engine::Color::FromHex(0xff9a8f);
// Levels beyond this number are never published with a pack.
constexpr int LIVE_PACK_LEVEL_LIMIT = 60;

// What the server's refusal says (its code and message name the field, never a value).
std::string RefusalText(const ResPacketBase* res) {
    if (!res) return "no answer";
    auto j = tables::ParseBoundedJson<nlohmann::json>(res->originalJson);
    if (j.is_object()) {
        auto data = j.find("data");
        if (data != j.end() && data->is_object()) {
            auto message = data->find("message");
            if (message != data->end() && message->is_string()) return message->get<std::string>();
            auto code = data->find("error");
            if (code != data->end() && code->is_string()) return code->get<std::string>();
        }
    }
    return "refused (" + std::to_string(res->network_result) + ")";
}

}  // namespace

void LevelCreator::SendGameTableLoad() {
    engine::Weak<LevelCreator> self(this);
    (void)NetRequestLoadGameTable::Request(
        [self](const ResPacketLoadGameTable* res) {
            if (LevelCreator* editor = self.Get()) editor->OnResLoadFromServer(res);
        },
        0, this);
}

void LevelCreator::OnResLoadFromServer(const ResPacketLoadGameTable* res) {
    // A refused load says nothing about the table: what is known stays.
    if (res && res->network_result != 0) return;
    gidFromServer.clear();
    if (!res) return;
    for (const auto& row : res->data.loadGame)
        if (std::find(gidFromServer.begin(), gidFromServer.end(), row.gid) == gidFromServer.end())
            gidFromServer.push_back(row.gid);
}

void LevelCreator::SendRow(const GameTableData& row) {
    const bool known = std::find(gidFromServer.begin(), gidFromServer.end(), row.gid) != gidFromServer.end();
    const std::string type = known ? "update" : "insert";
    engine::Weak<LevelCreator> self(this);
    const int gid = row.gid;
    const std::string what = "level " + std::to_string(row.lid) + " of pack " + std::to_string(row.pid);
    ++uploadsAwaiting;
    (void)NetRequestSaveGameTable::Request(
        [self, gid, type, what](const ResPacketSaveGameTable* res) {
            LevelCreator* editor = self.Get();
            if (!editor) return;
            if (editor->uploadsAwaiting > 0) --editor->uploadsAwaiting;
            if (!res || res->network_result != 0) {
                editor->SetConsole("Upload of " + what + " failed: " + RefusalText(res), UPLOAD_ERROR);
                return;
            }
            // The row is on the server now: the next upload of it is an update.
            auto& known = editor->gidFromServer;
            if (std::find(known.begin(), known.end(), gid) == known.end()) known.push_back(gid);
            editor->SetConsole("Uploaded " + what + " (" + type + ")");
        },
        row, type, this);
}

void LevelCreator::SendRows(const std::vector<GameTableData>& rows) {
    for (const auto& row : rows) SendRow(row);
}

void LevelCreator::OnSendToServer() {
    if (!EditTargetPack) return;
    // The pack's rows under their server ids; numbering by list position would address other packs'
    // rows whenever the packs are not exactly 1, 2, 3, ... in order.
    auto rows = EditorPackData::PackToTableData(*EditTargetPack, gidLookup);
    if (!rows) {
        SetConsole("Pack \"" + EditTargetPack->packId + "\" cannot be uploaded: its id is not a number", UPLOAD_ERROR);
        return;
    }
    SendRows(*rows);
    SetConsole("Uploading " + std::to_string(rows->size()) + " levels of pack " + EditTargetPack->packId);
}

void LevelCreator::SendCurrentStageUpdateToServer() {
    if (!EditTargetPack || !EditTargetLevel) return;
    auto row = EditorPackData::LevelToTableData(*EditTargetPack, *EditTargetLevel, gidLookup);
    if (!row) {
        SetConsole("Pack \"" + EditTargetPack->packId + "\" cannot be uploaded: its id is not a number", UPLOAD_ERROR);
        return;
    }
    SendRow(*row);
}

void LevelCreator::SendLevelToLive() {
    if (!EditTargetPack || !EditTargetLevel || liveRoutine.IsRunning()) return;
    liveRoutine = StartRoutine(LiveUpload(false));
}

void LevelCreator::SendPackToLive() {
    if (!EditTargetPack || liveRoutine.IsRunning()) return;
    liveRoutine = StartRoutine(LiveUpload(true));
}

engine::Routine LevelCreator::LiveUpload(bool wholePack) {
    NetworkManager& network = NetworkManager::Instance();
    // Rows are taken now: edits made during the waits are not what was asked for.
    std::vector<GameTableData> rows;
    if (wholePack) {
        auto all = EditorPackData::PackToTableData(*EditTargetPack, gidLookup);
        if (all)
            for (auto& r : *all)
                if (r.lid <= LIVE_PACK_LEVEL_LIMIT) rows.push_back(std::move(r));
    } else if (EditTargetLevel) {
        if (auto r = EditorPackData::LevelToTableData(*EditTargetPack, *EditTargetLevel, gidLookup))
            rows.push_back(std::move(*r));
    }
    if (rows.empty()) {
        SetConsole("Nothing to publish: the pack id is not a number", UPLOAD_ERROR);
        co_return;
    }
    network.URL = network.strURLLists[static_cast<std::size_t>(NetworkManager::URLList::Release)];
    SetConsole("Publishing to the live server...");
    co_await engine::Seconds(2.0f);
    SendGameTableLoad();
    co_await engine::Seconds(2.0f);
    SendRows(rows);
    co_await engine::Seconds(5.0f);
    // Back to the development server, where the editor works.
    NetworkManager& back = NetworkManager::Instance();
    back.URL = back.strURLLists[static_cast<std::size_t>(NetworkManager::URLList::Dev)];
    SendGameTableLoad();
    SetConsole("Published " + std::to_string(rows.size()) + (rows.size() == 1 ? " level" : " levels") +
               "; back on the development server");
}

void LevelCreator::CheckAbandonedUploads() {
    if (uploadsAwaiting == 0) return;
    // Answers are handed over as they arrive; with nothing left in flight, the rest were dropped
    // by the transport (no server, a failed connection, or the offline setting).
    NetworkManager* network = ServiceRegistry::Get<NetworkManager>();
    if (network && network->InFlightCount() > 0) return;
    SetConsole("Upload failed: the server could not be reached (" + std::to_string(uploadsAwaiting) +
                   (uploadsAwaiting == 1 ? " level" : " levels") + " not sent)",
               UPLOAD_ERROR);
    uploadsAwaiting = 0;
}
