#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"

namespace platform {
class HttpClient;
class HttpTransfer;
}  // namespace platform

namespace Quillmor::Analytics {

// The kinds of advert an impression is reported for; the name is sent.
enum class AdType { rewarded = 0, interstitial = 1 };
[[nodiscard]] const char* AdTypeName(AdType type);

// The maker's own analytics client: each report is one JSON POST to the analytics host's
// "/index.php", fire-and-forget (no queue, no retry, the answer is not read). The client is a
// component on a hidden object of its own that lives for the rest of the run once Initialize made
// it; every report except Initialize is dropped before that.
//
// Nothing leaves the device unless the setting "analytics_host" names a host; the device id sent
// is the game's hashed one.
class QAppEvent : public engine::Behaviour {
public:
    using Callback = std::function<void(bool ok, const std::string& text)>;

    // Requests in flight at once; a report beyond that is dropped like a failed one.
    static constexpr std::size_t MAX_IN_FLIGHT = 16;
    static constexpr const char* NOT_REACHABLE = "NetworkReachability is not reachable";

    // The running client, or null before Initialize.
    [[nodiscard]] static QAppEvent* Instance();
    // The endpoint: the setting "analytics_host" + "/index.php"; empty when no host is set.
    [[nodiscard]] static std::string baseURL();

    static void Initialize(const std::string& token, const std::string& uid);
    static void ReportProgress(int step);
    // The progress step of the n-th level completion of this run, reported when the table has one.
    static void ReportLevelCompletion(int completionCount);
    [[nodiscard]] static std::optional<int> ProgressStepForCompletion(int completionCount);
    static void ReportAdImpression(AdType type);
    static void ReportInAppPurchase(const std::string& order_id, const std::string& product_id,
                                    const std::string& currency_code, const std::string& currency_price,
                                    const std::string& receipt);
    static void LogAction(const std::string& actionName, const std::string& actionParam);
    [[nodiscard]] static bool CheckUsable();
    // The client object already lives for the rest of the run; kept for callers that ask.
    static void SetDonDestory() {}

    // Posts paramsJson to url; callback gets (true, body) or (false, the HTTP status or the reason).
    void Post(const std::string& url, const std::string& paramsJson, Callback callback);

    [[nodiscard]] const std::string& Token() const { return token; }
    [[nodiscard]] const std::string& Uid() const { return uid; }
    [[nodiscard]] std::size_t InFlightCount() const { return inFlight.size(); }

    // What was accepted for sending in this process since the last Reset (at most the latest
    // HISTORY_LIMIT steps), for diagnostics and tests.
    static constexpr std::size_t HISTORY_LIMIT = 1024;
    [[nodiscard]] static const std::vector<int>& ReportedSteps();
    [[nodiscard]] static int EngagementCount();
    static void Reset();

    QAppEvent();
    ~QAppEvent() override;
    void Update() override;
    void OnDestroy() override;

protected:
    void OnAttached() override;

private:
    struct InFlight {
        std::shared_ptr<platform::HttpTransfer> transfer;
        Callback callback;
    };
    static void Send(const std::string& json);

    std::string token;
    std::string uid;
    std::unique_ptr<platform::HttpClient> client;
    std::vector<InFlight> inFlight;
};

}  // namespace Quillmor::Analytics
