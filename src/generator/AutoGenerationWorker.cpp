#include "generator/AutoGenerationWorker.h"

#include "level/HexGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int MAX_RANDOMIZE_ITERATIONS = 1000;

std::uint64_t SplitMix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

int Clamp(int v, int lo, int hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

}  // namespace

AutoGenerationWorker::AutoGenerationWorker(int width, int height, std::optional<CellTypes> types,
                                           int shapeCount, int minSize, int maxSize)
    : xCells(width),
      yCells(height),
      cellTypes(std::move(types)),
      numShapes(shapeCount),
      minShapeSize(minSize),
      maxShapeSize(maxSize) {}

std::array<std::pair<int, int>, 6> AutoGenerationWorker::HexagonNeighbourCandidates(int x, int y) {
    // The board's neighbours in their clockwise order, read from the upper left one on: the
    // search visits them in this order, so every generated level depends on it.
    const auto& offsets =
        HexGeometry::IsOdd(x) ? HexGeometry::neighborhoodOdd : HexGeometry::neighborhoodEven;
    std::array<std::pair<int, int>, 6> out;
    for (std::size_t k = 0; k < 6; ++k) {
        const CellPos& d = offsets[(k + 5) % 6];
        out[k] = {x + d.x, y + d.y};
    }
    return out;
}

bool AutoGenerationWorker::IsCellInRegion(const CellData& cell, bool onlyEmptyCells, int shapeIndex) const {
    if (onlyEmptyCells) return cell.IsEmpty();
    if (cell.isBlank || cell.isBlock) return false;
    return shapeIndex == -1 || cell.shapeIndex == shapeIndex;
}

std::vector<int> AutoGenerationWorker::GetValidHexagonNeighbours(int cell, bool onlyEmptyCells,
                                                                 int shapeIndex) const {
    std::vector<int> result;
    const CellData& c = data.gridCells[static_cast<size_t>(cell)];
    for (auto [nx, ny] : HexagonNeighbourCandidates(c.x, c.y)) {
        if (nx < 0 || ny < 0 || nx >= xCells || ny >= yCells) continue;
        int index = ny * xCells + nx;
        if (IsCellInRegion(data.gridCells[static_cast<size_t>(index)], onlyEmptyCells, shapeIndex))
            result.push_back(index);
    }
    return result;
}

void AutoGenerationWorker::CreateData() {
    if (cellTypes) {
        bool fits = static_cast<int>(cellTypes->size()) >= yCells;
        for (int y = 0; fits && y < yCells; ++y)
            fits = static_cast<int>((*cellTypes)[static_cast<size_t>(y)].size()) >= xCells;
        if (!fits) throw Failure("The cell layout is smaller than the board.");
    }
    data.xCells = xCells;
    data.gridCells.clear();
    data.gridCells.reserve(static_cast<size_t>(std::max(0, xCells * yCells)));
    for (int y = 0; y < yCells; ++y) {
        for (int x = 0; x < xCells; ++x) {
            CellData cell;
            cell.x = x;
            cell.y = y;
            if (cellTypes) {
                int type = (*cellTypes)[static_cast<size_t>(y)][static_cast<size_t>(x)];
                cell.isBlank = type == 0;
                cell.isBlock = type == 1;
            }
            data.gridCells.push_back(cell);
        }
    }
}

void AutoGenerationWorker::BuildTables() {
    const size_t n = data.gridCells.size();
    // Missing neighbours point at a sentinel cell (index n) that always counts as covered.
    neighbours.assign(n * 6, static_cast<int>(n));
    neighbourCount.assign(n, 0);
    sortRank.assign(n, 0);
    cellHash.assign(n, 0);
    cellHash2.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const CellData& c = data.gridCells[i];
        sortRank[i] = c.x * yCells + c.y;
        cellHash[i] = SplitMix(i + 1);
        cellHash2[i] = SplitMix(cellHash[i] ^ 0x2545f4914f6cdd1dULL);
        // Only coverable cells can ever join a piece; emptiness is checked as the search goes.
        for (auto [nx, ny] : HexagonNeighbourCandidates(c.x, c.y)) {
            if (nx < 0 || ny < 0 || nx >= xCells || ny >= yCells) continue;
            int index = ny * xCells + nx;
            const CellData& other = data.gridCells[static_cast<size_t>(index)];
            if (other.isBlank || other.isBlock) continue;
            neighbours[i * 6 + neighbourCount[i]++] = index;
        }
    }
    floodQueue.clear();
    floodQueue.reserve(n);
    minShapesMemo.clear();
    levels.clear();
    spreads.clear();
    spreads.reserve(n);
    candidates.clear();
    candidates.reserve(2 * n);
    candidateSaved.clear();
    candidateSaved.reserve(2 * n);
    candidateStamp.assign(n + 1, 0);
    regionCells.clear();
    regionCells.reserve(std::min(2 * n, REGION_CELLS_BUDGET + n));
    walkStamp.assign(n + 1, 0);
    walkMarker = 0;
    walkQueue.clear();
    regionLists.clear();
    triedShapes = GeneratorTriedShapes(triedShapesCapacity);
    failedStates = GeneratorFailedStates(failedStatesCapacity);
    emptyHash = 0;
    emptyHash2 = 0;
}

