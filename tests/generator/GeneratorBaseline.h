/*
 * Splits the open cells of a staggered-column grid into exactly numShapes connected pieces by
 * depth-first backtracking. Run builds the cells, groups them into connected regions and adjusts
 * the size limits if a quick count rules them out. FillRegions then picks a start cell,
 * SpreadShape grows a piece from it, and ShapePlaced hands what is left back to FillRegions. The
 * shared state is shapeIndex in gridCells: a failed branch resets it, while a successful one
 * returns without undoing, so the answer is whatever the recursion leaves there. RandomizeBoard
 * and GetGrid are meant for after a Run that returned true.
 */
#pragma once

// The board partition search written the plain way: a grid of cell objects in nested vectors,
// regions as lists of cell pointers copied into new lists, pieces keyed by text, candidate
// lists searched linearly, the stop flag read under its lock at every check. It is the yardstick
// for the generator's speed, and the fast generator must find the very same partition.

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <unordered_set>
#include <vector>

class GeneratorBaseline {
public:
    struct CellData {
        int x = 0;
        int y = 0;
        bool isBlank = false;
        bool isBlock = false;
        // The piece covering the cell, from 0 to numShapes - 1, or -1 while it is uncovered.
        int shapeIndex = -1;
        // Number of the last flood fill that visited the cell. Comparing it with
        // currentRegionMarker spares clearing a visited flag on the whole grid before each fill.
        int regionMarker = 0;
        bool IsEmpty() const { return !isBlock && !isBlank && shapeIndex == -1; }
    };
    struct Region {
        // Points into gridCells, so a region is valid only until CreateData builds the grid again.
        std::vector<CellData*> cells;
    };

    // The minimum is raised to at least 1 because CheckCanFillRemainingRegions divides by it and
    // GetMinNumShapesToFill needs each piece to shrink the rest.
    GeneratorBaseline(int width, int height, std::optional<std::vector<std::vector<int>>> types,
                      int shapeCount, int minSize, int maxSize)
        : xCells(width),
          yCells(height),
          cellTypes(std::move(types)),
          numShapes(shapeCount),
          minShapeSize(std::max(1, minSize)),
          maxShapeSize(maxSize) {}

    int xCells;
    int yCells;
    std::optional<std::vector<std::vector<int>>> cellTypes;
    int numShapes;
    // Run may overwrite both size limits, and RandomizeBoard then works with the changed values.
    int minShapeSize;
    int maxShapeSize;
    std::vector<std::vector<CellData>> gridCells;
    int currentRegionMarker = 0;
    std::string error;

    // Runs the search on the calling thread; the partition is left in gridCells.
    bool Run() {
        CreateData();
        std::vector<Region> regions = GetRegions();
        if (!CheckCanFillRemainingRegions(regions, 0, 0)) {
            // With several regions the limits are dropped altogether: any size from 1 up is
            // allowed, and only the number of pieces still binds.
            if (regions.size() >= 2) {
                minShapeSize = 1;
                maxShapeSize = INT_MAX;
            } else if (regions.size() == 1) {
                // One region: move the limits just far enough to admit the average size. With 20
                // cells, 6 shapes and limits 5 to 9, q is 3.33, so the minimum becomes 3. Five
                // pieces of 3 leave hi = 5 for the sixth, so the maximum becomes 5; it may not go
                // below ceil(q) = 4.
                if (numShapes > 0) {
                    int n = static_cast<int>(regions[0].cells.size());
                    double q = static_cast<double>(n) / numShapes;
                    minShapeSize = Clamp(minShapeSize, 1, std::max(1, static_cast<int>(std::floor(q))));
                    long long hi =
                        static_cast<long long>(n) - static_cast<long long>(minShapeSize) * (numShapes - 1);
                    maxShapeSize = Clamp(maxShapeSize, static_cast<int>(std::ceil(q)),
                                         static_cast<int>(std::clamp<long long>(hi, INT_MIN, INT_MAX)));
                }
            } else {
                error = "The board has no cell to cover.";
                return false;
            }
        }
        if (FillRegions(regions, 0, 0)) return true;
        error = "Could not fill board with shapes.";
        return false;
    }

