#pragma once

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/UploadAnswer.h"
#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "tables/GameSpec.h"

class LevelCreator;
namespace engine {
class Image;
class Node;
class ScrollView;
class Text;
}  // namespace engine

// The editor's upload of a pack (or of one level of it) to the server in use, one level at a time:
// the server's table is read first (so that the levels it holds go as updates), then each level is
// sent once the one before has been answered. A refusal for too many uploads waits as long as the
// server says and sends the level again; any other refusal is counted with its reason. A progress
// bar shows under the grid while it runs; the result panel counts what was sent, accepted and
// refused and lists each refused level.
class EditorPackUpload : public engine::Behaviour {
public:
    struct What {
        std::string packId;
        std::optional<int> levelIndex;  // one level only
        int lidLimit = INT_MAX;         // levels numbered above this stay behind
    };
    // A level the server keeps refusing for too many uploads is given up after this long.
    static constexpr double MAX_WAIT_PER_LEVEL_SECONDS = 600.0;

    engine::Weak<LevelCreator> editor;
    engine::Weak<engine::Node> progressBar, resultPanel;
    engine::Weak<engine::Image> progressFill;
    engine::Weak<engine::Text> resultText;       // the counts
    engine::Weak<engine::ScrollView> refusedList;  // one row a refused level
    // Called once an upload has ended, with its result.
    std::function<void(const PackUploadResult&)> onFinished;

    static EditorPackUpload& Build(engine::Node& parent, LevelCreator& editor);

    // Starts an upload; false (and nothing sent) while another one runs.
    bool Begin(What what);
    // The same as a routine, for sequences that go on after it (publishing to the live server).
    [[nodiscard]] engine::Routine Run(What what);
    [[nodiscard]] bool Running() const { return running; }
    [[nodiscard]] const PackUploadResult& Result() const { return result; }
    void CloseResult();

private:
    [[nodiscard]] std::vector<GameTableData> Rows(const What& what) const;
    [[nodiscard]] bool Dropped() const;
    engine::Routine LoadTable();
    engine::Routine SendLevel(const GameTableData& row);
    void RefuseRest(const std::vector<GameTableData>& rows, std::size_t from, const std::string& reason);
    void ShowProgress();
    void ListRefusals();
    void Finish();

    bool running = false;
    PackUploadResult result;
    // The answer to the request in flight, once it came.
    bool answered = false;
    std::optional<UploadAnswer> answer;
    engine::RoutineHandle routine;
};
