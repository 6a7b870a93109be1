/*
 * Holds the game's bundles of packs and joins the parts that run progress, pacing, gifts and the
 * level being played. Most calls are handed straight to one of those parts, which share state
 * through the links the constructor sets up. Saved progress is loaded in OnInitialize; Init then
 * builds the bundles and only after that tells the screens to start. Packs belong to the bundle
 * list, so a rebuild first makes the session let go of a level played from one. Edit mode neither
 * loads nor saves progress.
 */
#include "progression/GameManager.h"

#include <algorithm>

#include "analytics/FBAppEvent.h"
#include "analytics/QAppEvent.h"
#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/PlayerDataManager.h"
#include "economy/PopupSettings.h"
#include "engine/App.h"
#include "engine/Number.h"
#include "monetisation/AdViewController.h"
#include "progression/ActiveLevelSession.h"
#include "progression/PackInfo.h"
#include "progression/PackLocks.h"
#include "progression/PopupSignIn.h"
#include "progression/SessionLevelFacts.h"
#include "progression/SessionPacing.h"
#include "progression/SessionPlayFacts.h"
#include "progression/SessionProgress.h"
#include "server/GameDataLoader.h"
#include "server/GameOptions.h"
#include "server/LevelPack.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SaveManager.h"
#include "shell/ScreenManager.h"
#include "shell/SoundManager.h"
#include "shell/UIManager.h"
#include "tables/Settings.h"

using Quillmor::Analytics::QAppEvent;

namespace {

// Uses the app's clock when there is an app, so that session times follow it, and the system clock
// otherwise.
GameManager::TimePoint LocalNow() {
    if (engine::App* app = engine::App::CurrentOrNull()) return app->GetClock().LocalNow();
    return std::chrono::system_clock::now();
}

// Null without a running app; the gifts part is given that null as it is.
engine::Prefs* AppPrefs() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? &app->GetPrefs() : nullptr;
}

}  // namespace

// The session's view of the packs: the bundles' lists and their lock rules.
class GameManager::PackList final : public SessionPackList {
public:
    explicit PackList(const GameManager& game_) : game(game_) {}

    [[nodiscard]] PackInfo* FindPack(const std::string& packId) const override {
        return game.GetPackDataById(packId);
    }
    // Looks only into the first bundle: if that one has no packs the answer is null, even when
    // later bundles have some.
    [[nodiscard]] PackInfo* FirstPack() const override {
        const auto& bundles = game.bundleInfos;
        if (bundles.empty() || bundles.front().packInfos.empty()) return nullptr;
        return bundles.front().packInfos.front().get();
    }
    // Null means the level may be played. The pack is tested first, so a locked level in a locked
    // pack is reported with the pack's reason.
    [[nodiscard]] const char* LockReason(const PackInfo& pack, const LevelData& level) const override {
        if (PackLocks::IsPackLocked(game, pack)) return "its pack is locked";
        if (PackLocks::IsLevelLocked(game, level)) return "the level before it is not completed";
        return nullptr;
    }

private:
    // The manager owns this object, so the reference cannot outlive it. Reading the bundles
    // through it on each call means a rebuild needs no update here.
    const GameManager& game;
};