    // Codes 0 and 1 mean the same as in cellTypes, and piece k becomes k + 2. Read it after a
    // successful Run: an uncovered cell has shapeIndex -1 and would come out as 1, like a block.
    std::vector<std::vector<int>> GetGrid() const {
        std::vector<std::vector<int>> grid;
        for (const auto& row : gridCells) {
            std::vector<int> codes;
            for (const CellData& cell : row)
                codes.push_back(cell.isBlank ? 0 : cell.isBlock ? 1 : cell.shapeIndex + 2);
            grid.push_back(codes);
        }
        return grid;
    }

    // Moves single cells between neighbouring pieces, 1000 times or until no move is left.
    template <typename Random>
    void RandomizeBoard(Random& random) {
        // The moves are listed afresh each time, since one move changes which others keep the
        // pieces connected and within their limits. Next must return an index below its second
        // argument.
        for (int iteration = 0; iteration < 1000; ++iteration) {
            std::vector<Grow> grows = GetPossibleGrows();
            if (grows.empty()) return;
            const Grow& grow = grows[static_cast<size_t>(random.Next(0, static_cast<int>(grows.size())))];
            gridCells[grow.fromCell->y + grow.yDir][grow.fromCell->x + grow.xDir].shapeIndex =
                grow.fromCell->shapeIndex;
        }
    }

    // Can be called from another thread while Run is searching. Nothing in the class clears the
    // flag, so the object finds no partition after that.
    void Stop() {
        std::lock_guard<std::mutex> lock(stopLock);
        stopping = true;
    }

private:
    struct Grow {
        CellData* fromCell;
        int xDir;
        int yDir;
    };

    // Uses shapeIndex as a vector index, so each open cell must already belong to a piece.
    std::vector<std::vector<CellData*>> GetShapeCells() {
        std::vector<std::vector<CellData*>> shapes(static_cast<size_t>(std::max(0, numShapes)));
        for (auto& row : gridCells)
            for (CellData& cell : row)
                if (!cell.isBlank && !cell.isBlock) shapes[cell.shapeIndex].push_back(&cell);
        return shapes;
    }

    // Lists each step by which a piece below the maximum size could take a neighbouring cell. A
    // cell that touches the piece on two sides is listed twice and so is twice as likely to be
    // drawn.
    std::vector<Grow> GetPossibleGrows() {
        std::vector<Grow> grows;
        for (auto& shape : GetShapeCells()) {
            if (static_cast<int>(shape.size()) >= maxShapeSize) continue;
            for (CellData* cell : shape)
                for (CellData* next : GetValidHexagonNeighbours(*cell, false, -1))
                    if (next->shapeIndex != cell->shapeIndex && CanGrow(*cell, *next))
                        grows.push_back(Grow{cell, next->x - cell->x, next->y - cell->y});
        }
        return grows;
    }

    // Tries the move, inspects the piece that loses the cell, then puts the cell back. That piece
    // was connected, so each part left of it touches toCell and a fill from the neighbours finds
    // them all. Taking the middle of a row of three leaves two parts and is refused; taking a
    // piece's only cell leaves none and is refused too.
    bool CanGrow(CellData& fromCell, CellData& toCell) {
        int p = toCell.shapeIndex;
        toCell.shapeIndex = fromCell.shapeIndex;
        std::vector<Region> parts = GetRegions(GetValidHexagonNeighbours(toCell, false, p), false, p);
        toCell.shapeIndex = p;
        return parts.size() == 1 && static_cast<int>(parts[0].cells.size()) >= minShapeSize;
    }

    // Unlike std::clamp, this is defined when lo exceeds hi, which Run can cause: 3 cells and 5
    // shapes give lo = 1 and hi = -1 for the maximum.
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

