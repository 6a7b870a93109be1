/*
 * Owns at most one current generator run, plus the stopped runs whose threads are still winding
 * down. Start replaces the current run, Stop moves it to the forgotten list, and TakeFinished,
 * polled by the owner, hands it over once its thread has ended. The follow-up is kept apart from
 * the run and taken separately, after the grid has been applied.
 */
#include "editor/EditorGeneration.h"

#include <climits>
#include <utility>

EditorGeneration::~EditorGeneration() {
    Stop();
}

bool EditorGeneration::Start(Request request) {
    Stop();
    auto run = makeWorker ? makeWorker(request.xCells, request.yCells, std::move(request.cells),
                                       request.pieces, request.minShapeSize, request.maxShapeSize)
                          : std::make_shared<AutoGenerationWorker>(
                                request.xCells, request.yCells, std::move(request.cells), request.pieces,
                                request.minShapeSize, request.maxShapeSize);
    if (!run) return false;
    // Set before StartWorker, so the thread sees it from its beginning.
    run->junk = request.junk;
    worker = run;
    run->StartWorker();
    return true;
}

bool EditorGeneration::Stop() {
    if (!worker) return false;
    // Forgotten, not waited for: the thread winds down on its own and is dropped once stopped.
    worker->Stop();
    // A run that has ended but was not yet taken lands here too, and its result is never handed
    // over.
    forgotten.push_back(std::move(worker));
    worker.reset();
    return true;
}

std::shared_ptr<AutoGenerationWorker> EditorGeneration::TakeFinished() {
    std::erase_if(forgotten, [](const auto& w) { return w->Stopped(); });
    if (!worker || !worker->Stopped()) return nullptr;
    auto done = std::move(worker);
    worker.reset();
    if (!done->error.empty()) onFinished = {};
    return done;
}

std::function<void()> EditorGeneration::TakeFollowUp() {
    auto then = std::move(onFinished);
    // A moved-from std::function may still hold something, so it is emptied explicitly.
    onFinished = {};
    return then;
}

// Rows follow each other without a separator of their own: {{0,4},{7,2}} with limit 4 gives
// "0,4,-1,2".
std::string EditorGeneration::JoinGrid(const CellTypes& grid, int keepBelowOrEqual) {
    std::string out;
    for (const auto& row : grid)
        for (int code : row) {
            if (!out.empty()) out += ',';
            out += std::to_string(code > keepBelowOrEqual ? -1 : code);
        }
    return out;
}

std::string EditorGeneration::RelaxedSizesNote(const AutoGenerationWorker& run, int askedMin, int askedMax) {
    if (run.minShapeSize == askedMin && run.maxShapeSize == askedMax) return {};
    // The generator widens sizes that cannot fill the board; the designer is told, not surprised.
    const std::string used = run.maxShapeSize == INT_MAX
                                 ? "pieces of any size were cut"
                                 : "pieces of " + std::to_string(run.minShapeSize) + " to " +
                                       std::to_string(run.maxShapeSize) + " cells were cut";
    // Starts with a full stop because it is appended to a sentence.
    return ". " + std::to_string(run.numShapes) + " pieces of " + std::to_string(askedMin) + " to " +
           std::to_string(askedMax) + " cells cannot fill this board, so " + used;
}