// Members are initialised in the order the class declares them, not the order written here. The
// progress part must therefore be declared before the pacing part that captures it, all four parts
// before the session that links them, and the session before the fields taken from it. The pack
// list stores only a reference to this object, so it may be made before the bundles are filled.
GameManager::GameManager()
    : progressPart(std::make_unique<SessionProgress>()),
      pacingPart(std::make_unique<SessionPacing>(
          LocalNow, [&progress = *progressPart] { return progress.GetNumTotalCompletedLevels(); })),
      giftsPart(std::make_unique<LevelGifts>(AppPrefs(), LevelGifts::ShowCreditedCoins)),
      packList(std::make_unique<PackList>(*this)),
      session(std::make_unique<ActiveLevelSession>(ActiveLevelSession::Links{
          *progressPart, *pacingPart, *giftsPart, *packList, *this, LocalNow, [this] { SaveProgressNow(); },
          [this](PopupType type, const EventData& data, PopupClosed onClosed) {
              return OpenPopup(type, data, std::move(onClosed));
          }})),
      playerMovedShape(session->playerMovedShape),
      sessionLevelPlayCount(session->sessionLevelPlayCount),
      sessionLevelClearCount(session->sessionLevelClearCount),
      sessionLevelFailCount(session->sessionLevelFailCount),
      adViewController(pacingPart->adViewController),
      numLevelsForGift(session->numLevelsForGift),
      numCoinsPerGift(session->numCoinsPerGift),
      GamePlayCount(session->GamePlayCount),
      ActivePackInfo(session->ActivePackInfo),
      ActiveLevelData(session->ActiveLevelData),
      ActiveLevelObstacleData(session->ActiveLevelObstacleData),
      ActiveLevelSaveData(session->ActiveLevelSaveData),
      LevelStartDateTime(session->LevelStartDateTime),
      HintUsed(session->HintUsed),
      onLevelComplete(session->onLevelComplete),
      timeCheckCoroutine(session->timeCheckCoroutine),
      countryCode(pacingPart->countryCode),
      adRewardHintMissCount(session->adRewardHintMissCount),
      lastSessionTime(pacingPart->lastSessionTime),
      packLastCompletedLevel(progressPart->packLastCompletedLevel),
      levelSaveDatas(progressPart->levelSaveDatas),
      unlockedPacks(progressPart->unlockedPacks),
      NumLevelsTillAd(progressPart->NumLevelsTillAd),
      LastAdTimestamp(progressPart->LastAdTimestamp),
      numLevelsBetweenAds(progressPart->numLevelsBetweenAds) {
    SessionPlayFacts::Install();
    SessionLevelFacts::Install();
}

// Defaulted here because PackList is defined only in this file, and its unique_ptr needs the full
// type to delete it.
GameManager::~GameManager() = default;

bool GameManager::IsEditMode() {
    return tables::Settings::Instance().GetBool("editor");
}

// In edit mode it stops after starting the session time, so the game services stay inactive too.
void GameManager::OnInitialize() {
    pacingPart->OnAppPause();  // the session starts now
    // The level editor keeps its own levels: no progress is loaded or saved for it.
    if (IsEditMode()) return;
    SaveableManager<GameManager>::OnInitialize();
    // Has to follow the base call: the gift is settled against the last completed levels, which
    // come from the loaded save.
    SettleDueLevelGift();
    gameServices.Activate();
}

// Each listener added here is removed in OnDestroy with the same binding; keep the two lists
// matched.
void GameManager::Start() {
    GameEventManager::Listen(GameEvents::QuestCondition(QuestCondition::UsedHintCount), EventHandler::Bind(this, &GameManager::OnHintUsed));
    GameEventManager::Listen(PopupSettings::NAME_ASKED, EventHandler::Bind(this, &GameManager::OnNameAsked));
}

// The board is disconnected first, while the session and the bus can still be used. The bus may be
// gone already at shutdown.
void GameManager::OnDestroy() {
    session->DisconnectBoard();
    if (GameEventManager* bus = GameEventManager::Instance()) {
        bus->UnRegisterEventHandler(GameEvents::QuestCondition(QuestCondition::UsedHintCount), EventHandler::Bind(this, &GameManager::OnHintUsed));
        bus->UnRegisterEventHandler(PopupSettings::NAME_ASKED,
                                    EventHandler::Bind(this, &GameManager::OnNameAsked));
    }
    SaveableManager<GameManager>::OnDestroy();
}

// Does nothing when the game services have no layer to ask for a sign-in.
void GameManager::OnNameAsked(const std::string& /*eventId*/, const EventData& /*data*/) {
    if (auto* layer = gameServices.Layer()) (void)PopupSignIn::Open(*layer, {});
}

void GameManager::OnHintUsed(const std::string& /*eventId*/, const EventData& /*data*/) {
    // The coins or the hint item are spent already; the hint they paid for must not wait for the
    // next interval save.
    SaveProgressNow();
}

