#include "progression/GameManager.h"

#include <algorithm>

#include "analytics/FBAppEvent.h"
#include "analytics/QAppEvent.h"
#include "board/GameEvents.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/Number.h"
#include "monetisation/AdViewController.h"
#include "progression/GamePopups.h"
#include "progression/LevelPack.h"
#include "server/GameDataLoader.h"
#include "server/GameOptions.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/SaveManager.h"
#include "shell/ScreenManager.h"
#include "shell/SoundManager.h"
#include "shell/UIManager.h"
#include "tables/Settings.h"

using Quillmor::Analytics::QAppEvent;

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

bool GameManager::IsEditMode() {
    return tables::Settings::Instance().GetBool("editor");
}

void GameManager::OnInitialize() {
    pacing.OnAppPause();  // the session starts now
    // The level editor keeps its own levels: no progress is loaded or saved for it.
    if (IsEditMode()) return;
    SaveableManager<GameManager>::OnInitialize();
    SettleDueLevelGift();
    gameServices.Activate();
}

void GameManager::Start() {
    GameEventManager::Listen(GameEvents::QuestCondition(QuestCondition::UsedHintCount), EventHandler::Bind(this, &GameManager::OnHintUsed));
}

void GameManager::OnDestroy() {
    session.DisconnectBoard();
    if (GameEventManager* bus = GameEventManager::Instance())
        bus->UnRegisterEventHandler(GameEvents::QuestCondition(QuestCondition::UsedHintCount), EventHandler::Bind(this, &GameManager::OnHintUsed));
    SaveableManager<GameManager>::OnDestroy();
}

void GameManager::OnHintUsed(const std::string& /*eventId*/, const EventData& /*data*/) {
    // The coins or the hint item are spent already; the hint they paid for must not wait for the
    // next interval save.
    SaveProgressNow();
}

GameManager::TimePoint GameManager::LocalNow() const {
    if (engine::App* app = engine::App::CurrentOrNull()) return app->GetClock().LocalNow();
    return std::chrono::system_clock::now();
}

int GameManager::LevelGid(const PackInfo& pack, const LevelData& level) const {
    int pid = engine::ParseNumber(pack.packId).value_or(0);
    return GameDataLoader::GetGID(pid, level.LevelIndex() + 1);
}

bool GameManager::OpenPopup(PopupType popupType, const EventData& data, PopupClosed onClosed) {
    return Plover::PopupManager::Instance().Show(popupType, data, std::move(onClosed)) != nullptr;
}

// --- start-up ----------------------------------------------------------------------------------

void GameManager::Init() {
    QAppEvent::ReportProgress(1);
    InitBundleInfos();

    pacing.Init();

    GameEventManager::Send(GameEvents::INIT_SCREENS);

    if (pacing.NeedsCountryLookup()) countryRoutine = StartRoutine(pacing.CountryRequest());

    adRewardHintMissCount = GameOptions::GetOptionValue(GameOptions::AD_HINT_MISS_COUNT);
    subscriptionRoutine = StartRoutine(pacing.SubscriptionCheck());
}

void GameManager::ShowDailyRewardPopup() {
    pacing.ShowDailyRewardPopup();
}

// --- level session ------------------------------------------------------------------------------

void GameManager::SaveProgressNow() {
    // Only the registered instance owns the file.
    if (IsEditMode() || Instance() != this) return;
    if (SaveManager* saves = SaveManager::Instance()) (void)saves->Save(this);
}

void GameManager::SettleDueLevelGift() {
    LevelGifts::SettleDue(packLastCompletedLevel);
}

void GameManager::CheckInterstitial() {
    pacing.CheckInterstitial();
}

const engine::Sprite* GameManager::GetItemSprite(ItemType type) const {
    for (const auto& row : itemDatas)
        if (row.type == type) return row.sprite;
    return nullptr;
}

std::string GameManager::GetItemKey(ItemType type) const {
    for (const auto& row : itemDatas)
        if (row.type == type) return row.key;
    return {};
}

void GameManager::OnLogin(const std::function<void()>& callback) {
    FBAppEvent::SendLeaderBoardShow("Try");
    if (gameServices.signedIn) return;
    gameServices.Authenticate([callback](bool success) {
        if (success && callback) callback();
        UIManager::Instance().HideLoading();
    });
}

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
    pacing.OnAppPause();
}

void GameManager::OnAppResume() {
    pacing.OnAppResume();
}

// --- packs and bundles -------------------------------------------------------------------------

void GameManager::InitBundleInfos() {
    // A rebuild drops the packs, and with them the level being played from one of them.
    bool activeFromBundles = false;
    for (const auto& bundle : bundleInfos)
        for (const auto& pack : bundle.packInfos) activeFromBundles |= pack.get() == ActivePackInfo;
    if (ActivePackInfo && activeFromBundles) session.DropActiveLevel();
    bundleInfos.clear();
    const auto& packs = GameDataLoader::GetPackTable();
    for (const LevelBundle& bundle : GameDataLoader::GetBundleTable()) {
        std::vector<const LevelPack*> rows;
        for (const LevelPack& p : packs)
            if (p.bid == bundle.bid) rows.push_back(&p);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const LevelPack* a, const LevelPack* b) { return a->pid < b->pid; });
        std::vector<std::unique_ptr<PackInfo>> infos;
        for (const LevelPack* row : rows) {
            auto info = std::make_unique<PackInfo>(*row);
            if (bundle.bid == 3) info->IsRotateModePack = true;
            infos.push_back(std::move(info));
        }
        bundleInfos.emplace_back(bundle.key, std::move(infos), bundle.bid);
    }
}

PackInfo* GameManager::GetPackDataById(const std::string& pid) const {
    for (const auto& bundle : bundleInfos)
        for (const auto& pack : bundle.packInfos)
            if (pack->packId == pid) return pack.get();
    return nullptr;
}

int GameManager::GetNumCompletedLevels(const PackInfo& packInfo) const {
    return progress.GetNumCompletedLevels(packInfo.packId);
}
