/*
 * Turns game milestones into analytics events: a report method gathers named parameters and Send
 * hands them to the platform's app-events layer. State fills the keys that describe the game
 * through SetParam, which asks PlayFacts and falls back to fixed values; the report then adds its
 * own arguments and a comma-joined summary of them. Send starts the layer when needed, logs the
 * event and keeps a copy in a bounded log, which SentEvents, Count and Reset work on. InitSdk also
 * attaches a component that drives the layer's uploads frame by frame and flushes it on pause.
 */
#include "analytics/FBAppEvent.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "analytics/PlayFacts.h"
#include "analytics/QAppEvent.h"
#include "engine/App.h"
#include "engine/Behaviour.h"
#include "engine/Node.h"
#include "platform/AppEvents.h"
#include "server/NetCommonData.h"
#include "shell/ScreenManager.h"
#include "shell/ServiceRegistry.h"
#include "tables/Settings.h"

namespace {

// What this app reported.
struct SentLog {
    // Oldest first; Send trims the front, so it holds at most LOG_LIMIT entries.
    std::vector<FBAppEvent::Sent> sent;
};
// Returns a reference into the app's state, so what Send, Count and Reset do through it lands in
// the one stored log.
std::vector<FBAppEvent::Sent>& Log() {
    return engine::AppState<SentLog>().sent;
}

// Drives the layer's uploads once a frame and sends what is queued when the app goes to the
// background, as the phone SDK does.
class AppEventsPump : public engine::Behaviour {
public:
    void Update() override {
        // The layer is looked up anew each frame and may be null, in which case there is nothing
        // to poll. The time handed on is the world clock's unscaled time, or 0.0 while the
        // component has no world.
        if (auto* events = platform::AppEvents::Instance())
            events->Poll(GetWorld() ? GetWorld()->GetClock().UnscaledTime() : 0.0);
    }
    void OnAppPause() override {
        if (auto* events = platform::AppEvents::Instance()) events->Flush();
    }
};

std::string Upper(std::string text) {
    // std::toupper is defined only for EOF and values an unsigned char can hold, so the lambda
    // takes unsigned char; a negative plain char would be undefined behaviour.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

// The table is indexed by the enumerator's value, so its order must follow Name exactly: HINT_USED
// is 9 and names[9] is "HINT_USED". An enumerator inserted without its text at the same position
// would shift the names of those after it.
const char* FBAppEvent::NameText(Name name) {
    static const char* const names[] = {"LEVEL_START",     "LEVEL_CLEARED",     "LEVEL_FAILED",   "TRY_GPGS",
                                        "LEADER_BOARD_SHOW", "REWARD_BOX_OPEN", "LEVEL_UNLOCK_PACK",
                                        "QUEST_COMPLETED", "QUEST_REWARDED",    "HINT_USED",      "HINT_EARNED",
                                        "HINT_AD",         "PURCHASE",          "COIN_CONSUMED",  "COIN_EARNED"};
    // A negative value becomes a huge unsigned one, so the single comparison below covers both
    // ends of the range and answers "".
    const auto i = static_cast<std::size_t>(name);
    return i < std::size(names) ? names[i] : "";
}

// Same scheme as NameText: the order must follow Param, whose enumerators count up from 0, so
// GPGS_STEP is 25 and names[25] is "GPGS_STEP". The texts are the dictionary keys that are sent.
const char* FBAppEvent::ParamText(Param param) {
    static const char* const names[] = {
        "PLATFORM", "LEVEL_NUMBER", "LEVEL_PACK_ID", "LEVEL_BLOCK_AMOUNT", "LEVEL_OBSTACLE_EXIST",
        "SESSION_COUNT_PLAY", "SESSION_COUNT_CLEAR", "SESSION_COUNT_FAIL", "PLAYTIME_IN_SECONDS",
        "PLAYER_USED_HINT", "TRY_MOVE_BLOCK", "LEVEL_CLEARED_AMOUNT", "PLAYER_CURRENT_COIN",
        "PLAYER_CURRENT_STAR", "REWARD_TYPE", "REWARD_AMOUNT", "OPENED_EPISODE_NAME", "OPENED_EPISODE_STAR",
        "FORCE", "LEVEL_PACK_MODE", "DID_PLAYER_EVER_PAY", "LEVEL_PACK_UNLOCK_TYPE", "DAILY_REWARD_COUNTER",
        "DAILY_REWARD_GET_TYPE", "DAILY_REWARD_POPUP_OPEN_TYPE", "GPGS_STEP", "QUEST_NAME", "QUEST_REWARDED",
        "HINT_AMOUNT", "BLOCK_REMAIN_COUNT", "HINT_EARNED_BY", "PURCHASE_COUNT", "WHERE", "PRODUCT_TYPE",
        "PRODUCT_NAME", "COIN_USED_TYPE", "COIN_USED_AMOUNT", "COIN_EARNED_AMOUNT", "COIN_EARNED_BY"};
    const auto i = static_cast<std::size_t>(param);
    return i < std::size(names) ? names[i] : "";
}

// Decided when compiling; a target that is neither Android, Windows nor Apple reports the Linux
// name.
const char* FBAppEvent::PlatformName() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(_WIN32)
    return "WindowsPlayer";
#elif defined(__APPLE__)
    return "OSXPlayer";
#else
    return "LinuxPlayer";
#endif
}

// Needs a running application for the data folder and fails without one. Once the layer is ready a
// further call returns true at once and leaves the options as they were, so changed settings have
// no effect on it.
bool FBAppEvent::InitSdk() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return false;
    if (platform::AppEvents::IsInitialized()) return true;
    const auto& settings = tables::Settings::Instance();
    platform::AppEvents::Options o;
    o.folder = app->DataDir();
    // The option's present value is passed as the fallback, so the layer's own default stays in
    // force when the setting is absent.
    o.maxFileBytes = settings.GetSize("app_events_max_file_bytes", o.maxFileBytes);
    o.batchSize = settings.GetSize("app_events_batch_size", o.batchSize);
    if (!settings.GetBool("offline")) o.uploadUrl = Quillmor::Analytics::QAppEvent::baseURL();
    // The token and device id are only filled in when there is an upload address; offline, the
    // address stays as the options had it.
    if (!o.uploadUrl.empty()) {
        o.token = settings.Get("analytics_token");
        o.deviceId = NetCommonData::GetDeviceID();
    }
    if (!platform::AppEvents::Initialize(o)) return false;
    // The pump is created after the layer has started and is registered, so that a later start
    // finds it and does not add a second one. Without a holder node there is no pump, yet the
    // answer is still true because the layer itself is ready.
    if (!ServiceRegistry::Get<AppEventsPump>()) {
        if (engine::Node* holder = ServiceRegistry::CreateHolder("AppEvents")) {
            auto& pump = holder->AddComponent<AppEventsPump>();
            ServiceRegistry::Set<AppEventsPump>(&pump);
        }
    }
    return true;
}

