#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "server/Packets.h"
#include "shell/MonoSingleton.h"

namespace platform {
class HttpClient;
}

// The common part of every log record.
struct NetReqCommon {
    std::string platform = "android";
    std::string project = "tessara";
    std::string deviceId = "test";
    std::string adId;
    std::string byEvent;
    std::string onesignal_player_id;
};

struct NetReqBody {
    NetReqCommon COMMON;
};

struct NetReqInAppLogData {
    std::string price;
    std::string order_id;
    std::string receipt;
};

struct NetReqBodyInAppLog {
    NetReqCommon COMMON;
    NetReqInAppLogData DATA;
};

void to_json(PacketJson& j, const NetReqCommon& r);
void to_json(PacketJson& j, const NetReqBody& r);
void to_json(PacketJson& j, const NetReqInAppLogData& r);
void to_json(PacketJson& j, const NetReqBodyInAppLog& r);

// The session and payment logs: a URL-encoded form with the single field "reqData" holding the
// record's JSON, posted to the production server outside the command transport. A session log
// goes out when the component starts ("first") and when the app returns from a pause of more than
// 30 minutes ("resume"). Failures are ignored.
class GameServerLogManager : public MonoSingleton<GameServerLogManager> {
public:
    using Clock = std::chrono::system_clock;
    // Asks the platform for the advertising id; the answer (maybe much later) goes to the callback.
    using AdvertisingIdSource = std::function<void(std::function<void(std::string)>)>;

    static constexpr std::chrono::minutes RESUME_LOG_PAUSE{30};

    GameServerLogManager();
    ~GameServerLogManager() override;

    // The production base address (the setting "server_live").
    [[nodiscard]] static std::string Url();
    // Empty until the platform answered (in this app).
    [[nodiscard]] static std::string& AdvertisingID();

    Clock::time_point lastSessionTime;

    // Posts the payment log to Url + "payment"; the answer is not awaited.
    static void SendInAppLog(const std::string& order_id, const std::string& price,
                             const std::string& receipt);

    // Seams: where the advertising id comes from (the ad layer) and, instead of the application's
    // wall clock, the current time.
    static void SetAdvertisingIdSource(AdvertisingIdSource source);
    void SetNowSource(std::function<Clock::time_point()> source) { nowSource = std::move(source); }

    void Start() override;
    void Update() override;
    void OnAppPause() override;
    void OnAppResume() override;

    // Requests started and not yet answered.
    [[nodiscard]] std::size_t InFlightCount() const;

private:
    [[nodiscard]] Clock::time_point Now() const;
    [[nodiscard]] static NetReqCommon MakeCommon(std::string byEvent);
    void SendSessionLog(const std::string& byEvent);
    void PostForm(const std::string& url, const PacketJson& body);

    std::unique_ptr<platform::HttpClient> client;
    std::function<Clock::time_point()> nowSource;
};
