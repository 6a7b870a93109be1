/*
 * Builds a daily mission row, works out its state and starts its puzzle. UpdateItem derives the
 * state from the stored clear time and the number of completed levels, then paints the row to
 * match. A click acts on the state found by the last UpdateItem: locked and cleared rows open a
 * message, while a playable one picks the level of the day and starts it. When that level is
 * cleared, OnMissionCleared stores the time that the next UpdateItem reads.
 */
#include "economy/DailyMissionListItem.h"
#include "server/GameText.h"
#include "server/ServerTime.h"

#include <cstdio>

#include "analytics/PlayFacts.h"
#include "board/GameEvents.h"
#include "economy/DateTimeText.h"
#include "economy/LevelFacts.h"
#include "economy/PlayerDataManager.h"
#include "economy/Quest.h"
#include "engine/App.h"
#include "engine/CivilTime.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "level/LevelData.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/PopupUtils.h"
#include "shell/UiBuild.h"

namespace {

constexpr engine::Color ROW_LOCKED = engine::Color::FromHex(0xf0f2f6);
constexpr engine::Color ROW_PLAYABLE = UiBuild::PRIMARY;
constexpr engine::Color ROW_CLEARED = UiBuild::SUCCESS;

// Day changes follow the server's time once it answered in this run, else the device's.
DailyMissionListItem::TimePoint LocalNow() {
    return ServerTime::LocalNow();
}

}  // namespace

std::string DailyMissionListItem::StoredKey(int itemIndex) {
    // UpdateItem and OnMissionCleared meet only through this key. With another spelling, clear
    // times already stored would no longer be found.
    return "daily_mission_" + std::to_string(itemIndex);
}

bool DailyMissionListItem::IsClearedOn(std::optional<TimePoint> clearedAt, TimePoint now) {
    // A missing time, whether never stored or unreadable, means not cleared.
    return clearedAt && !PopupUtils::IsDifferentDay(*clearedAt, now);
}

std::optional<std::size_t> DailyMissionListItem::PickCandidate(std::size_t count, int dayOfYear) {
    if (count == 0) return std::nullopt;
    // The day walks through the list and starts over at its end: with 7 candidates, day 45 gives
    // index 3 and day 46 index 4. A negative day counts as 0, and an empty list gives no pick,
    // which also keeps the remainder from dividing by zero.
    return static_cast<std::size_t>(dayOfYear < 0 ? 0 : dayOfYear) % count;
}

std::vector<LevelData*> DailyMissionListItem::Candidates(const LevelFacts& levels, int minPieces,
                                                         int maxPieces) {
    std::vector<LevelData*> out;
    for (LevelData* level : levels.PlainPackLevels()) {
        const int pieces = static_cast<int>(level->Shapes().size());
        // Both limits are included: with 5 and 7, levels of 5, 6 and 7 pieces qualify. The order
        // of the pack levels is kept, since the pick of the day is an index into this list.
        if (pieces >= minPieces && pieces <= maxPieces) out.push_back(level);
    }
    return out;
}