bool FBAppEvent::IsSdkInitialized() {
    return platform::AppEvents::IsInitialized();
}

// Sets the value under the key in three stages: platform and screen are answered here, then the
// running app's facts are asked, and last comes a fixed value. A key already present is
// overwritten and keeps its place in the order.
void FBAppEvent::SetParam(Params& p, Param type) {
    const char* key = ParamText(type);
    switch (type) {
        case Param::PLATFORM:
            p[key] = PlatformName();
            return;
        case Param::WHERE: {
            ScreenManager* screens = ScreenManager::Instance();
            // An empty text is sent when there is no screen manager, so the key is present either
            // way.
            p[key] = screens ? screens->CurrentScreenId() : std::string();
            return;
        }
        default:
            break;
    }
    // Facts that are absent and facts that return false are treated alike: both lead to the fixed
    // values below.
    if (const PlayFacts* facts = PlayFacts::Current(); facts && facts->Fill(p, type)) return;
    // No level, no session and nothing owned.
    switch (type) {
        // -1 rather than 0, so that the absence of a level differs from the plain zero used for
        // the counts below.
        case Param::LEVEL_NUMBER:
            p[key] = -1;
            break;
        case Param::LEVEL_PACK_ID:
        case Param::LEVEL_PACK_MODE:
            p[key] = "Daily Mission";
            break;
        case Param::LEVEL_OBSTACLE_EXIST:
        case Param::TRY_MOVE_BLOCK:
        case Param::DID_PLAYER_EVER_PAY:
            // These three are sent as text, whereas PLAYER_USED_HINT below is a JSON boolean; the
            // two kinds must not be mixed up when a case is added.
            p[key] = "NO";
            break;
        case Param::PLAYTIME_IN_SECONDS:
            // The float literal keeps this a floating-point number in the JSON; a plain 0 would be
            // stored as an integer.
            p[key] = 0.0f;
            break;
        case Param::PLAYER_USED_HINT:
            p[key] = false;
            break;
        case Param::LEVEL_BLOCK_AMOUNT:
        case Param::SESSION_COUNT_PLAY:
        case Param::SESSION_COUNT_CLEAR:
        case Param::SESSION_COUNT_FAIL:
        case Param::LEVEL_CLEARED_AMOUNT:
        case Param::PLAYER_CURRENT_STAR:
        case Param::PLAYER_CURRENT_COIN:
        case Param::BLOCK_REMAIN_COUNT:
        case Param::PURCHASE_COUNT:
            p[key] = 0;
            break;
        default:
            break;  // filled by the reports themselves
    }
}

