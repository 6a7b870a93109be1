/*
 * Offers one free gift box per calendar day and further boxes for watched adverts. OnShow reads
 * the stored claim and either leaves the boxes open to a click or shows the countdown and, while
 * adverts remain, the advert button. A click runs OpenBox, which animates the box, draws a gift,
 * stores the claim and hands the gift to the collect popup; when that closes, the advert button
 * appears. The last index, last time and advert count in the preferences carry this state from one
 * opening to the next.
 */
#include "economy/PopupDailyReward.h"
#include "server/GameText.h"
#include "server/ServerTime.h"

#include "analytics/FBAppEvent.h"

#include <cstdio>

#include "board/EffectManager.h"
#include "board/GamePopups.h"
#include "economy/DateTimeText.h"
#include "economy/PopupItemCollect.h"
#include "economy/RewardedAdvert.h"
#include "engine/App.h"
#include "engine/CivilTime.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "shell/PopupManager.h"
#include "shell/PopupUtils.h"
#include "shell/UiBuild.h"

namespace {

// A box already opened today (or taken with an advert) shows dimmed.
constexpr engine::Color BOX_LIT = engine::Color::FromHex(0xffffff);
// A box already opened fades out rather than darkening into a block behind its opened picture.
constexpr engine::Color BOX_DIM{1.0f, 1.0f, 1.0f, 0.28f};

engine::Prefs& Prefs() {
    return engine::App::Current().GetPrefs();
}
// The server's time once it answered in this run, else the device's.
PopupDailyReward::TimePoint LocalNow() {
    return ServerTime::LocalNow();
}

}  // namespace

void PopupDailyReward::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupDailyReward,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

// Only lays out the nodes: the description and the countdown start empty, and OnShow fills them
// from the stored claim.
engine::Node& PopupDailyReward::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupDailyReward");
    PopupDailyReward& popup = root.AddComponent<PopupDailyReward>();
    engine::Node& card = UiBuild::Panel(root, {660, 820}, {0, 0});
    card.SetName("Card");
    engine::Node& banner = UiBuild::Banner(card, {600, 112}, {0, 390}, UiBuild::ACCENT);
    UiBuild::Label(banner, "Daily Gift", 46, {420, 70}, {0, 8}, UiBuild::TEXT_DARK, true);
    UiBuild::Label(card, "Pick a box for today's gift!", 30, {580, 48}, {0, 280}, UiBuild::TEXT_DARK, true);

    engine::Weak<PopupDailyReward> weak(&popup);
    for (int i = 0; i < BOX_COUNT; ++i) {
        // Boxes stand 200 apart around the middle one: index 0 at -200, index 1 at 0 and index 2
        // at 200.
        engine::Node& box = UiBuild::Place(card.CreateChild("Box" + std::to_string(i)), {170, 170},
                                           {(static_cast<float>(i) - 1.0f) * 200.0f, 110});
        auto& picture = box.AddComponent<engine::Image>();
        picture.SetSprite("box");
        picture.SetPreserveAspect(true);
        picture.SetColor(BOX_LIT);
        engine::Node& lid = UiBuild::Place(box.CreateChild("Lid"), {180, 80}, {0, 60});
        auto& lidImage = lid.AddComponent<engine::Image>();
        lidImage.SetSprite("box_lid");
        lidImage.SetPreserveAspect(true);
        // The lid overlaps the box, so it must let clicks through to the box's own button.
        lidImage.SetRaycastTarget(false);
        UiBuild::MakeButton(box, [weak, i] {
            if (PopupDailyReward* p = weak.Get()) p->OnClickUI(i);
        });
        popup.boxRect.push_back({&box, &picture, &lid});
    }
    popup.descText = &UiBuild::Label(card, "", 28, {560, 84}, {0, -60}, UiBuild::SECONDARY);
    popup.remainedTimeText = &UiBuild::Label(card, "", 44, {400, 60}, {0, -130}, UiBuild::TEXT_DARK, true);

    engine::Button& ad = UiBuild::ButtonWithLabel(card, "Watch for one more", {420, 100}, {0, -250},
                                                  UiBuild::PRIMARY, [weak] {
                                                      if (PopupDailyReward* p = weak.Get())
                                                          p->OnAdRewardButtonClicked();
                                                  });
    ad.GetNode().SetName("ButtonRewardAd");
    UiBuild::Icon(ad.GetNode(), "icon_video", {48, 48}, {-170, 0});
    popup.rewardAdButton = &ad.GetNode();

    UiBuild::IconButton(card, "icon_close", {84, 84}, {292, 390}, UiBuild::DANGER,
                        [weak] {
                            if (PopupDailyReward* p = weak.Get()) p->OnEventClose();
                        })
        .GetNode()
        .SetName("ButtonClose");
    return root;
}