int AutoGenerationWorker::FloodEmpty(int start, std::vector<int>& out) {
    // Breadth first; a cell is stamped when queued, which visits cells in the same order as
    // stamping them when taken from the queue. Unreached empty cells hold an older stamp, so
    // one unsigned comparison tells "empty and not yet reached" (covered cells are negative).
    const auto marker = static_cast<unsigned>(currentRegionMarker);
    size_t head = out.size();
    out.push_back(start);
    cellState[static_cast<size_t>(start)] = currentRegionMarker;
    while (head < out.size()) {
        const int* nbr = &neighbours[static_cast<size_t>(out[head++]) * 6];
        for (int k = 0; k < 6; ++k) {
            int& state = cellState[static_cast<size_t>(nbr[k])];
            if (static_cast<unsigned>(state) >= marker) continue;
            state = currentRegionMarker;
            out.push_back(nbr[k]);
        }
    }
    return static_cast<int>(out.size());
}

void AutoGenerationWorker::NextSearchMarker() {
    if (currentRegionMarker == INT_MAX) {
        // Stamps would wrap: forget them all (empty cells go back to 0) and count again.
        for (int& state : cellState)
            if (state >= 0) state = 0;
        currentRegionMarker = 0;
    }
    ++currentRegionMarker;
}

void AutoGenerationWorker::BeginSearchState() {
    cellState.assign(data.gridCells.size() + 1, COVERED_SENTINEL);
    for (size_t i = 0; i < data.gridCells.size(); ++i) {
        const CellData& cell = data.gridCells[i];
        if (cell.isBlank || cell.isBlock) continue;
        cellState[i] = cell.shapeIndex >= 0 ? -1 - cell.shapeIndex : 0;
    }
}

void AutoGenerationWorker::EndSearchState() {
    for (size_t i = 0; i < data.gridCells.size(); ++i) {
        CellData& cell = data.gridCells[i];
        if (cell.isBlank || cell.isBlock) continue;
        cell.shapeIndex = cellState[i] < 0 ? -1 - cellState[i] : -1;
    }
}

std::vector<AutoGenerationWorker::Region> AutoGenerationWorker::GetRegions() {
    BeginSearchState();
    NextSearchMarker();
    const auto marker = static_cast<unsigned>(currentRegionMarker);
    std::vector<Region> result;
    for (size_t i = 0; i < data.gridCells.size(); ++i) {
        if (static_cast<unsigned>(cellState[i]) >= marker) continue;
        Region region;
        FloodEmpty(static_cast<int>(i), region.cells);
        result.push_back(std::move(region));
    }
    return result;
}

int AutoGenerationWorker::GetMinNumShapesToFill(int n) {
    if (n < minShapeSize) return 0;
    // Each value depends only on smaller ones: fill the table upward to n.
    while (static_cast<int>(minShapesMemo.size()) <= n) {
        int m = static_cast<int>(minShapesMemo.size());
        int answer = 0;
        if (m >= minShapeSize) {
            for (int s = std::min(maxShapeSize, m); s >= minShapeSize; --s) {
                if (s == m) {
                    answer = 1;
                    break;
                }
                int rest = m - s;
                int k = rest < minShapeSize ? 0 : minShapesMemo[static_cast<size_t>(rest)];
                if (k > 0) {
                    answer = k + 1;
                    break;
                }
            }
        }
        minShapesMemo.push_back(answer);
    }
    return minShapesMemo[static_cast<size_t>(n)];
}

AutoGenerationWorker::ListPos AutoGenerationWorker::Next(ListPos pos) const {
    const RegionList& list = lists[static_cast<size_t>(pos.list)];
    if (pos.index + 1 < list.count) return ListPos{pos.list, pos.index + 1};
    return ListPos{list.tail, list.tailIndex};
}

int AutoGenerationWorker::Remaining(ListPos pos) const {
    return pos.list == NO_LIST ? 0 : lists[static_cast<size_t>(pos.list)].length - pos.index;
}

const AutoGenerationWorker::RegionSpan& AutoGenerationWorker::RegionAt(ListPos pos) const {
    return regionLists[static_cast<size_t>(lists[static_cast<size_t>(pos.list)].begin + pos.index)];
}

bool AutoGenerationWorker::CheckCanFillRemainingRegions(ListPos pos, int shapeIndex) {
    if (StopRequested()) return false;
    long long left = static_cast<long long>(numShapes) - shapeIndex;
    if (Remaining(pos) > left) return false;
    if (pos.list == NO_LIST) return left <= 0;
    long long total = 0;
    long long sum = 0;
    for (; pos.list != NO_LIST; pos = Next(pos)) {
        if (StopRequested()) return false;
        int n = RegionAt(pos).size;
        if (n < minShapeSize) return false;
        total += GetMinNumShapesToFill(n);
        if (total > left) return false;
        int m = n / minShapeSize;
        if (m == 0) return false;
        sum += m;
    }
    return sum >= left;
}

