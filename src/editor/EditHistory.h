#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>

// The level editor's undo and redo steps. Each level (pack id and level index) keeps its own, so
// switching to another level and back loses none; the level Delete removed last is kept until the
// next edit, for Undo to put back.
class EditHistory {
public:
    // A level's working texts before a step.
    struct Snapshot {
        std::string packId;
        int levelIndex = 0;
        bool obstacle = false;
        std::string text;          // the model's working text before the step (Temp or Data)
        std::string obstacleText;  // the obstacle layout's, for resizes that reset it
    };
    struct Steps {
        std::deque<Snapshot> undo, redo;
    };
    struct DeletedLevel {
        std::string packId;
        int index = 0;
        std::string data, obstacleData;
    };
    // Steps kept back for each level.
    static constexpr std::size_t LIMIT = 200;

    [[nodiscard]] Steps& Of(const std::string& packId, int levelIndex) { return steps[{packId, levelIndex}]; }
    [[nodiscard]] std::size_t UndoDepth(const std::string& packId, int levelIndex) const {
        auto it = steps.find({packId, levelIndex});
        return it == steps.end() ? 0 : it->second.undo.size();
    }
    // A new step: its redo steps and the deleted level are gone.
    void Push(Snapshot s) {
        deleted.reset();
        Steps& level = Of(s.packId, s.levelIndex);
        level.undo.push_back(std::move(s));
        while (level.undo.size() > LIMIT) level.undo.pop_front();
        level.redo.clear();
    }
    // Onto the opposite list of a step being undone or redone.
    static void Keep(std::deque<Snapshot>& list, Snapshot s) {
        list.push_back(std::move(s));
        if (list.size() > LIMIT) list.pop_front();
    }
    // The pack's levels moved (a level was deleted or put back): their steps no longer fit.
    void ForgetPack(const std::string& packId) {
        std::erase_if(steps, [&](const auto& entry) { return entry.first.first == packId; });
    }

    std::optional<DeletedLevel> deleted;

private:
    std::map<std::pair<std::string, int>, Steps> steps;
};
