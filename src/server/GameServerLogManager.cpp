/*
 * Sends session and purchase logs to the game server as form posts. Start and OnAppResume lead to
 * SendSessionLog, purchases to SendInAppLog; both build a packet around the fields from
 * MakeCommon, turn it into JSON and pass it to PostForm. The advertising id lives with the app
 * rather than in the manager, and its source has to be set before Start, which is where it is
 * asked.
 */
#include "server/GameServerLogManager.h"

#include "engine/App.h"
#include "engine/Clock.h"
#include "platform/HttpClient.h"
#include "server/GameSettings.h"
#include "server/NetCommonData.h"
#include "shell/ServiceRegistry.h"
#include "tables/Settings.h"

namespace {
// The advertising id of this app and where it comes from.
struct AdvertisingIdentity {
    std::string id;
    GameServerLogManager::AdvertisingIdSource source;
};
AdvertisingIdentity& Identity() {
    return engine::AppState<AdvertisingIdentity>();
}
}  // namespace

std::string& GameServerLogManager::AdvertisingID() {
    return Identity().id;
}

void to_json(PacketJson& j, const NetReqCommon& r) {
    j = PacketJson::object();
    j["platform"] = r.platform;
    j["project"] = r.project;
    j["deviceId"] = r.deviceId;
    j["adId"] = r.adId;
    j["byEvent"] = r.byEvent;
    j["onesignal_player_id"] = r.onesignal_player_id;
}

void to_json(PacketJson& j, const NetReqBody& r) {
    j = PacketJson::object();
    PacketField::Write(j, "COMMON", r.COMMON);
}

void to_json(PacketJson& j, const NetReqInAppLogData& r) {
    j = PacketJson::object();
    j["price"] = r.price;
    j["order_id"] = r.order_id;
    j["receipt"] = r.receipt;
}

void to_json(PacketJson& j, const NetReqBodyInAppLog& r) {
    j = PacketJson::object();
    PacketField::Write(j, "COMMON", r.COMMON);
    PacketField::Write(j, "DATA", r.DATA);
}

GameServerLogManager::GameServerLogManager() : client(std::make_unique<platform::HttpClient>()) {
    lastSessionTime = Now();
}

// Defined here because destroying the client needs the complete HttpClient type.
GameServerLogManager::~GameServerLogManager() = default;

std::string GameServerLogManager::Url() {
    return GameSettings::GameServerConfig::Live();
}

void GameServerLogManager::SetAdvertisingIdSource(AdvertisingIdSource source) {
    Identity().source = std::move(source);
}

GameServerLogManager::Clock::time_point GameServerLogManager::Now() const {
    // An injected time source wins over the application's clock, and the system clock is the last
    // resort when no clock service is registered.
    if (nowSource) return nowSource();
    // The application's wall clock, so that tests and fast runs can move it.
    if (engine::Clock* clock = ServiceRegistry::Clock()) return clock->UtcNow();
    return Clock::now();
}

NetReqCommon GameServerLogManager::MakeCommon(std::string byEvent) {
    NetReqCommon common;
    // An empty device id is not copied, so the field keeps the default NetReqCommon gives it.
    if (auto id = NetCommonData::GetDeviceID(); !id.empty()) common.deviceId = std::move(id);
    // Read afresh for each packet, so logs built after the id has arrived carry it.
    common.adId = AdvertisingID();
    common.byEvent = std::move(byEvent);
    common.onesignal_player_id = NetCommonData::GetPushAppId();
    return common;
}

// The id is requested before the first log is built, so a source that answers at once still gets
// into it. The callback captures nothing and writes to the app's state, so a late answer does not
// depend on this manager.
void GameServerLogManager::Start() {
    lastSessionTime = Now();
    // The answer usually comes after the first log has gone, which then carries an empty adId.
    if (const auto& source = Identity().source) source([](std::string id) { AdvertisingID() = std::move(id); });
    SendSessionLog("first");
}

void GameServerLogManager::Update() {
    client->Poll();
}

void GameServerLogManager::OnAppPause() {
    lastSessionTime = Now();
}

void GameServerLogManager::OnAppResume() {
    // Measured from the last pause, or from Start if there was none. The comparison is strict: a
    // pause of exactly RESUME_LOG_PAUSE sends nothing.
    if (Now() - lastSessionTime > RESUME_LOG_PAUSE) SendSessionLog("resume");
}

std::size_t GameServerLogManager::InFlightCount() const {
    return client->ActiveCount();
}

void GameServerLogManager::SendSessionLog(const std::string& byEvent) {
    NetReqBody body;
    body.COMMON = MakeCommon(byEvent);
    PacketJson j;
    to_json(j, body);
    PostForm(Url(), j);
}

void GameServerLogManager::SendInAppLog(const std::string& order_id, const std::string& price,
                                        const std::string& receipt) {
    NetReqBodyInAppLog body;
    body.COMMON = MakeCommon("");
    body.DATA.price = price;
    body.DATA.order_id = order_id;
    body.DATA.receipt = receipt;
    PacketJson j;
    to_json(j, body);
    auto base = Url();
    // Checked before the path is added, because "payment" alone would no longer be empty and would
    // pass the check in PostForm. The path is joined without a separator, so the base address has
    // to end with its own slash.
    if (base.empty()) return;
    Instance().PostForm(base + "payment", j);
}

void GameServerLogManager::PostForm(const std::string& url, const PacketJson& body) {
    // No production server configured, or offline by request: nothing goes out.
    if (url.empty() || tables::Settings::Instance().GetBool("offline")) return;
    std::string text;
    try {
        // Serialising can throw, for instance on text that is not valid UTF-8. The log is then
        // dropped, so that a failed log does not interrupt the game.
        text = body.dump();
    } catch (const std::exception&) {
        return;
    }
    auto request = platform::HttpRequest::Post(url);
    // The whole JSON text travels as a single form field; URL encoding keeps characters such as &
    // and = inside it from being read as field separators.
    request.AddField("reqData", std::move(text));
    request.formEncoding = platform::HttpRequest::FormEncoding::UrlEncoded;
    request.SetTimeouts(10.0, 30.0);
    client->Start(request);
}
