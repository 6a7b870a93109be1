#pragma once

#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "generator/GeneratorFailedStates.h"
#include "generator/GeneratorFeasibility.h"
#include "generator/GeneratorRandom.h"
#include "generator/GeneratorTriedShapes.h"
#include "generator/Worker.h"

// Cuts the coverable cells of a board into a given number of connected pieces with sizes in
// a given range (exhaustive depth-first search), then moves single cells between neighbouring
// pieces at random so that runs on the same board differ. Runs on its own thread; the owner
// polls Stopped() and then reads `error` or GetGrid().
//
// The board is held in flat arrays (one entry per cell, row by row) with the six neighbours of
// every cell listed once up front; a piece is identified by the sorted list of its cells.
class AutoGenerationWorker : public Worker {
public:
    struct CellData {
        int x = 0;
        int y = 0;
        bool isBlank = false;
        bool isBlock = false;
        int shapeIndex = -1;  // -1 while no piece covers the cell
        int regionMarker = 0;
        [[nodiscard]] bool IsEmpty() const { return !isBlock && !isBlank && shapeIndex == -1; }
    };

    // The working grid: yCells rows of xCells cells, stored row by row.
    struct Data {
        std::vector<CellData> gridCells;
        int xCells = 0;
        [[nodiscard]] CellData& At(int x, int y) { return gridCells[static_cast<size_t>(y * xCells + x)]; }
        [[nodiscard]] const CellData& At(int x, int y) const {
            return gridCells[static_cast<size_t>(y * xCells + x)];
        }
    };

    // Cells (indices into Data::gridCells) in the order a search reached them.
    struct Region {
        std::vector<int> cells;
    };

    // Hands the cell at (fromCell.x + xDir, fromCell.y + yDir) to fromCell's piece.
    struct Grow {
        int fromCell = 0;  // index into Data::gridCells
        int xDir = 0;
        int yDir = 0;
    };

    using CellTypes = std::vector<std::vector<int>>;
    // The failure text of a run that found no fill (a board decided without a search adds why).
    static constexpr const char* FILL_FAILED = "Could not fill board with shapes.";

    AutoGenerationWorker(int xCells, int yCells, std::optional<CellTypes> cellTypes, int numShapes,
                         int minShapeSize, int maxShapeSize);

    bool junk = false;  // set by the owner when the run places obstacle pieces
    int xCells;
    int yCells;
    std::optional<CellTypes> cellTypes;  // [y][x]: 0 blank, 1 block, anything else coverable
    int numShapes;
    int minShapeSize;
    int maxShapeSize;
    Data data;
    int currentRegionMarker = 0;
    GeneratorRandom random;
    // Tools turn this off to read the partition exactly as the search found it.
    bool randomize = true;
    // Ends the search as failed once it has run this long; none means no limit.
    std::optional<std::chrono::steady_clock::duration> timeLimit;
    bool timedOut = false;  // set when the time limit ended the search
    // How many tried pieces the search may remember at once (a bound on its memory).
    size_t triedShapesCapacity = GeneratorTriedShapes::DEFAULT_CAPACITY;
    // How many board states known to fail the search may remember at once.
    size_t failedStatesCapacity = GeneratorFailedStates::DEFAULT_CAPACITY;

    void DoWork() override;
    void Begin() override {}
    void SetStopped() override;
    virtual void CreateData();
    // The connected areas of empty cells, scanning the board row by row.
    virtual std::vector<Region> GetRegions();

    // yCells rows of xCells level-text codes: 0 blank, 1 block, piece k as k + 2.
    [[nodiscard]] CellTypes GetGrid() const;

    // The six neighbour candidates of (x, y) in search order (odd columns sit half a cell lower).
    [[nodiscard]] static std::array<std::pair<int, int>, 6> HexagonNeighbourCandidates(int x, int y);
    // Candidates inside the board that pass IsCellInRegion, as cell indices.
    [[nodiscard]] std::vector<int> GetValidHexagonNeighbours(int cell, bool onlyEmptyCells,
                                                             int shapeIndex) const;
    [[nodiscard]] bool IsCellInRegion(const CellData& cell, bool onlyEmptyCells, int shapeIndex) const;