// The new row has empty texts and the locked colour; it shows its real state only after UpdateItem
// has run.
engine::Node& DailyMissionListItem::Build(engine::Node& parent, int itemIndex, int needStar) {
    engine::Node& root =
        UiBuild::Place(parent.CreateChild("Mission" + std::to_string(itemIndex)), {600, 140}, {0, 0});
    DailyMissionListItem& item = root.AddComponent<DailyMissionListItem>();
    item.itemIndex = itemIndex;
    item.needStar = needStar;
    item.colorLocked = ROW_LOCKED;
    item.colorPlayable = ROW_PLAYABLE;
    item.colorCleared = ROW_CLEARED;
    auto& bg = root.AddComponent<engine::Image>();
    bg.SetSprite("button");
    bg.SetColor(ROW_LOCKED);
    item.background = &bg;
    // The three icons lie on the same spot, and UpdateItem leaves just the one for the current
    // state active.
    item.lockedIcon = &UiBuild::Icon(root, "icon_lock", {56, 56}, {-250, 0}, UiBuild::SECONDARY).GetNode();
    item.rewardIcon = &UiBuild::Icon(root, "icon_calendar", {60, 60}, {-250, 0}, UiBuild::TEXT_LIGHT).GetNode();
    item.clearedIcon = &UiBuild::Icon(root, "icon_check", {60, 60}, {-250, 0}, UiBuild::TEXT_LIGHT).GetNode();
    item.title = &UiBuild::Label(root, "", 32, {370, 44}, {-27, 28}, UiBuild::TEXT_DARK, true);
    item.title->SetAlignment(engine::TextAlign::Left);
    item.desc = &UiBuild::Label(root, "", 23, {370, 56}, {-27, -24}, UiBuild::SECONDARY);
    item.desc->SetAlignment(engine::TextAlign::Left);
    item.state = &UiBuild::Label(root, "", 24, {130, 70}, {228, 0}, UiBuild::TEXT_DARK, true);
    // The locked text is much longer than "0/1" and has to fit the same narrow box.
    item.state->SetBestFit(16.0f);
    // The click handler must not keep or assume a living row, so it checks a weak reference first.
    engine::Weak<DailyMissionListItem> weak(&item);
    UiBuild::MakeButton(root, [weak] {
        if (DailyMissionListItem* i = weak.Get()) i->OnClickItem();
    });
    return root;
}

void DailyMissionListItem::UpdateItem() {
    engine::App* app = engine::App::CurrentOrNull();
    const TimePoint now = LocalNow();
    // The state is settled in steps, each overriding the one before: playable, then cleared if the
    // stored time is of today, then locked.
    CurrentState = State::PLAYABLE;
    if (app) {
        // This also writes: a time that no longer counts is replaced by an empty string, so later
        // updates skip the parsing.
        const std::string stored = app->GetPrefs().GetString(StoredKey(itemIndex), "");
        if (!stored.empty()) {
            // An unreadable time counts as an old one.
            if (IsClearedOn(DateTimeText::Parse(stored), now))
                CurrentState = State::CLEARED;
            else
                app->GetPrefs().SetString(StoredKey(itemIndex), "");
        }
    }
    const PlayFacts* play = PlayFacts::Current();
    // Decided last, so it wins over a clear of today: with needStar 10 and 9 completed levels the
    // row is locked either way. Without play facts it is locked too.
    if (!play || play->CompletedLevelCount() < needStar) CurrentState = State::LOCKED;

    const std::string n = std::to_string(itemIndex);
    engine::Text* t = title.Get();
    engine::Text* d = desc.Get();
    engine::Text* s = state.Get();
    if (t) t->SetText(GameText::Text("MISSION_TITLE_" + n, "Mission " + n));
    if (d) d->SetText(GameText::Text("MISSION_DESC_" + n, ""));
    engine::Color bg = colorLocked;
    switch (CurrentState) {
        case State::LOCKED:
            // Why, on the row itself: the stars are the completed levels of the top bar.
            if (s)
                s->SetText(Quest::FormatText(GameText::Text(NEEDS_STARS, "needs {0} stars"),
                                             {std::to_string(needStar)}));
            break;
        case State::PLAYABLE:
            bg = colorPlayable;
            if (s) s->SetText("0/1");
            break;
        case State::CLEARED:
            bg = colorCleared;
            if (s) s->SetText("1/1");
            break;
    }
    if (auto* b = background.Get()) b->SetColor(bg);
    // Playable and cleared rows have a strong background colour and need light text; the pale
    // locked row needs dark text.
    const bool light = CurrentState != State::LOCKED;
    if (t) UiBuild::SetLabelColor(*t, light ? UiBuild::TEXT_LIGHT : UiBuild::TEXT_DARK);
    if (d) UiBuild::SetLabelColor(*d, light ? UiBuild::TEXT_LIGHT : UiBuild::SECONDARY);
    if (s) UiBuild::SetLabelColor(*s, light ? UiBuild::TEXT_LIGHT : UiBuild::TEXT_DARK);
    if (auto* i = lockedIcon.Get()) i->SetActive(CurrentState == State::LOCKED);
    if (auto* i = rewardIcon.Get()) i->SetActive(CurrentState == State::PLAYABLE);
    if (auto* i = clearedIcon.Get()) i->SetActive(CurrentState == State::CLEARED);
}