bool AutoGenerationWorker::CountsCanSucceed(ListPos pos, int shapeIndex) {
    if (!CheckCanFillRemainingRegions(pos, shapeIndex)) return false;
    if (!prune) return true;
    // A region that no number of pieces of the allowed sizes adds up to can never be covered,
    // however long the regions before it are searched.
    for (; pos.list != NO_LIST; pos = Next(pos))
        if (GetMinNumShapesToFill(RegionAt(pos).size) == 0) return false;
    return true;
}

bool AutoGenerationWorker::PieceCanBePlaced(int shapeIndex) const {
    if (!prune) return true;
    // The pieces still to come must hold exactly the cells still empty.
    const long long left = static_cast<long long>(numShapes) - shapeIndex - 1;
    return left * minShapeSize <= emptyCells && emptyCells <= left * maxShapeSize;
}

void AutoGenerationWorker::WalkRegion(int start, int covered) {
    // The region as it was when it was found: its empty cells and the piece just cut from it,
    // breadth first from its first cell with the same neighbour order, so the same order.
    if (walkMarker == INT_MAX) {
        std::fill(walkStamp.begin(), walkStamp.end(), 0);
        walkMarker = 0;
    }
    ++walkMarker;
    walkQueue.clear();
    walkQueue.push_back(start);
    walkStamp[static_cast<size_t>(start)] = walkMarker;
    for (size_t head = 0; head < walkQueue.size(); ++head) {
        const int* nbr = &neighbours[static_cast<size_t>(walkQueue[head]) * 6];
        for (int k = 0; k < 6; ++k) {
            const auto next = static_cast<size_t>(nbr[k]);
            if (walkStamp[next] == walkMarker || (!Empty(nbr[k]) && cellState[next] != covered)) continue;
            walkStamp[next] = walkMarker;
            walkQueue.push_back(nbr[k]);
        }
    }
}

void AutoGenerationWorker::Cover(int cell, int covered) {
    cellState[static_cast<size_t>(cell)] = covered;
    --emptyCells;
    emptyHash ^= cellHash[static_cast<size_t>(cell)];
    emptyHash2 ^= cellHash2[static_cast<size_t>(cell)];
}

void AutoGenerationWorker::Uncover(int cell) {
    cellState[static_cast<size_t>(cell)] = 0;
    ++emptyCells;
    emptyHash ^= cellHash[static_cast<size_t>(cell)];
    emptyHash2 ^= cellHash2[static_cast<size_t>(cell)];
}

bool AutoGenerationWorker::PieceCanStillFit(int size, int shapeIndex) const {
    if (!prune) return true;
    // Growing only takes cells from the pieces to come: once too few are left for them, no
    // larger piece helps; and if even a piece grown to the maximum leaves them too many, no
    // piece grown from this one does.
    const long long left = static_cast<long long>(numShapes) - shapeIndex - 1;
    if (emptyCells < left * minShapeSize) return false;
    return emptyCells - (static_cast<long long>(maxShapeSize) - size) <= left * maxShapeSize;
}

bool AutoGenerationWorker::TimeIsUp() {
    if (!timeLimit) return false;
    // Sixteen cells walked count as one step.
    stepsToClockCheck += 1 + static_cast<unsigned>(std::min<std::size_t>(cellsWalked / 16, 1024));
    cellsWalked = 0;
    if (stepsToClockCheck < 1024) return false;
    stepsToClockCheck = 0;
    if (std::chrono::steady_clock::now() < deadline) return false;
    timedOut = true;
    Stop();
    return true;
}

// The search, one step at a time. Each piece level tries starting cells of its region in the
// region's order; from a starting cell the piece grows depth first through its candidate cells
// (larger pieces before smaller ones), each cell set once per starting cell; a piece of an
// allowed size is placed, what is left of the region is split into its connected parts, and
// the next level fills those parts and then the later regions. A failed step is undone before
// the step that called it goes on; success and a stop end the loop at once.
//
// When the sizes are sane (minimum <= maximum) the search is complete: if a partition exists,
// the first starting cell of a region leads to one. So once the first starting cell has failed,
// the others cannot succeed, and states whose cell counts cannot work out are cut off early.
// Both only skip work that ends in failure: the partition found is the one the full search finds.
bool AutoGenerationWorker::FillAll(ListPos first) {
    levels.clear();
    spreads.clear();
    ListPos call = first;
    int cell = 0;
    FillStep step = FillStep::EnterFill;
    for (;;) {
        if (StopRequested() || TimeIsUp() || BudgetSpent()) return false;
        switch (step) {
            case FillStep::EnterFill:
                step = EnterFill(call);
                break;
            case FillStep::NextStart:
                step = NextStart(cell);
                break;
            case FillStep::EnterSpread:
                step = EnterSpread(cell);
                break;
            case FillStep::SpreadLoop:
                step = SpreadLoop(cell);
                break;
            case FillStep::Place:
                step = PlacePiece(call);
                break;
            case FillStep::FillFailed:
                if (levels.empty()) return false;
                step = TakeBackPiece();
                break;
            case FillStep::SpreadFailed:
                step = spreads.size() > levels.back().spreadBase ? FillStep::SpreadLoop : FillStep::NextStart;
                break;
            case FillStep::Filled:
                return true;
        }
    }
}

