// The editor's uploads: one level to the server in use, a whole pack through the paced pack upload,
// and the sequence that publishes a level or a pack to the live server and then returns the
// transport to the development server.
#include <algorithm>
#include <climits>

#include "editor/EditorPackUpload.h"
#include "editor/LevelCreator.h"
#include "editor/UploadAnswer.h"
#include "engine/Number.h"
#include "platform/HttpClient.h"
#include "server/NetRequests.h"
#include "server/NetworkManager.h"

namespace {

constexpr engine::Color UPLOAD_ERROR = engine::Color::FromHex(0xff9a8f);
// Levels beyond this number are never published with a pack.
constexpr int LIVE_PACK_LEVEL_LIMIT = 60;

std::string NotAnAddress(const std::string& address) {
    return "the server address \"" + address + "\" is not an absolute http(s) URL";
}

}  // namespace

void LevelCreator::SendGameTableLoad() {
    engine::Weak<LevelCreator> weakSelf(this);
    (void)NetRequestLoadGameTable::Request(
        [weakSelf](const ResPacketLoadGameTable* res) {
            if (LevelCreator* editor = weakSelf.Get()) editor->OnResLoadFromServer(res);
        },
        0, this);
}

void LevelCreator::OnResLoadFromServer(const ResPacketLoadGameTable* res) {
    // A refused load says nothing about the table: what is known stays.
    if (res && res->network_result != 0) return;
    gidFromServer.clear();
    if (!res) {
        uploadGids.SetServerRows({});
        return;
    }
    for (const auto& row : res->data.loadGame)
        if (std::find(gidFromServer.begin(), gidFromServer.end(), row.gid) == gidFromServer.end())
            gidFromServer.push_back(row.gid);
    uploadGids.SetServerRows(res->data.loadGame);
}

void LevelCreator::MarkUploaded(const GameTableData& row) {
    if (std::find(gidFromServer.begin(), gidFromServer.end(), row.gid) == gidFromServer.end())
        gidFromServer.push_back(row.gid);
    uploadGids.MarkOnServer(row.gid, row.pid, row.lid);
}

bool LevelCreator::ServerAddressUsable(const std::string& what) {
    const std::string& address = NetworkManager::Instance().URL;
    if (platform::HttpClient::IsAbsoluteHttpUrl(address)) return true;
    SetConsole(what + " failed: nothing sent, " + NotAnAddress(address), UPLOAD_ERROR);
    return false;
}

void LevelCreator::SendRow(const GameTableData& row) {
    const std::string what = "level " + std::to_string(row.lid) + " of pack " + std::to_string(row.pid);
    if (!ServerAddressUsable("Upload of " + what)) return;
    const std::string type = uploadGids.OnServer(row.gid) ? "update" : "insert";
    engine::Weak<LevelCreator> weakSelf(this);
    ++uploadsAwaiting;
    (void)NetRequestSaveGameTable::Request(
        [weakSelf, row, type, what](const ResPacketSaveGameTable* res) {
            LevelCreator* editor = weakSelf.Get();
            if (!editor) return;
            if (editor->uploadsAwaiting > 0) --editor->uploadsAwaiting;
            const UploadAnswer answer = UploadAnswer::Of(res);
            if (answer.kind != UploadAnswer::Kind::Accepted) {
                editor->SetConsole("Upload of " + what + " failed: " + answer.reason, UPLOAD_ERROR);
                return;
            }
            editor->MarkUploaded(row);
            editor->SetConsole("Uploaded " + what + " (" + type + ")");
        },
        row, type, this);
}

void LevelCreator::OnSendToServer() {
    if (!packs.EditTargetPack) return;
    if (!engine::ParseNumber(packs.EditTargetPack->packId)) {
        SetConsole("Pack \"" + packs.EditTargetPack->packId + "\" cannot be uploaded: its id is not a number",
                   UPLOAD_ERROR);
        return;
    }
    EditorPackUpload* upload = packUpload.Get();
    if (!upload || !upload->Begin({packs.EditTargetPack->packId, std::nullopt, INT_MAX}))
        SetConsole("An upload is running already", UPLOAD_ERROR);
}

void LevelCreator::SendCurrentStageUpdateToServer() {
    if (!packs.EditTargetPack || !packs.EditTargetLevel) return;
    auto gid = [this](int pid, int lid) { return uploadGids.GidOf(pid, lid); };
    auto row = EditorPackData::LevelToTableData(*packs.EditTargetPack, *packs.EditTargetLevel, gid);
    if (!row) {
        SetConsole("Pack \"" + packs.EditTargetPack->packId + "\" cannot be uploaded: its id is not a number",
                   UPLOAD_ERROR);
        return;
    }
    SendRow(*row);
}

void LevelCreator::SendLevelToLive() {
    if (!packs.EditTargetPack || !packs.EditTargetLevel || liveRoutine.IsRunning()) return;
    liveRoutine = StartRoutine(LiveUpload(false));
}

void LevelCreator::SendPackToLive() {
    if (!packs.EditTargetPack || liveRoutine.IsRunning()) return;
    liveRoutine = StartRoutine(LiveUpload(true));
}

engine::Routine LevelCreator::LiveUpload(bool wholePack) {
    EditorPackUpload* upload = packUpload.Get();
    if (!upload || upload->Running()) {
        SetConsole("Publishing failed: an upload is running already", UPLOAD_ERROR);
        co_return;
    }
    if (!engine::ParseNumber(packs.EditTargetPack->packId)) {
        SetConsole("Nothing to publish: the pack id is not a number", UPLOAD_ERROR);
        co_return;
    }
    // What is published is chosen now: edits made meanwhile are not what was asked for.
    EditorPackUpload::What what{packs.EditTargetPack->packId, std::nullopt, INT_MAX};
    if (wholePack)
        what.lidLimit = LIVE_PACK_LEVEL_LIMIT;
    else
        what.levelIndex = packs.EditTargetLevel->LevelIndex();
    NetworkManager& network = NetworkManager::Instance();
    const std::string live = network.strURLLists[static_cast<std::size_t>(NetworkManager::URLList::Release)];
    if (!platform::HttpClient::IsAbsoluteHttpUrl(live)) {
        SetConsole("Publishing failed: nothing sent, " + NotAnAddress(live) + " (server_live)", UPLOAD_ERROR);
        co_return;
    }
    network.URL = live;
    SetConsole("Publishing to the live server...");
    // The live server's table is read first, then the levels go one at a time.
    co_await upload->Run(what);
    const PackUploadResult result = upload->Result();
    // Back to the development server, where the editor works.
    NetworkManager& back = NetworkManager::Instance();
    back.URL = back.strURLLists[static_cast<std::size_t>(NetworkManager::URLList::Dev)];
    SendGameTableLoad();
    const std::string published = "Published " + std::to_string(result.accepted) + " of " +
                                  std::to_string(result.total) + (result.total == 1 ? " level" : " levels");
    if (result.AllAccepted())
        SetConsole(published + "; back on the development server");
    else
        SetConsole("Publishing incomplete: " + published + ", refused " + std::to_string(result.refusals.size()) +
                       "; back on the development server",
                   UPLOAD_ERROR);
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