    bool Stopping() {
        std::lock_guard<std::mutex> lock(stopLock);
        return stopping;
    }

    // cellTypes is read as [y][x] and must cover yCells rows of xCells values; any code other than
    // 0 and 1 is an open cell. New cells carry marker 0, which no fill uses because the counter is
    // raised before each one.
    void CreateData() {
        gridCells.clear();
        for (int y = 0; y < yCells; ++y) {
            std::vector<CellData> row;
            for (int x = 0; x < xCells; ++x) {
                CellData cell;
                cell.x = x;
                cell.y = y;
                if (cellTypes) {
                    cell.isBlank = (*cellTypes)[y][x] == 0;
                    cell.isBlock = (*cellTypes)[y][x] == 1;
                }
                row.push_back(cell);
            }
            gridCells.push_back(row);
        }
    }

    // With onlyEmptyCells set, shapeIndex is ignored. Otherwise -1 accepts any open cell, and
    // another value only the cells of that piece.
    bool IsCellInRegion(const CellData& cell, bool onlyEmptyCells, int shapeIndex) const {
        if (onlyEmptyCells) return cell.IsEmpty();
        return !cell.isBlank && !cell.isBlock && (shapeIndex == -1 || cell.shapeIndex == shapeIndex);
    }

    void AddIfValid(std::vector<CellData*>& result, int x, int y, bool onlyEmptyCells, int shapeIndex) {
        if (x < 0 || y < 0 || x >= xCells || y >= yCells) return;
        CellData& cell = gridCells[y][x];
        if (IsCellInRegion(cell, onlyEmptyCells, shapeIndex)) result.push_back(&cell);
    }

    // Odd columns sit half a cell lower than even ones, so the diagonal neighbours differ: (1,0)
    // touches (2,1), and (2,1) in turn lists (1,0). The order of the calls sets the order of the
    // search, and with it which partition is found first.
    std::vector<CellData*> GetValidHexagonNeighbours(const CellData& cell, bool onlyEmptyCells,
                                                     int shapeIndex) {
        std::vector<CellData*> result;
        int x = cell.x;
        int y = cell.y;
        if (x % 2 == 1) {
            AddIfValid(result, x - 1, y, onlyEmptyCells, shapeIndex);
            AddIfValid(result, x, y - 1, onlyEmptyCells, shapeIndex);
            AddIfValid(result, x + 1, y, onlyEmptyCells, shapeIndex);
            AddIfValid(result, x + 1, y + 1, onlyEmptyCells, shapeIndex);
            AddIfValid(result, x, y + 1, onlyEmptyCells, shapeIndex);
            AddIfValid(result, x - 1, y + 1, onlyEmptyCells, shapeIndex);
        } else {
            AddIfValid(result, x - 1, y - 1, onlyEmptyCells, shapeIndex);
            AddIfValid(result, x, y - 1, onlyEmptyCells, shapeIndex);
            AddIfValid(result, x + 1, y - 1, onlyEmptyCells, shapeIndex);
            AddIfValid(result, x + 1, y, onlyEmptyCells, shapeIndex);
            AddIfValid(result, x, y + 1, onlyEmptyCells, shapeIndex);
            AddIfValid(result, x - 1, y, onlyEmptyCells, shapeIndex);
        }
        return result;
    }

    // Breadth-first fill. A cell may be queued by several neighbours before it is visited, so the
    // marker is tested on leaving the queue. The caller must have raised currentRegionMarker and
    // checked startCell.
    Region GetRegion(CellData* startCell, bool onlyEmptyCells, int shapeIndex) {
        Region region;
        std::queue<CellData*> queue;
        queue.push(startCell);
        while (!queue.empty()) {
            CellData* cell = queue.front();
            queue.pop();
            if (cell->regionMarker == currentRegionMarker) continue;
            region.cells.push_back(cell);
            cell->regionMarker = currentRegionMarker;
            for (CellData* next : GetValidHexagonNeighbours(*cell, onlyEmptyCells, shapeIndex))
                queue.push(next);
        }
        return region;
    }