// A new piece level for the regions from `call` on, unless they cannot take the pieces left.
inline AutoGenerationWorker::FillStep AutoGenerationWorker::EnterFill(ListPos call) {
    const int shapeIndex = static_cast<int>(levels.size());
    if (call.list == NO_LIST) return shapeIndex >= numShapes ? FillStep::Filled : FillStep::FillFailed;
    if (!CountsCanSucceed(call, shapeIndex) ||
        (prune && failedStates.Contains(emptyHash, emptyHash2, shapeIndex)))
        return FillStep::FillFailed;
    Level level;
    level.at = call;
    level.region = RegionAt(call);
    level.spreadBase = spreads.size();
    level.candidatesBegin = candidates.size();
    level.triedBase = triedShapes.Size();
    level.stamp = shapeIndex + 1;
    levels.push_back(level);
    return FillStep::NextStart;
}

// The level's next starting cell into `cell`, or the level given up.
inline AutoGenerationWorker::FillStep AutoGenerationWorker::NextStart(int& cell) {
    Level& level = levels.back();
    // A failed attempt leaves no cell and no candidate behind, so each start is fresh.
    triedShapes.Truncate(level.triedBase);
    if (level.nextStart >= level.region.size || (prune && level.nextStart > 0)) {
        // Every way on from here failed: so will every later visit of this state.
        if (prune) failedStates.Insert(emptyHash, emptyHash2, static_cast<int>(levels.size()) - 1);
        levels.pop_back();
        return FillStep::FillFailed;
    }
    cell = level.region.begin >= 0 ? regionCells[static_cast<size_t>(level.region.begin + level.nextStart)]
                                   : -1 - level.region.begin;  // only the first start is ever tried here
    ++level.nextStart;
    return FillStep::EnterSpread;
}

// The piece grows by `cell`, unless the counts rule it out or this form was tried already.
inline AutoGenerationWorker::FillStep AutoGenerationWorker::EnterSpread(int cell) {
    const Level& level = levels.back();
    const int shapeIndex = static_cast<int>(levels.size()) - 1;
    const bool firstSpread = spreads.size() == level.spreadBase;
    const std::uint64_t hash = (firstSpread ? 0 : spreads.back().hash) ^ cellHash[static_cast<size_t>(cell)];
    const int parent = firstSpread ? GeneratorTriedShapes::NONE : spreads.back().entry;
    const int size = static_cast<int>(spreads.size() - level.spreadBase) + 1;
    const int covered = -1 - shapeIndex;
    Cover(cell, covered);
    if (!PieceCanStillFit(size, shapeIndex)) {
        Uncover(cell);
        return FillStep::SpreadFailed;
    }
    int entry = GeneratorTriedShapes::NONE;
    auto inPiece = [&](int c) { return cellState[static_cast<size_t>(c)] == covered; };
    if (!triedShapes.Insert(hash, parent, cell, size, inPiece, entry)) {
        Uncover(cell);
        return FillStep::SpreadFailed;
    }
    Spread spread;
    spread.cell = cell;
    spread.hash = hash;
    spread.entry = entry;
    spread.mark = candidates.size();
    spread.next = level.candidatesBegin;
    spreads.push_back(spread);
    if (size >= maxShapeSize) return FillStep::Place;
    AddCandidates(cell, level.stamp);
    return FillStep::SpreadLoop;
}

// The cell's empty neighbours not yet candidates of this level become candidates.
inline void AutoGenerationWorker::AddCandidates(int cell, int levelStamp) {
    const int* nbr = &neighbours[static_cast<size_t>(cell) * 6];
    for (int k = 0; k < 6; ++k) {
        int next = nbr[k];
        int& stamp = candidateStamp[static_cast<size_t>(next)];
        if (!Empty(next) || stamp == levelStamp) continue;
        candidates.push_back(next);
        candidateSaved.push_back(stamp);
        stamp = levelStamp;
    }
}

// The next candidate to grow by into `cell`; once they are spent, the piece as it stands is
// placed when it is large enough.
inline AutoGenerationWorker::FillStep AutoGenerationWorker::SpreadLoop(int& cell) {
    Spread& spread = spreads.back();
    // A candidate taken further up this chain belongs to the piece now and is
    // skipped, as if it had been taken out of the list while it is being tried.
    while (spread.next < candidates.size() && !Empty(candidates[spread.next])) ++spread.next;
    if (spread.next < candidates.size()) {
        cell = candidates[spread.next++];
        return FillStep::EnterSpread;
    }
    while (candidates.size() > spread.mark) {
        candidateStamp[static_cast<size_t>(candidates.back())] = candidateSaved.back();
        candidates.pop_back();
        candidateSaved.pop_back();
    }
    if (static_cast<int>(spreads.size() - levels.back().spreadBase) < minShapeSize) {
        Uncover(spread.cell);
        spreads.pop_back();
        return FillStep::SpreadFailed;
    }
    return FillStep::Place;
}

