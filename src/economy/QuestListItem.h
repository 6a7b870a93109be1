#pragma once

#include "economy/StatusRow.h"

class Quest;
namespace engine {
class Node;
}  // namespace engine

// One row of the quest popup: title, description, progress (or "GET!") and the state icons.
// A completed row claims its reward when pressed.
class QuestListItem : public StatusRow {
public:
    enum class State { IN_PROGRESS = 0, COMPLETED = 1, REWARDED = 2 };

    static constexpr float WIDTH = 600;
    static constexpr float HEIGHT = 132;

    State CurrentState = State::IN_PROGRESS;
    int questIndex = 0;
    engine::Weak<engine::Node> container;
    // The quest lives in QuestManager; the row only points at it while it is bound.
    Quest* bindedQuest = nullptr;

    // A row template for the row pool.
    static engine::Node& Build(engine::Node& parent);

    void SetData(Quest& quest);
    void UpdateItem();
    void OnClick();
};
