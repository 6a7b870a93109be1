// The generator's board mask and options: any mask of up to 16 x 16 cells and any option values
// either give a sound partition or the failure text, within a bounded time.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "generator/AutoGenerationWorker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    const int cols = data[0] % 16 + 1;
    const int rows = data[1] % 16 + 1;
    const int pieces = data[2] % 40 - 2;
    const int min = data[3] % 12 - 2;
    const int max = data[4] % 12 - 2;
    const bool randomize = data[5] & 1;
    AutoGenerationWorker::CellTypes types(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(cols), 2));
    size_t at = 6;
    for (auto& row : types)
        for (auto& cell : row) cell = at < size ? data[at++] % 3 : 2;

    auto worker = std::make_shared<AutoGenerationWorker>(cols, rows, types, pieces, min, max);
    worker->randomize = randomize;
    worker->random.Seed(data[5]);
    worker->timeLimit = std::chrono::milliseconds(500);
    worker->StartWorker();
    worker->Wait();
    if (!worker->Stopped()) __builtin_trap();
    if (!worker->error.empty()) return 0;

    // A result covers every coverable cell with pieces 0 .. pieces-1 of sizes within the range.
    const auto grid = worker->GetGrid();
    std::vector<int> sizes(static_cast<size_t>(pieces > 0 ? pieces : 0), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const int given = types[static_cast<size_t>(y)][static_cast<size_t>(x)];
            const int code = grid[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (given == 0 || given == 1) {
                if (code != given) __builtin_trap();
                continue;
            }
            if (code < 2 || code - 2 >= pieces) __builtin_trap();
            sizes[static_cast<size_t>(code - 2)] += 1;
        }
    // Sizes within the range the run ended with (an infeasible range is relaxed first). Options
    // that make no sense (refused by the editor and levelgen) need only end without harm.
    if (min < 1 || max < min) return 0;
    for (int s : sizes)
        if (s < 1 || s < worker->minShapeSize || s > worker->maxShapeSize) __builtin_trap();
    return 0;
}