// Answers whether a claim stands for today and, on the way, clears one that is out of date. A
// claim made at 23:50 and checked at 00:10 falls on another day, so index, time and advert count
// are all reset and the answer is false. An index of -1 means no claim and returns before anything
// is written. Without a running app the answer is false as well.
bool PopupDailyReward::ClaimedToday() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return false;
    engine::Prefs& prefs = app->GetPrefs();
    if (prefs.GetInt(KEY_LAST_INDEX, -1) == -1) return false;
    const std::string stored = prefs.GetString(KEY_LAST_TIME, "");
    const auto time = DateTimeText::Parse(stored);
    if (!time) {
        // An index without its time cannot say which day it belongs to: today's box stays open.
        std::fprintf(stderr, "tessara: daily reward: Can't find data\n");
    } else if (!PopupUtils::IsDifferentDay(*time, ServerTime::LocalNow())) {
        return true;
    }
    // A new day: yesterday's advert boxes belong to yesterday's claim.
    prefs.SetInt(KEY_LAST_INDEX, -1);
    prefs.SetString(KEY_LAST_TIME, "");
    prefs.SetInt(KEY_AD_WATCH_COUNT, 0);
    return false;
}

void PopupDailyReward::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    // The first value of the data, if it is a bool, tells whether the popup opened by itself;
    // empty data or another type counts as opened by a click. It only affects the report sent by
    // OpenBox.
    isAuto = !inData.empty() && inData[0].Is<bool>() && inData[0].Get<bool>();
    // Hidden at first on every opening; ShowAdButton turns it on once there is a claim and adverts
    // are left.
    if (auto* b = rewardAdButton.Get()) b->SetActive(false);

    // Claims are per calendar day, the year included: a claim a year ago is not today's.
    const bool claimed = ClaimedToday();
    lastRewardedIndex = claimed ? Prefs().GetInt(KEY_LAST_INDEX, -1) : -1;
    if (claimed) lastRewardedTime = DateTimeText::Parse(Prefs().GetString(KEY_LAST_TIME, "")).value_or(LocalNow());

    if (CanRewarded()) {
        if (auto* t = remainedTimeText.Get()) t->SetText("");
        if (auto* t = descText.Get()) t->SetText("One free gift every day, and up to two more for a video.");
        countdown = false;
    } else {
        DimBox(lastRewardedIndex);
        if (auto* t = descText.Get()) t->SetText(GameText::Text("DESC_REMAIN_TIME", "Next gift in"));
        countdown = true;
        // Fills in the remaining time at once instead of leaving the text empty until the next
        // tick.
        FixedUpdate();
        if (IsRewardAdButtonValidate()) adButtonRoutine = StartRoutine(ShowAdButton(0));
    }
    // Runs after the claimed box is dimmed, so the advert count falls on other boxes. With box 1
    // claimed and one advert watched, box 1 is dimmed above, box 0 here, and box 2 stays lit.
    DimFirstLit(Prefs().GetInt(KEY_AD_WATCH_COUNT, 0));
}

// The picture's colour is the only record of a taken box, so DimBox and this test must use the
// same constant. An index out of range or a picture that is gone reads as not dimmed.
bool PopupDailyReward::BoxDimmed(int boxIndex) const {
    if (boxIndex < 0 || boxIndex >= static_cast<int>(boxRect.size())) return false;
    const engine::Image* picture = boxRect[static_cast<std::size_t>(boxIndex)].picture.Get();
    return picture && picture->GetColor() == BOX_DIM;
}

// An index of -1, which stands for no claim, is ignored like any other index out of range.
void PopupDailyReward::DimBox(int boxIndex) {
    if (boxIndex < 0 || boxIndex >= static_cast<int>(boxRect.size())) return;
    Box& box = boxRect[static_cast<std::size_t>(boxIndex)];
    // Tweens still running on the box and its lid are ended first, so that none goes on changing
    // them once the box is dimmed.
    if (auto* n = box.node.Get()) engine::KillTweens(*n, true);
    if (auto* lid = box.lid.Get()) {
        engine::KillTweens(*lid, true);
        lid->SetActive(false);
    }
    if (auto* p = box.picture.Get()) p->SetColor(BOX_DIM);
}

// Walks from the first box and passes over dimmed ones without using up the count. With box 0
// dimmed, a count of 2 dims boxes 1 and 2. It stops quietly when the boxes run out.
void PopupDailyReward::DimFirstLit(int count) {
    for (int i = 0; i < static_cast<int>(boxRect.size()) && count > 0; ++i) {
        if (BoxDimmed(i)) continue;
        DimBox(i);
        --count;
    }
}