// Places the grown piece: what is left of its region becomes a list of parts ahead of the
// later regions, and `call` the list the next level fills.
inline AutoGenerationWorker::FillStep AutoGenerationWorker::PlacePiece(ListPos& call) {
    const Level& level = levels.back();
    Spread& spread = spreads.back();
    const int shapeIndex = static_cast<int>(levels.size()) - 1;
    spread.cellsBase = regionCells.size();
    spread.listBase = regionLists.size();
    spread.listsBase = lists.size();
    if (!PieceCanBePlaced(shapeIndex)) return FillStep::FillFailed;
    SplitRest(level.region, shapeIndex);
    const ListPos later = Next(level.at);
    if (regionLists.size() == spread.listBase) {
        call = later;
    } else {
        RegionList list;
        list.begin = static_cast<int>(spread.listBase);
        list.count = static_cast<int>(regionLists.size() - spread.listBase);
        list.tail = later.list;
        list.tailIndex = later.index;
        list.length = list.count + Remaining(later);
        lists.push_back(list);
        call = ListPos{static_cast<int>(lists.size()) - 1, 0};
    }
    return FillStep::EnterFill;
}

// What is left of the region, part by part in the region's order, onto regionLists.
inline void AutoGenerationWorker::SplitRest(const RegionSpan& region, int shapeIndex) {
    NextSearchMarker();
    const auto marker = static_cast<unsigned>(currentRegionMarker);
    if (region.begin < 0) WalkRegion(-1 - region.begin, -1 - shapeIndex);
    cellsWalked += static_cast<std::size_t>(region.size);
    for (int i = 0; i < region.size; ++i) {
        int at = region.begin >= 0 ? regionCells[static_cast<size_t>(region.begin + i)]
                                   : walkQueue[static_cast<size_t>(i)];
        if (static_cast<unsigned>(cellState[static_cast<size_t>(at)]) >= marker) continue;
        int from = static_cast<int>(regionCells.size());
        int to = FloodEmpty(at, regionCells);
        if (prune && regionCells.size() > REGION_CELLS_BUDGET) {
            // Past the budget a part keeps only its first cell and its size; its
            // cells are walked again in the same order when they are needed.
            regionCells.resize(static_cast<size_t>(from));
            regionLists.push_back(RegionSpan{-1 - at, to - from});
        } else {
            regionLists.push_back(RegionSpan{from, to - from});
        }
    }
}

// The placed piece of the level below led nowhere: take it back.
inline AutoGenerationWorker::FillStep AutoGenerationWorker::TakeBackPiece() {
    Spread& spread = spreads.back();
    regionCells.resize(spread.cellsBase);
    regionLists.resize(spread.listBase);
    lists.resize(spread.listsBase);
    Uncover(spread.cell);
    spreads.pop_back();
    return FillStep::SpreadFailed;
}

void AutoGenerationWorker::DoWork() {
    // A piece has at least one cell, so a smaller minimum means the same; below one the size
    // arithmetic would divide by zero.
    minShapeSize = std::max(1, minShapeSize);
    if (timeLimit) deadline = std::chrono::steady_clock::now() + *timeLimit;
    CreateData();
    BuildTables();
    for (const Region& region : GetRegions()) {
        regionLists.push_back(
            RegionSpan{static_cast<int>(regionCells.size()), static_cast<int>(region.cells.size())});
        regionCells.insert(regionCells.end(), region.cells.begin(), region.cells.end());
    }
    const int regionCount = static_cast<int>(regionLists.size());
    lists.clear();
    lists.push_back(RegionList{0, regionCount, NO_LIST, 0, regionCount});
    const ListPos regions = regionCount > 0 ? ListPos{0, 0} : ListPos{};
    if (!CheckCanFillRemainingRegions(regions, 0)) {
        if (regionCount >= 2) {
            minShapeSize = 1;
            maxShapeSize = INT_MAX;
        } else if (regionCount == 1) {
            if (numShapes > 0) {
                int n = regionLists[0].size;
                double q = static_cast<double>(n) / numShapes;
                minShapeSize = Clamp(minShapeSize, 1, std::max(1, static_cast<int>(std::floor(q))));
                long long hi =
                    static_cast<long long>(n) - static_cast<long long>(minShapeSize) * (numShapes - 1);
                maxShapeSize = Clamp(maxShapeSize, static_cast<int>(std::ceil(q)),
                                     static_cast<int>(std::clamp<long long>(hi, INT_MIN, INT_MAX)));
            }
        } else {
            Stop();
            throw Failure("The board has no cell to cover.");
        }
        minShapesMemo.clear();
    }
    if (auto problem = FillProblem()) {
        // Decided without a search: the level maker learns why at once.
        error = std::string(FILL_FAILED) + " It cannot be filled: " + *problem + ".";
        Stop();
        return;
    }
    prune = minShapeSize <= maxShapeSize;
    // With pieces of at most two cells the matching decides the board: a search that runs long
    // on it gives way to the fill the matching gives (what it finds quickly stays as it is).
    if (maxShapeSize <= 2 && minShapeSize <= maxShapeSize) stepBudget = PAIR_SEARCH_STEPS;
    BeginSearchState();
    emptyCells = 0;
    for (size_t i = 0; i + 1 < cellState.size(); ++i) emptyCells += cellState[i] >= 0 ? 1 : 0;
    bool found = FillAll(regions);
    EndSearchState();
    if (!found && budgetSpent) found = FillFromPairs();
    if (found) {
        filled = true;
        if (randomize) RandomizeBoard();
    } else {
        error = FILL_FAILED;
    }
    Stop();
}