// Answers whether a popup really opened. The closing callback is moved away, so a caller that gets
// false has to carry on by itself.
bool GameManager::OpenPopup(PopupType popupType, const EventData& data, PopupClosed onClosed) {
    return Plover::PopupManager::Instance().Show(popupType, data, std::move(onClosed)) != nullptr;
}

// --- start-up ----------------------------------------------------------------------------------

void GameManager::Init() {
    QAppEvent::ReportProgress(1);
    // Must come before INIT_SCREENS: BundleScreen::Initialize sizes its pools by the number of
    // bundles and announces the first one.
    InitBundleInfos();

    pacingPart->Init();

    GameEventManager::Send(GameEvents::INIT_SCREENS);

    if (pacingPart->NeedsCountryLookup()) countryRoutine = StartRoutine(pacingPart->CountryRequest());

    // Replaces the count with the configured option at each start-up.
    adRewardHintMissCount = GameOptions::GetOptionValue(GameOptions::AD_HINT_MISS_COUNT);
    subscriptionRoutine = StartRoutine(pacingPart->SubscriptionCheck());
}

void GameManager::ShowDailyRewardPopup() {
    pacingPart->ShowDailyRewardPopup();
}

// --- level session ------------------------------------------------------------------------------

bool GameManager::IsLevelDataAvailable() const {
    return session->IsLevelDataAvailable();
}

void GameManager::StartLevel(PackInfo* packInfo, LevelData* levelData, LevelData* obstacleData) {
    session->StartLevel(packInfo, levelData, obstacleData);
}

void GameManager::StartFirstLevel() {
    session->StartFirstLevel();
}

void GameManager::NextLevel() {
    session->NextLevel();
}

void GameManager::ConnectBoard(GameArea& area) {
    session->ConnectBoard(area);
}

BoardConfig GameManager::ActiveBoardConfig(bool afterReset) const {
    return session->ActiveBoardConfig(afterReset);
}

void GameManager::SetShapePlaced(const LevelData::Shape& shape, const std::optional<CellPos>& gridCellPos) {
    session->SetShapePlaced(shape, gridCellPos);
}

bool GameManager::CheckActiveLevelCompleted() const {
    return session->CheckActiveLevelCompleted();
}

void GameManager::ResetActiveLevel() {
    session->ResetActiveLevel();
}

bool GameManager::TryUseHint(int& shapeIndex) {
    return session->TryUseHint(shapeIndex);
}

void GameManager::OnExitLevel() {
    session->OnExitLevel();
}

void GameManager::OnLevelCompletePopupClosed(bool cancelled, const EventData& data) {
    session->OnLevelCompletePopupClosed(cancelled, data);
}

bool GameManager::IsCompletionRunning() const {
    return session->IsCompletionRunning();
}

// Saves at once instead of waiting for the interval save. In edit mode it does nothing, so the
// editor's levels never reach the progress file.
void GameManager::SaveProgressNow() {
    // Only the registered instance owns the file.
    if (IsEditMode() || Instance() != this) return;
    if (SaveManager* saves = SaveManager::Instance()) (void)saves->Save(this);
}

void GameManager::SettleDueLevelGift() {
    giftsPart->SettleDue(packLastCompletedLevel);
}

void GameManager::CheckInterstitial() {
    pacingPart->CheckInterstitial();
}

// The first row of the type wins; null when the type has no row.
const engine::Sprite* GameManager::GetItemSprite(ItemType type) const {
    for (const auto& row : itemDatas)
        if (row.type == type) return row.sprite;
    return nullptr;
}

// Same search as for the sprite, with an empty key when the type has no row.
std::string GameManager::GetItemKey(ItemType type) const {
    for (const auto& row : itemDatas)
        if (row.type == type) return row.key;
    return {};
}

