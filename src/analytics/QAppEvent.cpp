/*
 * Turns game events into JSON posts to the analytics host. A report fills a request struct, Write
 * stamps it with the client's token and ids and serialises it, Send works out the address and Post
 * starts the transfer; Update then polls and hands finished answers to their callbacks. Initialize
 * has to come first, because it makes the component and stores the token that CheckUsable looks
 * for. The recorded steps and engagements are kept in the app's state, not in the component, and
 * they count even when no host is set.
 */
#include "analytics/QAppEvent.h"

#include "analytics/QAppEventData.h"
#include "engine/App.h"
#include "engine/Node.h"
#include "platform/HttpClient.h"
#include "server/NetCommonData.h"
#include "shell/ServiceRegistry.h"
#include "tables/Settings.h"

namespace Quillmor::Analytics {

namespace {

struct History {
    std::vector<int> steps;
    int engagements = 0;
};
// What this app reported.
History& Recorded() {
    return engine::AppState<History>();
}

template <class Req>
std::string Write(Req& req) {
    if (QAppEvent* client = QAppEvent::Instance()) {
        req.token = client->Token();
        req.custom_user_id = client->Uid();
    }
    req.device_id = NetCommonData::GetDeviceID();
    Data::Json j;
    to_json(j, req);
    // A text that is not UTF-8 is repaired rather than losing the report.
    return j.dump(-1, ' ', false, Data::Json::error_handler_t::replace);
}

// Stands in for an empty callback, because calling an empty std::function throws.
void Ignore(bool, const std::string&) {}

}  // namespace

const char* AdTypeName(AdType type) {
    return type == AdType::interstitial ? "interstitial" : "rewarded";
}

QAppEvent::QAppEvent() : client(std::make_unique<platform::HttpClient>()) {}
QAppEvent::~QAppEvent() {
    ServiceRegistry::Clear<QAppEvent>(this);
}

void QAppEvent::OnAttached() {
    ServiceRegistry::Set<QAppEvent>(this);
}

void QAppEvent::OnDestroy() {
    ServiceRegistry::Clear<QAppEvent>(this);
}

QAppEvent* QAppEvent::Instance() {
    return ServiceRegistry::Get<QAppEvent>();
}

std::string QAppEvent::baseURL() {
    // "h//" gives "h/index.php", and a host made of slashes alone ends up empty, which Send takes
    // as not configured.
    std::string host = tables::Settings::Instance().Get("analytics_host");
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host.empty() ? std::string() : host + "/index.php";
}

// A further call keeps the component, replaces token and uid, and counts and sends another
// engagement.
void QAppEvent::Initialize(const std::string& token, const std::string& uid) {
    QAppEvent* self = Instance();
    if (!self) {
        engine::Node* holder = ServiceRegistry::CreateHolder("QAppEvent");
        if (!holder) return;
        self = &holder->AddComponent<QAppEvent>();
    }
    // Stored before Write runs, which reads both back through Instance.
    self->token = token;
    self->uid = uid;
    Data::InitializeReq req;
    ++Recorded().engagements;
    Send(Write(req));
}

bool QAppEvent::CheckUsable() {
    QAppEvent* self = Instance();
    return self && !self->token.empty();
}

void QAppEvent::ReportProgress(int step) {
    if (!CheckUsable()) return;
    auto& steps = Recorded().steps;
    // At 1024 entries the oldest step gives way, so the list keeps its order and stays within the
    // limit.
    if (steps.size() >= HISTORY_LIMIT) steps.erase(steps.begin());
    steps.push_back(step);
    Data::ProgressReq req;
    req.event_params.step = step;
    Send(Write(req));
}

std::optional<int> QAppEvent::ProgressStepForCompletion(int count) {
    // Counts of 6, 11 to 19 and above 20 have no step; 5 gives 7 and 7 gives 8, so the steps run
    // on without a hole.
    if (count >= 1 && count <= 5) return count + 2;    // 3 ... 7
    if (count >= 7 && count <= 10) return count + 1;   // 8 ... 11
    if (count == 20) return 12;
    return std::nullopt;
}

void QAppEvent::ReportLevelCompletion(int completionCount) {
    if (auto step = ProgressStepForCompletion(completionCount)) ReportProgress(*step);
}

void QAppEvent::ReportAdImpression(AdType type) {
    if (!CheckUsable()) return;
    Data::AdImpressionReq req;
    req.event_params.type = AdTypeName(type);
    Send(Write(req));
}

void QAppEvent::ReportInAppPurchase(const std::string& order_id, const std::string& product_id,
                                    const std::string& currency_code, const std::string& currency_price,
                                    const std::string& receipt) {
    if (!CheckUsable()) return;
    Data::InappPurchaseReq req;
    // Filled by position, and all five arguments are strings: a swapped pair would still compile
    // and send the wrong fields.
    req.event_params = {order_id, product_id, currency_code, currency_price, receipt};
    Send(Write(req));
}

void QAppEvent::LogAction(const std::string& actionName, const std::string& actionParam) {
    if (!CheckUsable()) return;
    Data::ActionReq req;
    req.event_name = actionName;
    req.event_params = actionParam;
    Send(Write(req));
}

void QAppEvent::Send(const std::string& json) {
    QAppEvent* self = Instance();
    if (!self) return;
    const std::string url = baseURL();
    if (url.empty()) return;  // no host configured: nothing leaves the device
    self->Post(url, json, &Ignore);
}

void QAppEvent::Post(const std::string& url, const std::string& paramsJson, Callback callback) {
    if (!callback) callback = &Ignore;
    if (tables::Settings::Instance().GetBool("offline")) {
        callback(false, NOT_REACHABLE);
        return;
    }
    // Refused on the spot: the callback runs before Post returns, as it does in the offline case.
    if (inFlight.size() >= MAX_IN_FLIGHT) {
        callback(false, "0");
        return;
    }
    auto request = platform::HttpRequest::Post(url);
    request.SetJsonBody(paramsJson);
    request.SetTimeouts(10.0, 30.0);
    request.maxBodyBytes = 64 * 1024;  // the answer is only handed to the callback
    inFlight.push_back({client->Start(request), std::move(callback)});
}

void QAppEvent::Update() {
    if (inFlight.empty()) return;
    client->Poll();
    // Callbacks may post again, so the finished ones are taken out before any runs.
    std::vector<InFlight> done;
    for (auto it = inFlight.begin(); it != inFlight.end();) {
        if (it->transfer->IsDone()) {
            // The entry is moved out first; erase then hands back the next one, so this branch
            // needs no increment.
            done.push_back(std::move(*it));
            it = inFlight.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& d : done) {
        const auto& t = *d.transfer;
        // A status of 204 counts as success; 404 gives the callback false and "404".
        const bool ok = t.Succeeded() && t.StatusCode() >= 200 && t.StatusCode() < 300;
        // One throwing callback must not keep the other answers back: they have already left
        // inFlight, so no later Update would deliver them.
        try {
            d.callback(ok, ok ? t.Body() : std::to_string(t.StatusCode()));
        } catch (...) {
        }
    }
}

const std::vector<int>& QAppEvent::ReportedSteps() {
    return Recorded().steps;
}

int QAppEvent::EngagementCount() {
    return Recorded().engagements;
}

void QAppEvent::Reset() {
    Recorded() = History{};
}

}  // namespace Quillmor::Analytics