// The one way out for the reports. The event goes to the layer first and into the log second, so
// an event whose logging throws is not counted as sent. The summary is kept in the log only and is
// not handed to the layer.
void FBAppEvent::Send(Name eventName, double /*valueToSum*/, const Params& dicParam, std::string summary) {
    try {
        if (!IsSdkInitialized()) {
            // The phone SDK starts itself with the app; this layer does the same on first use.
            if (!tables::Settings::Instance().GetBool("app_events_auto_init", true) || !InitSdk()) return;
        }
        auto* events = platform::AppEvents::Instance();
        if (!events) return;
        events->LogAppEvent(NameText(eventName), 1.0, dicParam);
        auto& log = Log();
        // Makes room before adding: with 1000 entries held, the next event drops the oldest and
        // the size stays 1000.
        if (log.size() >= LOG_LIMIT) log.erase(log.begin());
        log.push_back({NameText(eventName), std::move(summary), dicParam});
    } catch (...) {
        // A failing analytics layer never stops the game.
    }
}

namespace {
using P = FBAppEvent::Param;
// Fills the keys in the order given, and the ordered JSON keeps that order. Starting from an
// explicit object means an empty list would give {} and not null.
FBAppEvent::Params State(std::initializer_list<P> keys) {
    FBAppEvent::Params p = FBAppEvent::Params::object();
    for (P k : keys) FBAppEvent::SetParam(p, k);
    return p;
}
}  // namespace

// Takes no arguments, so the parameters come entirely from State and the logged summary is empty.
void FBAppEvent::SendLevelStart() {
    Send(Name::LEVEL_START, 1.0,
         State({P::PLATFORM, P::LEVEL_NUMBER, P::LEVEL_PACK_ID, P::LEVEL_BLOCK_AMOUNT, P::LEVEL_OBSTACLE_EXIST,
                P::SESSION_COUNT_PLAY, P::SESSION_COUNT_CLEAR, P::SESSION_COUNT_FAIL, P::LEVEL_PACK_MODE}));
}

void FBAppEvent::SendLevelClear() {
    Send(Name::LEVEL_CLEARED, 1.0,
         State({P::PLATFORM, P::LEVEL_NUMBER, P::LEVEL_PACK_ID, P::LEVEL_BLOCK_AMOUNT, P::LEVEL_OBSTACLE_EXIST,
                P::PLAYTIME_IN_SECONDS, P::PLAYER_USED_HINT, P::LEVEL_PACK_MODE}));
}

// Goes out under the name TRY_GPGS, so Count must be asked for that text. The step is both a
// parameter and the whole summary.
void FBAppEvent::SendLeaderBoardShow(const std::string& gpgsStep) {
    auto p = State({P::PLATFORM, P::LEVEL_CLEARED_AMOUNT, P::PLAYER_CURRENT_COIN, P::PLAYER_CURRENT_STAR});
    p[ParamText(P::GPGS_STEP)] = gpgsStep;
    Send(Name::TRY_GPGS, 1.0, p, gpgsStep);
}

// The reward's type name is put in capitals once and used for both the parameter and the summary.
// The summary follows the argument order: amount 5, count 3, "a" and "b" give the type followed by
// ",5,3,a,b".
void FBAppEvent::SendRewardBoxOpen(ItemType rewardType, int rewardAmount, int rewardedCount,
                                   const std::string& getType, const std::string& openType) {
    auto p = State({P::PLATFORM, P::DID_PLAYER_EVER_PAY, P::LEVEL_CLEARED_AMOUNT, P::PLAYER_CURRENT_COIN,
                    P::PLAYER_CURRENT_STAR});
    const std::string type = Upper(ItemTypeName(rewardType));
    p[ParamText(P::REWARD_TYPE)] = type;
    p[ParamText(P::REWARD_AMOUNT)] = rewardAmount;
    p[ParamText(P::DAILY_REWARD_COUNTER)] = rewardedCount;
    p[ParamText(P::DAILY_REWARD_GET_TYPE)] = getType;
    p[ParamText(P::DAILY_REWARD_POPUP_OPEN_TYPE)] = openType;
    Send(Name::REWARD_BOX_OPEN, 1.0, p,
         type + "," + std::to_string(rewardAmount) + "," + std::to_string(rewardedCount) + "," + getType + "," +
             openType);
}

// The pack id is sent as a number even though its key speaks of a name. For pack 4, cost 30 and
// type "x" the summary reads "4,30,x".
void FBAppEvent::SendUnlockPack(int pid, int cost, const std::string& packUnlockType) {
    auto p = State({P::PLATFORM, P::LEVEL_CLEARED_AMOUNT, P::PLAYER_CURRENT_COIN, P::DID_PLAYER_EVER_PAY});
    p[ParamText(P::OPENED_EPISODE_NAME)] = pid;
    p[ParamText(P::OPENED_EPISODE_STAR)] = cost;
    p[ParamText(P::LEVEL_PACK_UNLOCK_TYPE)] = packUnlockType;
    Send(Name::LEVEL_UNLOCK_PACK, 1.0, p, std::to_string(pid) + "," + std::to_string(cost) + "," + packUnlockType);
}