// Adverts come on top of the free gift, so a claim is needed as well as adverts left. The advert
// count is read afresh because OnAdRewarded changes it in the preferences, not in a member.
bool PopupDailyReward::IsRewardAdButtonValidate() const {
    return Prefs().GetInt(KEY_AD_WATCH_COUNT, 0) < MAX_AD_BOXES && lastRewardedIndex != -1;
}

// Adds up the rows' shares until the sum passes the roll. With shares of 50, 30 and 20, rolls 0 to
// 49 give the first row, 50 to 79 the second and 80 to 99 the third. An empty table gives one
// hint.
PopupDailyReward::ItemProb PopupDailyReward::PickByRoll(const std::vector<ItemProb>& table, int r) {
    int sum = 0;
    for (const ItemProb& row : table) {
        sum += row.prob;
        if (r < sum) return row;
    }
    // A table that does not reach 100 gives its last row for the rest.
    return table.empty() ? ItemProb{ItemType::Hint, 1, 100} : table.back();
}

// Until a first gift is on record, the draw is skipped and the fixed coin gift comes out. Nothing
// is written here; OpenBox records that gift.
PopupDailyReward::ItemProb PopupDailyReward::GetRandomItem() const {
    if (Prefs().GetString(KEY_FIRST_GIFT, "").empty()) return {ItemType::Coin, FIRST_GIFT_COINS, 100};
    return PickByRoll(probs, engine::App::Current().GetRandom().Range(0, 100));
}

// Goes back to the start of the given day and adds 24 hours. At 21:30:15 this leaves 8985 seconds,
// shown as 02:29:45; exactly at midnight it shows 24:00:00, because the day just begun counts in
// full.
std::string PopupDailyReward::TimeToMidnight(TimePoint localNow) {
    engine::CivilTime c = engine::CivilTime::From(localNow);
    c.hour = c.minute = c.second = c.millisecond = 0;
    const TimePoint midnight = c.ToTimePoint() + std::chrono::hours(24);
    long long left = std::chrono::duration_cast<std::chrono::seconds>(midnight - localNow).count();
    if (left < 0) left = 0;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", left / 3600, (left / 60) % 60, left % 60);
    return std::string(text).substr(0, 8);
}

void PopupDailyReward::FixedUpdate() {
    if (!countdown) return;
    if (auto* t = remainedTimeText.Get()) t->SetText(TimeToMidnight(LocalNow()));
}

void PopupDailyReward::OnClickUI(int boxIndex) {
    // The box's button plays the click.
    if (pressed || !CanRewarded() || boxIndex < 0 || boxIndex >= static_cast<int>(boxRect.size())) return;
    // Blocks a second click and also OnEventClose while the box opens, because the claim is stored
    // only after the animation.
    pressed = true;
    openRoutine = StartRoutine(OpenBox(boxIndex));
}

// Relies on OnClickUI having checked the index and set pressed.
engine::Routine PopupDailyReward::OpenBox(int boxIndex) {
    Box& box = boxRect[static_cast<std::size_t>(boxIndex)];
    if (auto* n = box.node.Get()) {
        engine::TweenScale(*n, 1.15f, 0.3f).SetEase(engine::Ease::OutBack);
    }
    if (auto* lid = box.lid.Get()) {
        // The lid waits until the box has finished swelling at 0.3 seconds, starts at 0.35 and is
        // up at 0.85.
        engine::TweenAnchoredY(*lid, 160, 0.5f).SetEase(engine::Ease::InBack).SetDelay(0.35f);
    }
    co_await engine::Seconds(OPEN_SECONDS);
    // No further wait follows in this routine, so neither a click nor a close can come between
    // this line and the stored claim.
    pressed = false;
    if (EffectManager* effects = EffectManager::Instance())
        if (engine::Node* fx = effects->CreateEffect("EffOpenBox"))
            if (auto* n = boxRect[static_cast<std::size_t>(boxIndex)].node.Get()) fx->SetPosition(n->Position());
    // Drawn before the first-gift key is written below, since GetRandomItem decides by that key.
    const ItemProb gift = GetRandomItem();
    const TimePoint now = LocalNow();
    // The key is written only while it is empty, so a later draw of the same number of coins from
    // the table keeps the date of the first gift.
    if (gift.type == ItemType::Coin && gift.count == FIRST_GIFT_COINS &&
        Prefs().GetString(KEY_FIRST_GIFT, "").empty())
        Prefs().SetString(KEY_FIRST_GIFT, DateTimeText::Format(now));
    // The claim is stored before the reward shows, so a stop in between cannot give it twice.
    lastRewardedIndex = boxIndex;
    lastRewardedTime = now;
    Prefs().SetInt(KEY_LAST_INDEX, boxIndex);
    Prefs().SetString(KEY_LAST_TIME, DateTimeText::Format(now));
    Prefs().SetInt(KEY_AD_WATCH_COUNT, 0);
    // The opening tween grew the box to 1.15, so its normal size is put back.
    if (auto* n = boxRect[static_cast<std::size_t>(boxIndex)].node.Get()) n->SetLocalScale(1.0f);
    DimBox(boxIndex);
    if (auto* t = descText.Get()) t->SetText(GameText::Text("DESC_REMAIN_TIME", "Next gift in"));
    countdown = true;
    FixedUpdate();

    FBAppEvent::SendRewardBoxOpen(gift.type, gift.count, 1, "Free", isAuto ? "Auto" : "Click");
    // The path travels through shared state rather than in the popup's data, so it has to be set
    // before Show.
    PopupItemCollect::GetPath() = ITEM_GET_PATH::DailyReward;
    // The callback runs when the collect popup closes, and this popup may be gone by then, so it
    // holds a weak link only.
    engine::Weak<PopupDailyReward> self(this);
    Plover::PopupManager::Instance().Show(GamePopup::PopupItemCollect, {static_cast<int>(gift.type), gift.count},
                                          [self](bool, const EventData&) {
                                              PopupDailyReward* p = self.Get();
                                              if (!p || !p->IsRewardAdButtonValidate()) return;
                                              p->adButtonRoutine = p->StartRoutine(p->ShowAdButton(0.3f));
                                          });
}