std::vector<std::vector<int>> AutoGenerationWorker::CoverableGraph(std::vector<int>& cellOf) const {
    // Vertices are the coverable cells in board order; edges join neighbouring ones.
    const size_t n = data.gridCells.size();
    std::vector<int> vertex(n, -1);
    cellOf.clear();
    for (size_t i = 0; i < n; ++i)
        if (!data.gridCells[i].isBlank && !data.gridCells[i].isBlock) {
            vertex[i] = static_cast<int>(cellOf.size());
            cellOf.push_back(static_cast<int>(i));
        }
    std::vector<std::vector<int>> graph(cellOf.size());
    for (size_t i = 0; i < n; ++i) {
        if (vertex[i] < 0) continue;
        for (int k = 0; k < neighbourCount[i]; ++k)
            graph[static_cast<size_t>(vertex[i])].push_back(
                vertex[static_cast<size_t>(neighbours[i * 6 + static_cast<size_t>(k)])]);
    }
    return graph;
}

std::optional<std::string> AutoGenerationWorker::FillProblem() const {
    std::vector<int> sizes;
    for (const RegionSpan& r : regionLists) sizes.push_back(r.size);
    if (auto problem = GeneratorFeasibility::CountProblem(sizes, numShapes, minShapeSize, maxShapeSize))
        return problem;
    if (maxShapeSize > 2) return std::nullopt;
    std::vector<int> cellOf;
    return GeneratorFeasibility::PairProblem(CoverableGraph(cellOf), numShapes);
}

bool AutoGenerationWorker::FillFromPairs() {
    // Pieces of one or two cells: a maximum matching has the pairs a fill needs (FillProblem saw
    // to that); the first of them in board order become the two-cell pieces, the rest single cells.
    std::vector<int> cellOf;
    const auto match = GeneratorFeasibility::MaximumMatchingOf(CoverableGraph(cellOf));
    int pairsLeft = static_cast<int>(cellOf.size()) - numShapes;
    if (pairsLeft > 0 && minShapeSize > 1 && pairsLeft * 2 != static_cast<int>(cellOf.size())) return false;
    std::vector<int> piece(cellOf.size(), -1);
    int next = 0;
    for (size_t v = 0; v < cellOf.size(); ++v) {
        if (piece[v] >= 0) continue;
        const int partner = match[v];
        if (pairsLeft > 0 && partner >= 0 && piece[static_cast<size_t>(partner)] < 0) {
            piece[static_cast<size_t>(partner)] = next;
            --pairsLeft;
        } else if (minShapeSize > 1) {
            return false;
        }
        piece[v] = next++;
    }
    if (pairsLeft > 0 || next != numShapes) return false;
    for (size_t v = 0; v < cellOf.size(); ++v)
        data.gridCells[static_cast<size_t>(cellOf[v])].shapeIndex = piece[v];
    return true;
}

bool AutoGenerationWorker::BudgetSpent() {
    if (!stepBudget) return false;
    if (++searchSteps <= *stepBudget) return false;
    budgetSpent = true;
    return true;
}

void AutoGenerationWorker::SetStopped() {
    // A run stopped before it could fill the board has no grid to offer.
    if (!filled && error.empty()) error = FILL_FAILED;
    Worker::SetStopped();
}

void AutoGenerationWorker::GetShapeCells() {
    // A counting sort by piece keeps the scan order within each piece.
    const size_t pieces = static_cast<size_t>(std::max(0, numShapes));
    shapeStart.assign(pieces + 1, 0);
    for (const CellData& cell : data.gridCells)
        if (!cell.isBlank && !cell.isBlock && cell.shapeIndex >= 0 && cell.shapeIndex < numShapes)
            ++shapeStart[static_cast<size_t>(cell.shapeIndex) + 1];
    for (size_t k = 0; k < pieces; ++k) shapeStart[k + 1] += shapeStart[k];
    shapeOrder.resize(static_cast<size_t>(shapeStart[pieces]));
    std::vector<int>& next = shapeNext;
    next.assign(shapeStart.begin(), shapeStart.end() - 1);
    for (size_t i = 0; i < data.gridCells.size(); ++i) {
        const CellData& cell = data.gridCells[i];
        if (cell.isBlank || cell.isBlock || cell.shapeIndex < 0 || cell.shapeIndex >= numShapes) continue;
        shapeOrder[static_cast<size_t>(next[static_cast<size_t>(cell.shapeIndex)]++)] = static_cast<int>(i);
    }
}