// The attempt is reported even when the player is signed in already, but then nothing else happens
// and the callback is not called.
void GameManager::OnLogin(const std::function<void()>& callback) {
    FBAppEvent::SendLeaderBoardShow("Try");
    if (gameServices.signedIn) return;
    gameServices.Authenticate([callback](bool success) {
        // The callback runs only on success, while the loading display is taken down after a
        // failure too.
        if (success && callback) callback();
        UIManager::Instance().HideLoading();
    });
}

// The score is the number of levels completed over all packs. The leaderboard is opened without
// looking at the outcome of the report; only the "Completed" event depends on it.
void GameManager::OnShowLeaderBoard() {
    gameServices.ReportScore(GetNumTotalCompletedLevels(),
                             tables::Settings::Instance().Get("leaderboard_id"), [](bool success) {
                                 UIManager::Instance().HideLoading();
                                 if (success) FBAppEvent::SendLeaderBoardShow("Completed");
                             });
    gameServices.ShowLeaderboardUI();
}

void GameManager::OnPressPopupSettingsButton() {
    SoundManager::PlayEffect("btn-click");
    OpenPopup(GamePopup::PopupSettings, {}, {});
}

void GameManager::OnPressPopupShopButton() {
    SoundManager::PlayEffect("btn-click");
    OpenPopup(GamePopup::PopupShop, {}, {});
}

void GameManager::OnAppPause() {
    pacingPart->OnAppPause();
}

void GameManager::OnAppResume() {
    pacingPart->OnAppResume();
}

// --- packs and bundles -------------------------------------------------------------------------

void GameManager::InitBundleInfos() {
    // A rebuild drops the packs, and with them the level being played from one of them.
    bool activeFromBundles = false;
    // Compares addresses, not ids, so a level started from a pack outside the bundles is left
    // running.
    for (const auto& bundle : bundleInfos)
        for (const auto& pack : bundle.packInfos) activeFromBundles |= pack.get() == ActivePackInfo;
    // Must happen before the clear below, which destroys the packs and would leave the session
    // pointing at a deleted one.
    if (ActivePackInfo && activeFromBundles) session->DropActiveLevel();
    bundleInfos.clear();
    const auto& packs = GameDataLoader::GetPackTable();
    // Bundles keep the order of their table. One without packs is still added, with an empty list,
    // whereas packs naming an unknown bundle are left out.
    for (const LevelBundle& bundle : GameDataLoader::GetBundleTable()) {
        std::vector<const LevelPack*> rows;
        for (const LevelPack& p : packs)
            if (p.bid == bundle.bid) rows.push_back(&p);
        // Sorts pointers, so the shared pack table itself is not reordered. Packs with equal ids
        // keep their table order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const LevelPack* a, const LevelPack* b) { return a->pid < b->pid; });
        std::vector<std::unique_ptr<PackInfo>> infos;
        for (const LevelPack* row : rows) {
            auto info = std::make_unique<PackInfo>(*row);
            // The same id that BundleScreen maps to page 2, the page shown only with rotate mode.
            if (bundle.bid == 3) info->IsRotateModePack = true;
            infos.push_back(std::move(info));
        }
        // Moving the list moves the pointers, not the packs, so their addresses stay the same even
        // when bundleInfos grows.
        bundleInfos.emplace_back(bundle.key, std::move(infos), bundle.bid);
    }
}

// Null for an unknown id. The pack still belongs to the bundle list, so the pointer ends with the
// next InitBundleInfos.
PackInfo* GameManager::GetPackDataById(const std::string& pid) const {
    for (const auto& bundle : bundleInfos)
        for (const auto& pack : bundle.packInfos)
            if (pack->packId == pid) return pack.get();
    return nullptr;
}

// Progress is looked up by pack id rather than by object, so the count survives a rebuild of the
// bundles.
int GameManager::GetNumCompletedLevels(const PackInfo& packInfo) const {
    return progressPart->GetNumCompletedLevels(packInfo.packId);
}

// The same total that the pacing part reads and that is sent as the leaderboard score.
int GameManager::GetNumTotalCompletedLevels() const {
    return progressPart->GetNumTotalCompletedLevels();
}
