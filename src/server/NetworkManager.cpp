/*
 * Turns commands into HTTP transfers and brings the finished answers back to them. A command
 * passes from StartNetwork through PushWebCommand, which packs it, to POST, which starts the
 * transfer and stores the pair in pending. PollTransport, run once a frame by the routine from
 * OnEnable, looks the pair up again, removes it and lets the command take its answer. AbandonAll
 * empties pending and the client together, and a command dropped that way gets no callback.
 */
#include "server/NetworkManager.h"

#include "server/ServerTime.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "platform/HttpClient.h"
#include "server/GameSettings.h"
#include "server/IRVManager.h"
#include "tables/Settings.h"

std::size_t NetworkManager::MaxAnswerBytes() {
    return tables::Settings::Instance().GetSize("http_max_answer_bytes",
                                                  platform::HttpRequest::DEFAULT_MAX_BODY_BYTES);
}

NetworkManager::NetworkManager() : client(std::make_unique<platform::HttpClient>()) {
    strURLLists = {GameSettings::GameServerConfig::Dev(), GameSettings::GameServerConfig::Live()};
    // ConnectURL is still Release here, so index 1, the Live address, is taken; the list has to
    // follow the enum's order. A later change of ConnectURL does not move URL.
    URL = strURLLists[static_cast<std::size_t>(ConnectURL)];
    if (auto custom = GameSettings::ServerUrlOverride(); !custom.empty()) URL = custom;
}

NetworkManager::~NetworkManager() = default;

void NetworkManager::PushWebCommand(std::shared_ptr<WebCommandBase> cmd) {
    if (!cmd) return;
    // Being offline drops the requests already in flight too, not just this one.
    if (IRVManager::Instance().CurrentNetStatus() == platform::NetStatus::Offline) {
        IsConnecting = false;
        AbandonAll();
        return;
    }
    cmd->Pack();
    POST(std::move(cmd));
}

void NetworkManager::StartNetwork(std::shared_ptr<WebCommandBase> cmd) {
    // Set before the push, because the offline path clears it; the other order would leave it true
    // with nothing in flight.
    IsConnecting = true;
    PushWebCommand(std::move(cmd));
}

void NetworkManager::StopNetwork(const std::string& /*errMsg*/,
                                 const std::shared_ptr<WebCommandBase>& /*cmd*/, bool /*showErrorPopup*/) {
    IsConnecting = false;
    AbandonAll();
}

void NetworkManager::POST(std::shared_ptr<WebCommandBase> cmd) {
    // A packet that could not be written has nothing to send.
    if (!cmd || !cmd->RequestString) return;
    auto request = platform::HttpRequest::Post(cmd->URL);
    request.SetTimeouts(connectTimeoutSeconds, totalTimeoutSeconds);
    request.maxBodyBytes = MaxAnswerBytes();
    if (cmd->requestBodyJson) {
        request.SetJsonBody(*cmd->RequestString);
    } else {
        auto members = PacketJson::parse(*cmd->RequestString, nullptr, false);
        if (members.is_object()) {
            for (const auto& [name, value] : members.items()) {
                if (value.is_null()) continue;
                // Strings go out without their quotes and other values as JSON text, so a number 7
                // becomes the field text 7.
                request.AddField(name, value.is_string() ? value.get<std::string>() : value.dump());
            }
        }
        request.bodyKind = platform::HttpRequest::BodyKind::Form;
    }
    auto transfer = client->Start(request);
    pending.push_back({std::move(transfer), std::move(cmd)});
}

void NetworkManager::SetHttpTimeouts(double connectSeconds, double totalSeconds) {
    connectTimeoutSeconds = connectSeconds;
    totalTimeoutSeconds = totalSeconds;
}

void NetworkManager::PollTransport() {
    if (pending.empty()) return;
    std::vector<std::shared_ptr<platform::HttpTransfer>> finished;
    client->Poll(&finished);
    // A transfer that could not even start ended before any poll.
    for (const auto& p : pending)
        if (p.transfer->IsDone() && std::find(finished.begin(), finished.end(), p.transfer) == finished.end())
            finished.push_back(p.transfer);

    for (const auto& transfer : finished) {
        auto it = std::find_if(pending.begin(), pending.end(),
                               [&](const Pending& p) { return p.transfer == transfer; });
        if (it == pending.end()) continue;  // abandoned meanwhile
        // With three transfers finished and the second failed, the first is already delivered and
        // the third is dropped.
        if (!transfer->Succeeded()) {
            // One transport failure abandons every request in flight, this one included.
            IsConnecting = false;
            AbandonAll();
            return;
        }
        // Taken out before the callback runs: a callback may start or stop requests, which changes
        // pending, and this local pointer keeps the command alive meanwhile.
        auto cmd = std::move(it->cmd);
        pending.erase(it);
        // Cool-downs and day changes follow the server's clock once it answered.
        ServerTime::Note(transfer->DateHeader());
        // One answer or one caller that throws costs that command only, never the transport.
        try {
            if (cmd->IsRetComressed)
                cmd->SetResponseByteData(transfer->Body());
            else
                cmd->SetResponseStringData(transfer->Body());
            cmd->Complete();
        } catch (const std::exception& e) {
            std::cerr << "NetworkManager: the answer to command " << cmd->CommandKey << " failed: " << e.what()
                      << '\n';
        } catch (...) {
            std::cerr << "NetworkManager: the answer to command " << cmd->CommandKey << " failed\n";
        }
    }
}

engine::Routine NetworkManager::WaitForRequests() {
    // The only routine that polls the transport: nothing may end it while the component lives.
    for (;;) {
        try {
            PollTransport();
        } catch (...) {
            IsConnecting = false;
            // Should AbortAll throw as well, pending is already empty, and swallowing the
            // exception keeps the routine running.
            try {
                AbandonAll();
            } catch (...) {
            }
            std::cerr << "NetworkManager: the transport failed; every request in flight was dropped\n";
        }
        // Outside the try, so a transport that fails on each poll still waits a frame between
        // attempts.
        co_await engine::NextFrame();
    }
}

// Routines stop while the component is disabled; the poll starts again with it.
void NetworkManager::OnEnable() {
    StartRoutine(WaitForRequests());
}

void NetworkManager::OnDestroy() {
    AbandonAll();
}

void NetworkManager::AbandonAll() {
    // When a callback gets here in the middle of a poll, the rest of that poll's finished
    // transfers are no longer found in pending and are skipped.
    pending.clear();
    client->AbortAll();
}