bool AutoGenerationWorker::CanGrow(int fromCell, int toCell) {
    CellData& to = data.gridCells[static_cast<size_t>(toCell)];
    const int p = to.shapeIndex;
    to.shapeIndex = data.gridCells[static_cast<size_t>(fromCell)].shapeIndex;
    // The parts of piece p that remain, reached from the cell's neighbours in p.
    ++currentRegionMarker;
    int parts = 0;
    int firstSize = 0;
    const int* nbr = &neighbours[static_cast<size_t>(toCell) * 6];
    for (int k = 0, count = neighbourCount[static_cast<size_t>(toCell)]; k < count; ++k) {
        CellData& start = data.gridCells[static_cast<size_t>(nbr[k])];
        if (start.shapeIndex != p || start.regionMarker == currentRegionMarker) continue;
        floodQueue.clear();
        floodQueue.push_back(nbr[k]);
        start.regionMarker = currentRegionMarker;
        for (size_t head = 0; head < floodQueue.size(); ++head) {
            int cell = floodQueue[head];
            const int* around = &neighbours[static_cast<size_t>(cell) * 6];
            for (int j = 0, n = neighbourCount[static_cast<size_t>(cell)]; j < n; ++j) {
                CellData& next = data.gridCells[static_cast<size_t>(around[j])];
                if (next.shapeIndex != p || next.regionMarker == currentRegionMarker) continue;
                next.regionMarker = currentRegionMarker;
                floodQueue.push_back(around[j]);
            }
        }
        if (++parts == 1) firstSize = static_cast<int>(floodQueue.size());
    }
    to.shapeIndex = p;
    return parts == 1 && firstSize >= minShapeSize;
}

void AutoGenerationWorker::GetPossibleGrows(std::vector<Grow>& grows) {
    grows.clear();
    GetShapeCells();
    for (size_t k = 0; k + 1 < shapeStart.size(); ++k) {
        if (shapeStart[k + 1] - shapeStart[k] >= maxShapeSize) continue;
        for (int i = shapeStart[k]; i < shapeStart[k + 1]; ++i) {
            const int cell = shapeOrder[static_cast<size_t>(i)];
            const CellData& from = data.gridCells[static_cast<size_t>(cell)];
            const int* nbr = &neighbours[static_cast<size_t>(cell) * 6];
            for (int j = 0, count = neighbourCount[static_cast<size_t>(cell)]; j < count; ++j) {
                const CellData& to = data.gridCells[static_cast<size_t>(nbr[j])];
                if (to.shapeIndex == from.shapeIndex || !CanLeave(cell, nbr[j])) continue;
                grows.push_back(Grow{cell, to.x - from.x, to.y - from.y});
            }
        }
    }
}

bool AutoGenerationWorker::CanLeave(int fromCell, int toCell) {
    // Whether a cell may leave its piece does not depend on which piece takes it, and it only
    // changes when the cell's own piece changes: remember it until then.
    std::int8_t& known = leaveCache[static_cast<size_t>(toCell)];
    if (known >= 0) return known == 1;
    // Pieces stay connected, so when the piece's cells around this one form a single arc, the
    // rest of the piece is one part of all its other cells; only other cases need the search.
    const CellData& to = data.gridCells[static_cast<size_t>(toCell)];
    const int p = to.shapeIndex;
    bool member[6];
    int members = 0;
    auto around = HexagonNeighbourCandidates(to.x, to.y);
    for (int k = 0; k < 6; ++k) {
        auto [nx, ny] = around[static_cast<size_t>(k)];
        member[k] =
            nx >= 0 && ny >= 0 && nx < xCells && ny < yCells && IsCellInRegion(data.At(nx, ny), false, p);
        members += member[k] ? 1 : 0;
    }
    int arcs = 0;
    for (int k = 0; k < 6; ++k)
        if (member[k] && !member[(k + 5) % 6]) ++arcs;
    const bool sizeKnown = p >= 0 && static_cast<size_t>(p) < randomPieceSize.size();
    if (arcs == 1 && members < 6 && sizeKnown)
        known = randomPieceSize[static_cast<size_t>(p)] - 1 >= minShapeSize ? 1 : 0;
    else if (members == 6 && sizeKnown)
        known = randomPieceSize[static_cast<size_t>(p)] - 1 >= minShapeSize ? 1 : 0;
    else
        known = CanGrow(fromCell, toCell) ? 1 : 0;
    return known == 1;
}

int AutoGenerationWorker::CountGrows(int cell) {
    // The moves GetPossibleGrows lists for this cell, whatever the size of its piece.
    const CellData& from = data.gridCells[static_cast<size_t>(cell)];
    const int* nbr = &neighbours[static_cast<size_t>(cell) * 6];
    int count = 0;
    for (int j = 0, n = neighbourCount[static_cast<size_t>(cell)]; j < n; ++j)
        if (data.gridCells[static_cast<size_t>(nbr[j])].shapeIndex != from.shapeIndex &&
            CanLeave(cell, nbr[j]))
            ++count;
    return count;
}