    std::vector<Region> GetRegions() {
        ++currentRegionMarker;
        std::vector<Region> regions;
        for (int y = 0; y < yCells; ++y)
            for (int x = 0; x < xCells; ++x) {
                CellData& cell = gridCells[y][x];
                if (cell.IsEmpty() && cell.regionMarker != currentRegionMarker)
                    regions.push_back(GetRegion(&cell, true, -1));
            }
        return regions;
    }

    // Finds only the regions reachable from the given cells. All fills in one call share a marker,
    // so two cells of the same region yield it once.
    std::vector<Region> GetRegions(const std::vector<CellData*>& cells, bool onlyEmptyCells, int shapeIndex) {
        ++currentRegionMarker;
        std::vector<Region> regions;
        for (CellData* cell : cells)
            if (IsCellInRegion(*cell, onlyEmptyCells, shapeIndex) &&
                cell->regionMarker != currentRegionMarker)
                regions.push_back(GetRegion(cell, onlyEmptyCells, shapeIndex));
        return regions;
    }

    // Tries the largest size first and backs off until the rest also works out; 0 means no sum of
    // allowed sizes gives n. With sizes 3 to 4, n = 10 gives 4 + 3 + 3, so 3, while n = 5 gives 0.
    int GetMinNumShapesToFill(int n) {
        if (n < minShapeSize) return 0;
        for (int s = std::min(maxShapeSize, n); s >= minShapeSize; --s) {
            if (s == n) return 1;
            int k = GetMinNumShapesToFill(n - s);
            if (k > 0) return k + 1;
        }
        return 0;
    }

    // A cheap test that prunes the search: true does not promise a solution. The remaining pieces
    // must lie between the fewest and the most the regions can take. With sizes 3 to 5 and regions
    // of 7 and 9 cells, the fewest is 2 + 2 and the most 2 + 3, so only 4 or 5 pieces pass.
    bool CheckCanFillRemainingRegions(const std::vector<Region>& regions, int regionIndex, int shapeIndex) {
        if (Stopping()) return false;
        int remaining = numShapes - shapeIndex;
        if (static_cast<int>(regions.size()) - regionIndex > remaining) return false;
        if (regionIndex >= static_cast<int>(regions.size())) return remaining <= 0;
        int total = 0;
        int sum = 0;
        for (int i = regionIndex; i < static_cast<int>(regions.size()); ++i) {
            if (Stopping()) return false;
            int n = static_cast<int>(regions[i].cells.size());
            if (n < minShapeSize) return false;
            total += GetMinNumShapesToFill(n);
            if (total > remaining) return false;
            int m = n / minShapeSize;
            if (m == 0) return false;
            sum += m;
        }
        return sum >= remaining;
    }

    bool FillRegions(const std::vector<Region>& regions, int regionIndex, int shapeIndex) {
        if (Stopping()) return false;
        if (regionIndex >= static_cast<int>(regions.size())) return shapeIndex >= numShapes;
        if (!CheckCanFillRemainingRegions(regions, regionIndex, shapeIndex)) return false;
        const Region& region = regions[regionIndex];
        for (CellData* cell : region.cells) {
            if (Stopping()) break;
            // Each start cell gets its own empty piece, frontier and set of tried shapes.
            std::vector<CellData*> shape;
            std::vector<CellData*> allNeighbours;
            std::unordered_set<std::string> triedShapes;
            if (SpreadShape(regions, regionIndex, shapeIndex, region, cell, shape, allNeighbours,
                            triedShapes))
                return true;
        }
        return false;
    }

