#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Routine.h"
#include "server/WebCommand.h"
#include "shell/MonoSingleton.h"

namespace platform {
class HttpClient;
class HttpTransfer;
struct HttpRequest;
}  // namespace platform

// The transport to the game server: builds the HTTP request for a command, drives it once a frame
// and hands the parsed answer to the command. Any number of commands may be in flight; answers are
// delivered in the order they arrive. A transport failure of any one request abandons every
// request in flight (no callback runs); with the connectivity state offline a command is dropped
// without any traffic.
//
//   NetworkManager::Instance().StartNetwork(cmd);  // cmd from WebCommand<T>::MakeForm / MakeCommand
//   (requests do this through NetSend::Form / NetSend::Json)
class NetworkManager : public MonoSingleton<NetworkManager> {
public:
    enum class URLList { Dev = 0, Release = 1 };

    NetworkManager();
    ~NetworkManager() override;

    std::array<std::string, 2> strURLLists;
    URLList ConnectURL = URLList::Release;
    // The base address in use; the level editor overwrites it to upload to the other server.
    std::string URL;
    std::string packetKey;
    bool IsCustomizeTimeOut = false;
    float CustomizeTimeOut = 30.0f;
    bool IsConnecting = false;
    std::shared_ptr<WebCommandBase> lastCmd;

    [[nodiscard]] std::string PacketKey() const { return packetKey; }
    [[nodiscard]] bool EncryptOn() const { return false; }
    [[nodiscard]] std::string GetPacketKey() const { return EncryptOn() ? packetKey : std::string(); }

    void PushWebCommand(std::shared_ptr<WebCommandBase> cmd);
    void StartNetwork(std::shared_ptr<WebCommandBase> cmd);
    // Abandons every pending wait; the arguments are not used and nothing is shown.
    void StopNetwork(const std::string& errMsg, const std::shared_ptr<WebCommandBase>& cmd,
                     bool showErrorPopup);
    void POST(std::shared_ptr<WebCommandBase> cmd);

    // The HTTP client's own limits, in seconds (0 = none). The defaults keep a dead server from
    // holding a request forever.
    void SetHttpTimeouts(double connectSeconds, double totalSeconds);
    // The answer size limit of every request (setting "http_max_answer_bytes"); a longer answer is a
    // transport failure.
    [[nodiscard]] static std::size_t MaxAnswerBytes();
    // Requests started and not yet finished or abandoned.
    [[nodiscard]] std::size_t InFlightCount() const { return pending.size(); }

    // One step of every request in flight: finished answers are parsed and delivered in the order
    // they arrived. The component's routine calls it once a frame; a tool without a world may call
    // it itself.
    void PollTransport();

    void OnEnable() override;
    void OnDestroy() override;

private:
    struct Pending {
        std::shared_ptr<platform::HttpTransfer> transfer;
        std::shared_ptr<WebCommandBase> cmd;
    };

    engine::Routine WaitForRequests();
    void AbandonAll();

    std::unique_ptr<platform::HttpClient> client;
    std::vector<Pending> pending;
    double connectTimeoutSeconds = 10.0;
    double totalTimeoutSeconds = 30.0;
};