void DailyMissionListItem::ShowInfo(const std::string& titleKey, const std::string& titleFallback,
                                    const std::string& descKey, const std::string& descFallback, int value) {
    // The value takes the place of {0}, so a needStar of 10 gives "Complete 10 levels to unlock
    // this mission." from the fallback text.
    const std::string message =
        Quest::FormatText(GameText::Text(descKey, descFallback), {std::to_string(value)});
    Plover::PopupManager::Instance().OpenCommonPopup(PopupType::PopupCommonInfo,
                                                     GameText::Text(titleKey, titleFallback), message);
}

void DailyMissionListItem::OnClickItem() {
    // The row's button plays the click.
    switch (CurrentState) {
        case State::CLEARED:
            ShowInfo("MISSION_POPUP_CLEARED_TITLE", "Mission Cleared", "MISSION_POPUP_CLEARED_DESC",
                     "Come back tomorrow for a new puzzle!", needStar);
            return;
        case State::LOCKED:
            ShowInfo("MISSION_POPUP_LOCKED_TITLE", "Mission Locked", "MISSION_POPUP_LOCKED_DESC",
                     "Complete {0} levels to unlock this mission.", needStar);
            return;
        case State::PLAYABLE:
            break;
    }
    LevelFacts* levels = LevelFacts::Current();
    // Missions count from 1 and the size table from 0, so mission 1 reads entry 0. The range test
    // keeps the index inside the table.
    if (!levels || itemIndex < 1 || itemIndex > MISSION_COUNT) return;
    const auto& range = sizeMinMax[itemIndex - 1];
    const std::vector<LevelData*> candidates = Candidates(*levels, range[0], range[1]);
    // Read from the same clock that stamps a clear, so the puzzle and the cleared mark follow the
    // same time.
    const int day = engine::CivilTime::From(LocalNow()).dayOfYear;
    const auto pick = PickCandidate(candidates.size(), day);
    if (!pick) {
        // No level of this size is installed: say so instead of starting nothing.
        std::fprintf(stderr, "tessara: no level with %d to %d pieces for daily mission %d\n", range[0], range[1],
                     itemIndex);
        ShowInfo(NO_LEVEL_TITLE, "No Puzzle Today", NO_LEVEL_DESC,
                 "There is no puzzle of this size yet. Please try another mission.", needStar);
        return;
    }
    // Closing the popup may destroy this row, and the callback runs much later, so it takes a copy
    // of the number and calls a static method instead of holding the row.
    const int index = itemIndex;
    Plover::PopupManager::Instance().Close();
    levels->PlayLevel(*candidates[*pick], [index] { OnMissionCleared(index); });
}

void DailyMissionListItem::OnMissionCleared(int itemIndex) {
    // The moment of clearing counts, not that of starting: a puzzle begun before midnight and
    // finished after it clears the mission of the new day. Without an app no time is stored, but
    // the count and the event below still follow.
    if (engine::App* app = engine::App::CurrentOrNull())
        app->GetPrefs().SetString(StoredKey(itemIndex), DateTimeText::Format(LocalNow()));
    // Counted before the event goes out, so that a listener reading the count finds this clear
    // included.
    PlayerDataManager::Instance().AddDailyPuzzleClearCount();
    GameEventManager::Send(GameEvents::QuestCondition(QuestCondition::DailyPuzzleCompleteCount));
}