void FBAppEvent::SendQuestCompleted(const std::string& questName) {
    auto p = State({P::PLATFORM, P::LEVEL_CLEARED_AMOUNT, P::PLAYER_CURRENT_COIN, P::PLAYER_CURRENT_STAR,
                    P::DID_PLAYER_EVER_PAY});
    p[ParamText(P::QUEST_NAME)] = questName;
    Send(Name::QUEST_COMPLETED, 1.0, p, questName);
}

// The summary holds type, amount and quest name in that order; commas inside a quest name are not
// escaped, so it cannot be split reliably.
void FBAppEvent::SendQuestRewarded(ItemType rewardType, int rewardAmount, const std::string& questName) {
    auto p = State({P::DID_PLAYER_EVER_PAY, P::LEVEL_CLEARED_AMOUNT, P::PLAYER_CURRENT_COIN, P::PLAYER_CURRENT_STAR,
                    P::PLATFORM});
    const std::string type = Upper(ItemTypeName(rewardType));
    p[ParamText(P::REWARD_TYPE)] = type;
    p[ParamText(P::REWARD_AMOUNT)] = rewardAmount;
    p[ParamText(P::QUEST_NAME)] = questName;
    Send(Name::QUEST_REWARDED, 1.0, p, type + "," + std::to_string(rewardAmount) + "," + questName);
}

// Reads the level and its remaining blocks at the moment of the call, so whether the hint's own
// effect is counted depends on when the caller reports.
void FBAppEvent::SendHintUsed() {
    Send(Name::HINT_USED, 1.0,
         State({P::DID_PLAYER_EVER_PAY, P::LEVEL_NUMBER, P::LEVEL_PACK_MODE, P::LEVEL_PACK_ID, P::LEVEL_BLOCK_AMOUNT,
                P::BLOCK_REMAIN_COUNT, P::LEVEL_OBSTACLE_EXIST, P::SESSION_COUNT_PLAY, P::SESSION_COUNT_CLEAR,
                P::SESSION_COUNT_FAIL}));
}

// The amount comes first in the summary: 3 hints by "x" give "3,x". SendCoinConsumed puts its
// amount last.
void FBAppEvent::SendHintEarned(int amount, const std::string& itemGetPath) {
    auto p = State({P::DID_PLAYER_EVER_PAY, P::LEVEL_CLEARED_AMOUNT, P::PLAYER_CURRENT_COIN, P::PLAYER_CURRENT_STAR});
    p[ParamText(P::HINT_AMOUNT)] = amount;
    p[ParamText(P::HINT_EARNED_BY)] = itemGetPath;
    Send(Name::HINT_EARNED, 1.0, p, std::to_string(amount) + "," + itemGetPath);
}

// WHERE is read from the screen manager now, so the report must be made while the screen of the
// purchase is still the current one.
void FBAppEvent::SendPurchase(const std::string& productType, const std::string& productName) {
    auto p = State({P::PURCHASE_COUNT, P::LEVEL_CLEARED_AMOUNT, P::PLAYER_CURRENT_COIN, P::PLAYER_CURRENT_STAR,
                    P::WHERE});
    p[ParamText(P::PRODUCT_TYPE)] = productType;
    p[ParamText(P::PRODUCT_NAME)] = productName;
    Send(Name::PURCHASE, 1.0, p, productType + "," + productName);
}

void FBAppEvent::SendCoinConsumed(const std::string& coinUsedType, int amount) {
    auto p = State({P::DID_PLAYER_EVER_PAY, P::LEVEL_CLEARED_AMOUNT, P::PLAYER_CURRENT_COIN, P::PLAYER_CURRENT_STAR});
    p[ParamText(P::COIN_USED_TYPE)] = coinUsedType;
    p[ParamText(P::COIN_USED_AMOUNT)] = amount;
    Send(Name::COIN_CONSUMED, 1.0, p, coinUsedType + "," + std::to_string(amount));
}

// This is the live log and not a copy: a later Send or Reset changes it and can invalidate
// iterators and element references held by the caller.
const std::vector<FBAppEvent::Sent>& FBAppEvent::SentEvents() {
    return Log();
}

// Scans the log and compares whole names, so events already pushed out by LOG_LIMIT are not
// counted.
int FBAppEvent::Count(const std::string& name) {
    return static_cast<int>(
        std::count_if(Log().begin(), Log().end(), [&](const Sent& s) { return s.name == name; }));
}

void FBAppEvent::Reset() {
    Log().clear();
}
