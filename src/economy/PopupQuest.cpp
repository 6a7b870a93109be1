/*
 * Builds the quest list popup and keeps its rows in step with QuestManager. Showing the popup and
 * the quest completion event both lead to UpdateAll, which hands the old rows back to the pool and
 * lays out new ones in the order ListOrder gives. Build has to run first, since it sets the pool
 * and the content node that UpdateAll needs. The event handler is added on the first show and
 * removed in OnDestroy.
 */
#include "economy/PopupQuest.h"

#include "board/GameEvents.h"
#include "board/GamePopups.h"
#include "economy/QuestListItem.h"
#include "economy/QuestManager.h"
#include "engine/Node.h"
#include "engine/ScrollView.h"
#include "engine/Text.h"
#include "shell/GameEventManager.h"
#include "shell/PopupManager.h"
#include "shell/UiBuild.h"

void PopupQuest::Register(Plover::PopupManager& manager) {
    manager.m_PopupList.AddPopup(GamePopup::PopupQuest,
                                 [](engine::Node& parent) -> engine::Node& { return Build(parent); });
}

engine::Node& PopupQuest::Build(engine::Node& parent) {
    engine::Node& root = UiBuild::FullScreen(parent, "PopupQuest");
    PopupQuest& popup = root.AddComponent<PopupQuest>();
    engine::Node& card = UiBuild::Panel(root, {660, 1040}, {0, 0});
    card.SetName("Card");
    engine::Node& banner = UiBuild::Banner(card, {600, 112}, {0, 500}, UiBuild::PRIMARY);
    UiBuild::Label(banner, "Quests", 46, {420, 70}, {0, 8}, UiBuild::TEXT_LIGHT, true);

    engine::Node& view = UiBuild::Place(card.CreateChild("ScrollView"), {QuestListItem::WIDTH + 20, 880}, {0, -30});
    auto& scroll = view.AddComponent<engine::ScrollView>();
    popup.scrollRect = &scroll;
    popup.contents = &scroll.Content();

    engine::Node& pools = ObjectPool::CreatePoolContainer(root, "QuestPool");
    popup.pool = std::make_unique<ObjectPool>(&QuestListItem::Build, 0, pools);

    // The button holds a weak handle, so a click that arrives after the popup is gone does
    // nothing.
    engine::Weak<PopupQuest> weak(&popup);
    UiBuild::IconButton(card, "icon_close", {84, 84}, {292, 500}, UiBuild::DANGER,
                        [weak] {
                            if (PopupQuest* p = weak.Get()) p->OnEventClose();
                        })
        .GetNode()
        .SetName("ButtonClose");
    return root;
}

std::vector<std::size_t> PopupQuest::ListOrder() {
    const auto& quests = QuestManager::Instance().quests();
    std::vector<std::size_t> order;
    // The three tests exclude each other and cover every flag combination, so each quest is listed
    // exactly once. With quest 0 open, 1 rewarded and 2 claimable, the result is 2, 0, 1.
    auto group = [&](auto pick) {
        for (std::size_t i = 0; i < quests.size(); ++i)
            if (pick(quests[i])) order.push_back(i);
    };
    group([](const Quest& q) { return q.completed && !q.rewarded; });
    group([](const Quest& q) { return !q.completed && !q.rewarded; });
    group([](const Quest& q) { return q.rewarded; });
    return order;
}

void PopupQuest::OnShow(const EventData& inData, PopupClosed onClose) {
    Popup::OnShow(inData, std::move(onClose));
    // The popup can be shown more than once; the flag keeps a later show from adding a second
    // handler.
    if (!listening) {
        listening = true;
        GameEventManager::Listen(GameEvents::QuestCondition(QuestCondition::QuestCompleteCount), EventHandler::Bind(this, &PopupQuest::OnComplete));
    }
    UpdateAll();
    if (scrollRoutine.IsRunning()) StopRoutine(scrollRoutine);
    scrollRoutine = StartRoutine(ScrollToTop());
}

// A claimed quest moves to another group, so the whole list is laid out again, not just one row.
void PopupQuest::OnComplete(const std::string& /*eventId*/, const EventData& /*data*/) {
    UpdateAll();
}

void PopupQuest::UpdateAll() {
    engine::Node* content = contents.Get();
    if (!content || !pool) return;
    for (auto& row : questListItems)
        if (QuestListItem* item = row.Get()) {
            // Cleared before pooling so that an idle row keeps no pointer to a quest.
            item->bindedQuest = nullptr;
            pool->ReturnObjectToPool(item->GetNode());
        }
    questListItems.clear();
    auto& quests = QuestManager::Instance().quests();
    // Rows sit at -72, -216, -360 and so on. After three rows y is -504, which makes the content
    // 504 - 72 + 8 = 440 high; with no quests it is 8.
    float y = -ROW_SPACING / 2;
    for (std::size_t index : ListOrder()) {
        engine::Node& row = pool->GetObject(*content);
        row.SetLocalScale(1.0f);
        // The content grows downward from the viewport's top-left corner.
        row.SetAnchor({0.0f, 1.0f});
        row.SetAnchoredPosition({QuestListItem::WIDTH / 2 + 10, y});
        y -= ROW_SPACING;
        auto* item = row.GetComponent<QuestListItem>();
        if (!item) continue;
        // This is the index in QuestManager's list, not the row's place on screen.
        item->questIndex = static_cast<int>(index);
        item->SetData(quests[index]);
        item->UpdateItem();
        questListItems.emplace_back(item);
    }
    content->SetSizeDelta({QuestListItem::WIDTH + 20, -y - ROW_SPACING / 2 + 8});
}

engine::Routine PopupQuest::ScrollToTop() {
    if (auto* s = scrollRect.Get()) s->StopMovement();
    co_await engine::NextFixedStep();
    // The weak handle is looked up after the wait, as the content may have gone meanwhile. Only y
    // is reset.
    if (auto* c = contents.Get()) c->SetAnchoredPosition({c->AnchoredPosition().x, 0});
}

void PopupQuest::OnEventClose() {
    PopupClosed callback = onCloseCallback;
    onCloseCallback = {};
    Plover::PopupManager::Instance().Close();
    if (callback) callback(false, {});
}

void PopupQuest::OnDestroy() {
    // A popup that was never shown has no handler to remove. Otherwise the event, object and
    // method must match those used in OnShow.
    if (!listening) return;
    if (GameEventManager* bus = GameEventManager::Instance())
        bus->UnRegisterEventHandler(GameEvents::QuestCondition(QuestCondition::QuestCompleteCount), EventHandler::Bind(this, &PopupQuest::OnComplete));
}