    // The number of pieces a first largest-first split of n cells uses; 0 when none exists.
    [[nodiscard]] int GetMinNumShapesToFill(int n);

private:
    // The search runs as a loop over explicit stacks, so board size never limits its depth. It
    // keeps its working lists on stacks shared by the piece levels: a level's lists lie above
    // those of the levels below it and are gone again when it fails, so a run allocates nothing
    // per step. Regions and region lists are spans into those stacks.
    struct RegionSpan {
        int begin = 0;  // into regionCells; below 0, -1 - the first cell of a region kept without its list
        int size = 0;
    };
    // A list of regions: `count` regions from regionLists[begin], then the regions of list
    // `tail` from its region `tailIndex` on (none when tail is NO_LIST). A level's list shares the
    // later regions of the list below instead of copying them. tailIndex is always below the
    // tail's own count, so stepping through a list never meets an empty stretch.
    struct RegionList {
        int begin = 0;  // into regionLists
        int count = 0;
        int tail = NO_LIST;
        int tailIndex = 0;
        int length = 0;  // all regions of the list, its tail's included
    };
    static constexpr int NO_LIST = -1;
    // A place in a list: region `index` of list `list`, or the end when list is NO_LIST.
    struct ListPos {
        int list = NO_LIST;
        int index = 0;
    };
    // One piece level: the regions left, the region the piece is cut from and the starting cell
    // being tried; its growth steps are spreads[spreadBase ...], its candidate cells
    // candidates[candidatesBegin ...].
    struct Level {
        ListPos at;  // the region the piece is cut from, in the list of regions left
        RegionSpan region;
        int nextStart = 0;  // index into the region of the next starting cell
        size_t spreadBase = 0;
        size_t candidatesBegin = 0;
        size_t triedBase = 0;
        int stamp = 0;  // marks this level's candidates in candidateStamp
    };
    // One growth step: the cell it added, the piece's hash and tried-piece entry after it, the
    // top of the candidates before it added its neighbours, and the next candidate it tries.
    struct Spread {
        int cell = 0;
        std::uint64_t hash = 0;
        int entry = GeneratorTriedShapes::NONE;
        size_t mark = 0;
        size_t next = 0;
        size_t cellsBase = 0;  // regionCells, regionLists and lists before the piece was placed
        size_t listBase = 0;
        size_t listsBase = 0;
    };

    void BuildTables();
    // Why the board cannot be filled with the sizes as they stand, when that is clear without a
    // search; none otherwise.
    [[nodiscard]] std::optional<std::string> FillProblem() const;
    // The coverable cells as a graph of neighbours; cellOf maps each vertex to its cell.
    [[nodiscard]] std::vector<std::vector<int>> CoverableGraph(std::vector<int>& cellOf) const;
    // Pieces of one or two cells laid from a maximum matching; false when it has too few pairs.
    bool FillFromPairs();
    // Counts a search step; true once a step budget is set and spent.
    [[nodiscard]] bool BudgetSpent();
    // Steps the search of a board of one- and two-cell pieces takes before the matching fills it.
    static constexpr std::uint64_t PAIR_SEARCH_STEPS = 8'000'000;
    std::optional<std::uint64_t> stepBudget;
    std::uint64_t searchSteps = 0;
    bool budgetSpent = false;
    // While the fill runs, each cell's state lives in cellState: -1 - piece for a covered cell,
    // the stamp of the last region search that reached it (>= 0) for an empty one.
    static constexpr int COVERED_SENTINEL = INT_MIN;
    void BeginSearchState();
    void EndSearchState();
    void NextSearchMarker();
    [[nodiscard]] bool Empty(int cell) const { return cellState[static_cast<size_t>(cell)] >= 0; }
    int FloodEmpty(int start, std::vector<int>& out);

