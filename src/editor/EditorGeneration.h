#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "generator/AutoGenerationWorker.h"

// The editor's generator runs: one at a time on the worker's own thread, looked at once a frame.
// A run stopped before it ends is forgotten rather than waited for, and dropped once its thread
// has wound down. The editor applies a finished run's grid; a follow-up (the save and upload of
// Shift+Space) can wait for that.
//
//   generation.Start({x, y, cells, pieces, min, max, false});
//   if (auto done = generation.TakeFinished()) ...;  // once a frame
class EditorGeneration {
public:
    using CellTypes = AutoGenerationWorker::CellTypes;
    struct Request {
        int xCells = 0;
        int yCells = 0;
        CellTypes cells;
        int pieces = 3;
        int minShapeSize = 1;
        int maxShapeSize = 99;
        bool junk = false;  // obstacle pieces rather than the level's own
    };
    using MakeWorker =
        std::function<std::shared_ptr<AutoGenerationWorker>(int, int, CellTypes, int, int, int)>;

    // Makes the generator for a run (x cells, y cells, cell types, pieces, min size, max size);
    // an AutoGenerationWorker when not set.
    MakeWorker makeWorker;
    // Runs once the next run's grid is applied; a run that fails or is stopped drops it.
    std::function<void()> onFinished;

    EditorGeneration() = default;
    EditorGeneration(const EditorGeneration&) = delete;
    EditorGeneration& operator=(const EditorGeneration&) = delete;
    ~EditorGeneration();

    // Starts a run, stopping the one that still runs; false when no generator was made.
    bool Start(Request request);
    // Stops the running run, if there is one; answers whether there was.
    bool Stop();
    // The run under way, if any.
    [[nodiscard]] AutoGenerationWorker* Running() const { return worker.get(); }
    // Once a frame: drops forgotten runs that have wound down, and hands over the run that has
    // ended (its grid or its error), if it has.
    [[nodiscard]] std::shared_ptr<AutoGenerationWorker> TakeFinished();
    // The follow-up, taken out (empty when there is none).
    [[nodiscard]] std::function<void()> TakeFollowUp();

    // A finished grid as level text; piece codes above keepBelowOrEqual become empty cells.
    [[nodiscard]] static std::string JoinGrid(const CellTypes& grid, int keepBelowOrEqual);
    // What the console adds when the generator had to widen the piece sizes asked for (nothing
    // when it kept them).
    [[nodiscard]] static std::string RelaxedSizesNote(const AutoGenerationWorker& run, int askedMin,
                                                      int askedMax);

private:
    std::shared_ptr<AutoGenerationWorker> worker;
    std::vector<std::shared_ptr<AutoGenerationWorker>> forgotten;
};