engine::Routine PopupDailyReward::ShowAdButton(float delay) {
    if (delay > 0) co_await engine::Seconds(delay);
    // Fetched after the wait, because the button may have gone in the meantime.
    engine::Node* button = rewardAdButton.Get();
    if (!button) co_return;
    button->SetActive(true);
    // Starts from nothing so that the tween below can grow it to full size.
    button->SetLocalScale(0.0f);
    engine::TweenScale(*button, 1.0f, 0.2f).SetEase(engine::Ease::OutBack);
}

void PopupDailyReward::OnAdRewardButtonClicked() {
    if (!IsRewardAdButtonValidate()) return;
    engine::Weak<PopupDailyReward> self(this);
    // The table is copied because the advert can outlast this popup and its probs member.
    const std::vector<ItemProb> table = probs;
    RewardedAdvert::Show([self, table](bool earned) {
        // A watched advert pays even when the popup was closed meanwhile.
        if (earned) OnAdRewarded(self, table);
    });
}

// Works from the preferences, the copied table and a weak link alone, so the gift is paid whether
// or not the popup still exists.
void PopupDailyReward::OnAdRewarded(engine::Weak<PopupDailyReward> self, const std::vector<ItemProb>& table) {
    const int watched = Prefs().GetInt(KEY_AD_WATCH_COUNT, 0);
    // Checked again here because the count may have reached the limit since the button was
    // clicked.
    if (watched >= MAX_AD_BOXES) return;
    // Counted before the collect popup opens, so the callback below already sees the new number
    // when it asks whether adverts are left.
    Prefs().SetInt(KEY_AD_WATCH_COUNT, watched + 1);
    const ItemProb gift = Prefs().GetString(KEY_FIRST_GIFT, "").empty()
                              ? ItemProb{ItemType::Coin, FIRST_GIFT_COINS, 100}
                              : PickByRoll(table, engine::App::Current().GetRandom().Range(0, 100));
    PopupItemCollect::GetPath() = ITEM_GET_PATH::DailyReward;
    Plover::PopupManager::Instance().Show(GamePopup::PopupItemCollect, {static_cast<int>(gift.type), gift.count},
                                          [self](bool, const EventData&) {
                                              PopupDailyReward* p = self.Get();
                                              // While adverts remain the button stays for the next
                                              // one; after the last one it is hidden and all
                                              // popups close.
                                              if (!p || p->IsRewardAdButtonValidate()) return;
                                              if (auto* b = p->rewardAdButton.Get()) b->SetActive(false);
                                              Plover::PopupManager::Instance().CloseAllPopup();
                                          });
    // One more box is taken: the boxes still lit lose one.
    if (PopupDailyReward* p = self.Get()) p->DimFirstLit(1);
}

void PopupDailyReward::OnEventClose() {
    // Refused while a box is opening, so the player cannot leave between the click and the stored
    // claim.
    if (pressed) return;
    // Taken out of the member before closing, so it cannot run twice.
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
    if (EffectManager* effects = EffectManager::Instance()) effects->ClearEffect("EffOpenBox");
}

// Clears the effect also when the popup is switched off without passing through OnEventClose.
void PopupDailyReward::OnDisable() {
    if (EffectManager* effects = EffectManager::Instance()) effects->ClearEffect("EffOpenBox");
}