    [[nodiscard]] ListPos Next(ListPos pos) const;
    [[nodiscard]] int Remaining(ListPos pos) const;
    [[nodiscard]] const RegionSpan& RegionAt(ListPos pos) const;
    // Whether the regions from `pos` on can still take the pieces from shapeIndex on.
    [[nodiscard]] bool CheckCanFillRemainingRegions(ListPos pos, int shapeIndex);
    // Whether the regions left can hold the pieces left, counting cells only: false only for
    // states from which no partition exists.
    [[nodiscard]] bool CountsCanSucceed(ListPos pos, int shapeIndex);
    [[nodiscard]] bool PieceCanBePlaced(int shapeIndex) const;
    // Whether the piece being grown, now `size` cells, or any piece grown further from it can
    // still be placed by the counts.
    [[nodiscard]] bool PieceCanStillFit(int size, int shapeIndex) const;
    // The depth-first fill of every region; true with the partition in cellState.
    [[nodiscard]] bool FillAll(ListPos first);
    // The fill's steps, each returning the one that comes next.
    enum class FillStep {
        EnterFill,
        NextStart,
        EnterSpread,
        SpreadLoop,
        Place,
        FillFailed,
        SpreadFailed,
        Filled
    };
    FillStep EnterFill(ListPos call);
    FillStep NextStart(int& cell);
    FillStep EnterSpread(int cell);
    void AddCandidates(int cell, int levelStamp);
    FillStep SpreadLoop(int& cell);
    FillStep PlacePiece(ListPos& call);
    void SplitRest(const RegionSpan& region, int shapeIndex);
    FillStep TakeBackPiece();
    // Reads the clock once enough work has been done since the last reading: 1024 steps, or
    // fewer when they walked large regions (a step over a huge board can take milliseconds).
    [[nodiscard]] bool TimeIsUp();
    // A cell joins the piece being grown, or leaves it; the counts and hashes of the empty
    // cells follow.
    void Cover(int cell, int covered);
    void Uncover(int cell);
    // The cells of a region kept without its list, in the region's order, into walkQueue.
    void WalkRegion(int start, int covered);

    void RandomizeBoard();
    // The cells of every piece, piece by piece and in scan order within a piece, into
    // shapeOrder; shapeStart[k] ... shapeStart[k + 1] are piece k's.
    void GetShapeCells();
    // Fills `grows` with every allowed move, pieces in order, cells in scan order.
    void GetPossibleGrows(std::vector<Grow>& grows);
    [[nodiscard]] bool CanGrow(int fromCell, int toCell);
    [[nodiscard]] bool CanLeave(int fromCell, int toCell);
    [[nodiscard]] int CountGrows(int cell);

    std::vector<int> neighbours;  // six slots per cell: coverable neighbours in search order
    std::vector<std::uint8_t> neighbourCount;
    std::vector<int> sortRank;  // x * yCells + y: the order of a piece's key
    std::vector<std::uint64_t> cellHash;
    std::vector<std::uint64_t> cellHash2;
    std::vector<int> minShapesMemo;  // GetMinNumShapesToFill by n
    std::vector<int> floodQueue;
    std::vector<int> cellState;  // one more entry than cells: the sentinel
    std::vector<Level> levels;
    std::vector<Spread> spreads;
    std::vector<int> candidates;
    std::vector<int> candidateSaved;  // the stamp each candidate had before it was pushed
    std::vector<int> candidateStamp;  // per cell: the innermost level whose candidates hold it
    std::vector<int> regionCells;
    // Region lists kept at once, in cells; deep searches of huge boards walk regions again instead.
    static constexpr size_t REGION_CELLS_BUDGET = size_t{1} << 22;
    std::vector<int> walkQueue;
    std::vector<int> walkStamp;
    int walkMarker = 0;
    std::vector<RegionSpan> regionLists;
    std::vector<RegionList> lists;
    GeneratorTriedShapes triedShapes;
    GeneratorFailedStates failedStates;
    std::uint64_t emptyHash = 0;  // of the covered cells, which tells the empty ones
    std::uint64_t emptyHash2 = 0;
    long long emptyCells = 0;  // coverable cells no piece holds yet, while the fill runs
    bool prune = false;        // the sizes allow the count pruning (minimum <= maximum)
    std::chrono::steady_clock::time_point deadline;
    unsigned stepsToClockCheck = 0;
    std::size_t cellsWalked = 0;  // by region walks since the last step
    std::vector<int> shapeOrder;
    std::vector<int> shapeStart;
    std::vector<int> shapeNext;
    std::vector<int> randomPieceSize;     // cells per piece while the board is randomised
    std::vector<std::int8_t> leaveCache;  // CanGrow of a cell while its piece is unchanged; -1 unknown
    bool filled = false;
};