    // Keeps the piece ordered by x, then y, so its key does not depend on the order in which cells
    // joined: (2,1) and (1,3) give "1_3_2_1_" either way.
    static std::string InsertSorted(CellData* cellToInsert, std::vector<CellData*>& shape) {
        auto at = shape.begin();
        while (at != shape.end() &&
               !((*at)->x > cellToInsert->x || ((*at)->x == cellToInsert->x && (*at)->y > cellToInsert->y)))
            ++at;
        shape.insert(at, cellToInsert);
        std::string key;
        for (CellData* cell : shape) key += std::to_string(cell->x) + "_" + std::to_string(cell->y) + "_";
        return key;
    }

    // The cell must be in shape, as erasing the end iterator is undefined.
    static void Undo(CellData* cell, std::vector<CellData*>& shape) {
        shape.erase(std::find(shape.begin(), shape.end(), cell));
        cell->shapeIndex = -1;
    }

    // Grows before it places, so larger pieces are tried ahead of the smaller ones they contain.
    // allNeighbours is the frontier shared by the whole recursion, and a call that fails without a
    // stop must leave it, shape and the grid as it found them.
    bool SpreadShape(const std::vector<Region>& regions, int regionIndex, int shapeIndex,
                     const Region& region, CellData* cell, std::vector<CellData*>& shape,
                     std::vector<CellData*>& allNeighbours, std::unordered_set<std::string>& triedShapes) {
        if (Stopping()) return false;
        cell->shapeIndex = shapeIndex;
        std::string key = InsertSorted(cell, shape);
        if (triedShapes.count(key)) {
            Undo(cell, shape);
            return false;
        }
        triedShapes.insert(key);
        if (static_cast<int>(shape.size()) < maxShapeSize) {
            size_t length = allNeighbours.size();
            for (CellData* next : GetValidHexagonNeighbours(*cell, true, -1))
                if (std::find(allNeighbours.begin(), allNeighbours.end(), next) == allNeighbours.end())
                    allNeighbours.push_back(next);
            for (size_t i = 0; i < allNeighbours.size(); ++i) {
                // A stop returns without undoing, so the grid may keep part of a piece. The
                // callers see the flag too and unwind.
                if (Stopping()) return false;
                CellData* c = allNeighbours[i];
                // The chosen cell leaves the frontier while it is part of the piece and returns to
                // the same position, so index i still steps through the list in order.
                allNeighbours.erase(allNeighbours.begin() + static_cast<std::ptrdiff_t>(i));
                if (SpreadShape(regions, regionIndex, shapeIndex, region, c, shape, allNeighbours,
                                triedShapes))
                    return true;
                allNeighbours.insert(allNeighbours.begin() + static_cast<std::ptrdiff_t>(i), c);
            }
            // Drops only the neighbours this cell added; those before length belong to the
            // callers.
            allNeighbours.erase(allNeighbours.begin() + static_cast<std::ptrdiff_t>(length),
                                allNeighbours.end());
            if (static_cast<int>(shape.size()) < minShapeSize) {
                Undo(cell, shape);
                return false;
            }
        }
        if (ShapePlaced(regions, regionIndex, shapeIndex, region)) return true;
        Undo(cell, shape);
        return false;
    }

    bool ShapePlaced(const std::vector<Region>& regions, int regionIndex, int shapeIndex,
                     const Region& region) {
        if (Stopping()) return false;
        std::vector<Region> rest = GetRegions(region.cells, true, -1);
        if (rest.empty()) return FillRegions(regions, regionIndex + 1, shapeIndex + 1);
        // What is left of the region may have split, so the pieces of it go first, followed by the
        // regions not yet started. If a region of 10 loses 4 cells and splits into 2 and 4, with
        // one region of 7 waiting, the new list is 2, 4, 7.
        std::vector<Region> next = rest;
        for (size_t i = static_cast<size_t>(regionIndex) + 1; i < regions.size(); ++i)
            next.push_back(regions[i]);
        return FillRegions(next, 0, shapeIndex + 1);
    }

    // Guards stopping only; the grid has no lock of its own.
    std::mutex stopLock;
    bool stopping = false;
};