void AutoGenerationWorker::RandomizeBoard() {
    // Each step picks uniformly among the moves GetPossibleGrows would list, in its order. The
    // list is not rebuilt: every cell keeps the number of moves it offers and every piece their
    // sum, and a move only changes them for the two pieces involved and the cells around them.
    const size_t n = data.gridCells.size();
    const size_t pieces = static_cast<size_t>(std::max(0, numShapes));
    leaveCache.assign(n, -1);
    std::vector<int> cellGrows(n, 0);
    std::vector<long long> pieceGrows(pieces, 0);
    std::vector<int>& pieceSize = randomPieceSize;
    pieceSize.assign(pieces, 0);
    std::vector<int> dirty(n, 0);
    int dirtyStamp = 0;
    auto pieceOf = [&](size_t i) { return data.gridCells[i].shapeIndex; };
    auto coverable = [&](size_t i) { return !data.gridCells[i].isBlank && !data.gridCells[i].isBlock; };
    for (size_t i = 0; i < n; ++i)
        if (coverable(i) && pieceOf(i) >= 0 && pieceOf(i) < numShapes)
            ++pieceSize[static_cast<size_t>(pieceOf(i))];
    for (size_t i = 0; i < n; ++i) {
        if (!coverable(i) || pieceOf(i) < 0 || pieceOf(i) >= numShapes) continue;
        cellGrows[i] = CountGrows(static_cast<int>(i));
        pieceGrows[static_cast<size_t>(pieceOf(i))] += cellGrows[i];
    }
    for (int iteration = 0; iteration < MAX_RANDOMIZE_ITERATIONS; ++iteration) {
        long long total = 0;
        for (size_t k = 0; k < pieces; ++k)
            if (pieceSize[k] < maxShapeSize) total += pieceGrows[k];
        if (total == 0) return;
        long long pick = random.Next(0, static_cast<int>(std::min<long long>(total, INT_MAX)));
        // Find the picked move: piece by piece, then cell by cell in scan order, then by neighbour.
        size_t piece = 0;
        while (pieceSize[piece] >= maxShapeSize || pick >= pieceGrows[piece]) {
            if (pieceSize[piece] < maxShapeSize) pick -= pieceGrows[piece];
            ++piece;
        }
        size_t fromCell = 0;
        for (;; ++fromCell) {
            if (!coverable(fromCell) || pieceOf(fromCell) != static_cast<int>(piece)) continue;
            if (pick < cellGrows[fromCell]) break;
            pick -= cellGrows[fromCell];
        }
        int toCell = -1;
        const int* nbr = &neighbours[fromCell * 6];
        for (int j = 0, count = neighbourCount[fromCell]; j < count; ++j) {
            if (pieceOf(static_cast<size_t>(nbr[j])) == static_cast<int>(piece) ||
                !CanLeave(static_cast<int>(fromCell), nbr[j]))
                continue;
            if (pick-- == 0) {
                toCell = nbr[j];
                break;
            }
        }
        const int gaining = static_cast<int>(piece);
        const int losing = pieceOf(static_cast<size_t>(toCell));
        pieceGrows[static_cast<size_t>(losing)] -= cellGrows[static_cast<size_t>(toCell)];
        cellGrows[static_cast<size_t>(toCell)] = 0;
        data.gridCells[static_cast<size_t>(toCell)].shapeIndex = gaining;
        --pieceSize[static_cast<size_t>(losing)];
        ++pieceSize[static_cast<size_t>(gaining)];
        // The two pieces changed shape: whether their cells may leave them is to be worked out
        // again, and so are the moves of every cell next to them.
        ++dirtyStamp;
        for (size_t i = 0; i < n; ++i) {
            int p = pieceOf(i);
            if (!coverable(i) || (p != gaining && p != losing)) continue;
            leaveCache[i] = -1;
            dirty[i] = dirtyStamp;
            for (int j = 0, count = neighbourCount[i]; j < count; ++j)
                dirty[static_cast<size_t>(neighbours[i * 6 + static_cast<size_t>(j)])] = dirtyStamp;
        }
        for (size_t i = 0; i < n; ++i) {
            if (dirty[i] != dirtyStamp) continue;
            int now = CountGrows(static_cast<int>(i));
            pieceGrows[static_cast<size_t>(pieceOf(i))] += now - cellGrows[i];
            cellGrows[i] = now;
        }
    }
}

AutoGenerationWorker::CellTypes AutoGenerationWorker::GetGrid() const {
    CellTypes grid(static_cast<size_t>(std::max(0, yCells)),
                   std::vector<int>(static_cast<size_t>(std::max(0, xCells))));
    for (const CellData& cell : data.gridCells) {
        int code = cell.isBlank ? 0 : cell.isBlock ? 1 : cell.shapeIndex >= 0 ? cell.shapeIndex + 2 : -1;
        grid[static_cast<size_t>(cell.y)][static_cast<size_t>(cell.x)] = code;
    }
    return grid;
}
