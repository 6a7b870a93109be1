/*
 * Draws one quest as a row and turns a press on a completed row into a claim. Build makes a bare
 * template; SetData only stores the pointer and UpdateItem does the drawing, so UpdateItem must
 * run after each binding or change of the quest. OnClick reads the flags from the quest itself,
 * not from the drawn state, and does not redraw the row.
 */
#include "economy/QuestListItem.h"

#include "analytics/FBAppEvent.h"

#include "board/GamePopups.h"
#include "economy/PopupItemCollect.h"
#include "economy/Quest.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "server/GameText.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

namespace {

// Row colours: each keeps its texts at 4.5:1 or better.
constexpr engine::Color ROW_IN_PROGRESS = engine::Color::FromHex(0xffffff);
constexpr engine::Color ROW_CLAIMABLE = UiBuild::SUCCESS;
constexpr engine::Color ROW_REWARDED = engine::Color::FromHex(0xf0f2f6);

}  // namespace

engine::Node& QuestListItem::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::Place(parent.CreateChild("QuestListItem"), {WIDTH, HEIGHT}, {0, 0});
    QuestListItem& item = root.AddComponent<QuestListItem>();
    // The inherited colour names stand for other states here: locked is in progress, playable is
    // ready to claim, cleared is rewarded. The icons do not follow that pairing: clearedIcon marks
    // a claimable row and rewardIcon a rewarded one.
    item.colorLocked = ROW_IN_PROGRESS;
    item.colorPlayable = ROW_CLAIMABLE;
    item.colorCleared = ROW_REWARDED;

    auto& bg = root.AddComponent<engine::Image>();
    bg.SetSprite("button");
    bg.SetColor(ROW_IN_PROGRESS);
    item.background = &bg;

    // A quest under way is open to play for, not locked: its mark is the quest board's own.
    item.lockedIcon = &UiBuild::Icon(root, "icon_quest", {56, 56}, {-250, 0}, UiBuild::SECONDARY).GetNode();
    // The three icons share one spot, and UpdateItem leaves one of them active.
    item.clearedIcon = &UiBuild::Icon(root, "icon_gift", {60, 60}, {-250, 0}, UiBuild::TEXT_LIGHT).GetNode();
    item.rewardIcon = &UiBuild::Icon(root, "icon_check", {56, 56}, {-250, 0}, UiBuild::SUCCESS).GetNode();

    item.title = &UiBuild::Label(root, "", 32, {380, 44}, {-20, 26}, UiBuild::TEXT_DARK, true);
    item.title->SetAlignment(engine::TextAlign::Left);
    item.desc = &UiBuild::Label(root, "", 24, {380, 56}, {-20, -24}, UiBuild::SECONDARY);
    item.desc->SetAlignment(engine::TextAlign::Left);

    engine::Node& box = UiBuild::Place(root.CreateChild("Container"), {120, 64}, {226, 0});
    item.container = &box;
    item.state = &UiBuild::Label(box, "", 30, {120, 60}, {0, 0}, UiBuild::TEXT_DARK, true);

    engine::Weak<QuestListItem> weak(&item);
    UiBuild::MakeButton(root, [weak] {
        if (QuestListItem* i = weak.Get()) i->OnClick();
    });
    return root;
}

void QuestListItem::SetData(Quest& quest) {
    bindedQuest = &quest;
}

void QuestListItem::UpdateItem() {
    Quest* quest = bindedQuest;
    if (!quest) return;
    engine::Color bg = colorLocked;
    engine::Text* t = title.Get();
    engine::Text* d = desc.Get();
    engine::Text* s = state.Get();
    if (t) t->SetText(quest->name);
    // Tested before completed, because a claimed quest has both flags on and would otherwise show
    // "GET!" again.
    if (quest->rewarded) {
        CurrentState = State::REWARDED;
        bg = colorCleared;
        if (d) d->SetText(GameText::Text("QUEST_DESC_REWARDED", "Reward claimed"));
        if (auto* c = container.Get()) c->SetActive(false);
    } else {
        if (quest->completed) {
            if (s) s->SetText("GET!");
            bg = colorPlayable;
            CurrentState = State::COMPLETED;
        } else {
            if (s) s->SetText(quest->GetProgress());
            CurrentState = State::IN_PROGRESS;
        }
        // The condition's number is part of the text key, so 3 looks up QUEST_DESC_TYPE_3;
        // renumbering the enum would pick other texts.
        const int number = static_cast<int>(quest->condition);
        const std::string format =
            GameText::CountText("QUEST_DESC_TYPE_" + std::to_string(number), quest->value, "{0}");
        if (d) d->SetText(Quest::FormatText(format, quest->GetArgs()));
        // The row may have shown a rewarded quest before, which hid this box, so it is switched on
        // again.
        if (auto* c = container.Get()) c->SetActive(true);
    }
    if (auto* b = background.Get()) b->SetColor(bg);
    // Texts follow the row colour so they stay readable on it.
    const bool dark = CurrentState == State::COMPLETED;
    if (t) UiBuild::SetLabelColor(*t, dark ? UiBuild::TEXT_LIGHT : UiBuild::TEXT_DARK);
    if (d) UiBuild::SetLabelColor(*d, dark ? UiBuild::TEXT_LIGHT : UiBuild::SECONDARY);
    if (s) UiBuild::SetLabelColor(*s, dark ? UiBuild::TEXT_LIGHT : UiBuild::TEXT_DARK);
    if (auto* n = lockedIcon.Get()) n->SetActive(CurrentState == State::IN_PROGRESS);
    if (auto* n = clearedIcon.Get()) n->SetActive(CurrentState == State::COMPLETED);
    if (auto* n = rewardIcon.Get()) n->SetActive(CurrentState == State::REWARDED);
}

void QuestListItem::OnClick() {
    // The row's button plays the click.
    Quest* quest = bindedQuest;
    // GetReward turns rewarded on before the popup is shown, so a second press ends here and
    // cannot claim twice.
    if (!quest || !quest->completed || quest->rewarded) return;
    quest->GetReward();
    FBAppEvent::SendQuestRewarded(quest->rewardType, quest->rewardAmount, quest->name);
    // Set before Show, so that the popup can already read it while opening.
    PopupItemCollect::GetPath() = ITEM_GET_PATH::QuestReward;
    // The data is the reward type as a number, then the amount; nothing waits for the popup to
    // close, so the callback is empty.
    Plover::PopupManager::Instance().Show(GamePopup::PopupItemCollect,
                                          {static_cast<int>(quest->rewardType), quest->rewardAmount}, {});
}
