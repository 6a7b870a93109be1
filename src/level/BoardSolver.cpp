/*
 * Counts the ways a level's pieces fit on its open cells by backtracking, and turns the effort
 * into a difficulty figure. Solve marks the open cells, has ClassBuilder group pieces that can
 * take the same forms and list their lays under the smallest cell each covers, then hands both to
 * Search. Search goes through the cells in index order and either lays a piece on the first free
 * one or leaves it empty. Pieces of one class are interchangeable, so swapping them adds no
 * solution. The first solution is finally translated back into each piece's own anchor and turn.
 */
#include "level/BoardSolver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

#include "level/HexGeometry.h"

namespace {

// A piece's form in one orientation, independent of where it lies: its cells in axial
// coordinates relative to the smallest, sorted.
using Form = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Sorting makes the order of the cells irrelevant, and subtracting the smallest removes the
// position: (2,1),(1,3) becomes (0,0),(1,-2). Taking the same pair from each cell keeps the sort
// order. The list must not be empty, because front() is read.
Form FormOf(const std::vector<CellPos>& cells) {
    Form form;
    for (const CellPos& c : cells) {
        const HexGeometry::Axial a = HexGeometry::ToAxial(c);
        form.emplace_back(a.q, a.r);
    }
    std::sort(form.begin(), form.end());
    const auto base = form.front();
    for (auto& p : form) p = {p.first - base.first, p.second - base.second};
    return form;
}

// One way to lay a piece of a class: its board cells (as indices) and how it got there.
struct Lay {
    std::vector<int> cells;
    BoardSolver::Placement placement;
};

// Pieces of one form: how many are left to lay, which piece numbers they are, and their lays
// by the smallest cell each covers.
struct PieceClass {
    std::vector<int> pieces;
    // Counts down as pieces are laid and back up on backtracking; it also selects which piece
    // number is laid next.
    int left = 0;
    std::vector<std::vector<Lay>> byFirstCell;
};

class Search {
public:
    Search(int cellCount, std::vector<char> open, std::vector<PieceClass> pieceClasses, int spareCells,
           const BoardSolver::Options& searchOptions)
        : free(std::move(open)), classes(std::move(pieceClasses)), spare(spareCells), options(searchOptions) {
        (void)cellCount;
        for (const PieceClass& k : this->classes) piecesLeft += k.left;
    }

    void Run() { Step(0); }

    std::uint64_t solutions = 0;
    std::uint64_t nodes = 0;
    bool stopped = false;
    std::vector<std::pair<int, const Lay*>> chosen;
    std::vector<std::pair<int, const Lay*>> first;

private:
    // Every cell before `from` is already covered, blocked or deliberately left empty. Each call
    // undoes its own changes before it returns, so the caller finds free, spare and the counters
    // as they were.
    void Step(int from) {
        if (stopped) return;
        if (piecesLeft == 0) {
            // Copied, because `chosen` is unwound as the recursion returns.
            if (solutions == 0) first = chosen;
            // Reaching the limit counts as stopped, so Solve then reports an incomplete search
            // even if no further solution exists.
            if (++solutions >= options.maxSolutions) stopped = true;
            return;
        }
        int cell = from;
        while (cell < static_cast<int>(free.size()) && !free[static_cast<std::size_t>(cell)]) ++cell;
        if (cell >= static_cast<int>(free.size())) return;
        for (PieceClass& k : classes) {
            if (k.left == 0) continue;
            // Lower cells are settled, so a piece covering this cell must have it as its smallest;
            // this one list per class is enough.
            for (const Lay& lay : k.byFirstCell[static_cast<std::size_t>(cell)]) {
                if (!std::all_of(lay.cells.begin(), lay.cells.end(),
                                 [this](int c) { return free[static_cast<std::size_t>(c)] != 0; }))
                    continue;
                // Only lays that fit count as nodes. Nothing has been changed for this lay yet, so
                // the early return has nothing to undo.
                if (++nodes > options.maxNodes) {
                    stopped = true;
                    return;
                }
                for (int c : lay.cells) free[static_cast<std::size_t>(c)] = 0;
                --k.left;
                --piecesLeft;
                // Hands out the numbers of a class in list order. With three pieces, the first lay
                // brings left to 2 and takes index 3 - 1 - 2 = 0, the next takes index 1. The
                // fixed order is what keeps swapped equal pieces from counting as new solutions.
                const int piece = k.pieces[k.pieces.size() - 1 - static_cast<std::size_t>(k.left)];
                // The pointer refers into `classes`, whose lays do not change during the search,
                // so it is valid as long as this Search lives.
                chosen.emplace_back(piece, &lay);
                Step(cell + 1);
                chosen.pop_back();
                ++piecesLeft;
                ++k.left;
                for (int c : lay.cells) free[static_cast<std::size_t>(c)] = 1;
                // Checked after the undo, so the state is restored even when the search is cut
                // short.
                if (stopped) return;
            }
        }
        // The cell may also stay empty while the board has cells to spare.
        if (spare > 0) {
            // Spare starts as open cells minus piece cells: 20 open cells and 18 piece cells allow
            // two empty ones per solution.
            --spare;
            free[static_cast<std::size_t>(cell)] = 0;
            Step(cell + 1);
            free[static_cast<std::size_t>(cell)] = 1;
            ++spare;
        }
    }

    std::vector<char> free;
    std::vector<PieceClass> classes;
    int spare = 0;
    int piecesLeft = 0;
    const BoardSolver::Options& options;
};

// The smallest axial pair, the same one FormOf subtracts, so the difference between two such pairs
// is the shift from one cell list to the other.
std::pair<std::int64_t, std::int64_t> Lowest(const std::vector<CellPos>& cells) {
    std::pair<std::int64_t, std::int64_t> low{INT64_MAX, INT64_MAX};
    for (const CellPos& c : cells) {
        const HexGeometry::Axial a = HexGeometry::ToAxial(c);
        low = std::min(low, std::pair<std::int64_t, std::int64_t>{a.q, a.r});
    }
    return low;
}

// How a piece of its own cells lies on the given board cells: the turn that gives it their form
// and where its Anchor lands. Pieces of one class share lays, but each has its own first cell.
std::optional<BoardSolver::Placement> PlacementOf(const std::vector<CellPos>& pieceCells,
                                                  const std::vector<CellPos>& boardCells, bool allowTurns) {
    const Form target = FormOf(boardCells);
    for (int turns = 0; turns < (allowTurns ? 6 : 1); ++turns) {
        const std::vector<CellPos> turned =
            turns == 0 ? pieceCells : HexGeometry::RotateCells(pieceCells, turns);
        if (FormOf(turned) != target) continue;
        const auto from = Lowest(turned);
        const auto to = Lowest(boardCells);
        const HexGeometry::Axial front = HexGeometry::ToAxial(turned.front());
        // Shifts the piece's first cell by the distance between the two lowest cells. With lowest
        // (1,2) on the piece, lowest (4,0) on the board and first cell (2,2), the anchor is (5,0).
        const auto anchor =
            HexGeometry::FromAxial({front.q - from.first + to.first, front.r - from.second + to.second});
        if (anchor) return BoardSolver::Placement{*anchor, turns};
    }
    return std::nullopt;
}

// Marks the board's open cells (row by row) and returns how many there are.
int OpenCellsOf(const LevelData& level, std::vector<char>& open) {
    const int width = level.XCells();
    const int height = level.YCells();
    open.assign(static_cast<std::size_t>(width * height), 0);
    int openCells = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (level.CellTypeAt(x, y) == LevelData::CellType::Normal) {
                open[static_cast<std::size_t>(y * width + x)] = 1;
                ++openCells;
            }
    return openCells;
}

// Groups pieces by form (all the forms they can take, when they may turn) and lists each new
// class's lays on the open cells.
class ClassBuilder {
public:
    ClassBuilder(int boardWidth, int boardHeight, const std::vector<char>& openCells, bool turns)
        : width(boardWidth), height(boardHeight), open(openCells), allowTurns(turns) {}

    void Add(const LevelData::Shape& shape) {
        const auto& cells = shape.originCellPositions;
        // FormOf needs at least one cell, and the index later addresses the placements vector. A
        // skipped shape counts towards neither the cells nor the pieces to lay.
        if (cells.empty() || shape.index < 0) return;
        pieceCells += static_cast<int>(cells.size());
        highest = std::max(highest, shape.index);
        std::vector<std::pair<int, std::vector<CellPos>>> orientations;
        std::vector<Form> forms;
        for (int turns = 0; turns < (allowTurns ? 6 : 1); ++turns) {
            std::vector<CellPos> turned = turns == 0 ? cells : HexGeometry::RotateCells(cells, turns);
            Form form = FormOf(turned);
            // Keeping a repeated form would list the same cells twice and count each solution
            // using them more than once. A one-cell piece keeps one form out of six turns.
            if (std::find(forms.begin(), forms.end(), form) != forms.end()) continue;  // a symmetric turn
            forms.push_back(std::move(form));
            orientations.emplace_back(turns, std::move(turned));
        }
        // Sorted, the forms no longer depend on the orientation the piece was given in, so pieces
        // that differ only by an allowed turn share a class.
        std::vector<Form> key = forms;
        std::sort(key.begin(), key.end());
        // The index is that of the class pushed at the end of this method; emplace leaves an
        // existing entry alone.
        auto [it, added] = classOf.emplace(key, classes.size());
        if (!added) {
            PieceClass& k = classes[it->second];
            k.pieces.push_back(shape.index);
            ++k.left;
            return;
        }
        PieceClass k;
        k.pieces.push_back(shape.index);
        k.left = 1;
        k.byFirstCell.assign(static_cast<std::size_t>(width * height), {});
        for (const auto& [turns, turned] : orientations) AddLays(k, turns, turned);
        classes.push_back(std::move(k));
    }

    std::vector<PieceClass> classes;
    int pieceCells = 0;
    int highest = -1;

private:
    // Every open spot where one orientation fits, filed under the smallest cell it covers.
    void AddLays(PieceClass& k, int turns, const std::vector<CellPos>& turned) const {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto mapped =
                    HexGeometry::MapShapeOntoGrid(turned, turned.front(), {x, y}, width, height);
                if (!mapped) continue;
                Lay lay;
                lay.placement = {{x, y}, turns};
                bool fits = true;
                for (const CellPos& c : *mapped) {
                    const int i = c.y * width + c.x;
                    if (!open[static_cast<std::size_t>(i)]) fits = false;
                    lay.cells.push_back(i);
                }
                if (!fits) continue;
                const int firstCell = *std::min_element(lay.cells.begin(), lay.cells.end());
                k.byFirstCell[static_cast<std::size_t>(firstCell)].push_back(std::move(lay));
            }
    }

    int width;
    int height;
    // Refers to Solve's vector, which is moved into Search later, so pieces must be added before
    // that.
    const std::vector<char>& open;
    bool allowTurns;
    std::map<std::vector<Form>, std::size_t> classOf;
};

// The first solution's lays, told as each piece's own placement (indexed by piece number).
std::vector<BoardSolver::Placement> FirstPlacements(const LevelData& level,
                                                    const std::vector<std::pair<int, const Lay*>>& first,
                                                    int highest, bool allowTurns) {
    const int width = level.XCells();
    // Sized by the highest piece number, so numbers without a laid piece keep a default placement.
    std::vector<BoardSolver::Placement> placements(static_cast<std::size_t>(highest + 1));
    std::map<int, const std::vector<CellPos>*> cellsOf;
    for (const LevelData::Shape& shape : level.Shapes()) cellsOf[shape.index] = &shape.originCellPositions;
    for (const auto& [piece, lay] : first) {
        std::vector<CellPos> board;
        // Reverses y * width + x: on a board 5 wide, index 13 is x 3, y 2.
        for (int c : lay->cells) board.emplace_back(c % width, c / width);
        if (auto p = PlacementOf(*cellsOf[piece], board, allowTurns))
            placements[static_cast<std::size_t>(piece)] = *p;
    }
    return placements;
}

}  // namespace

BoardSolver::Result BoardSolver::Solve(const std::string& levelText, const Options& options) {
    const LevelData level(levelText, "0", 0);
    return Solve(level, options);
}

BoardSolver::Result BoardSolver::Solve(const LevelData& level, const Options& options) {
    Result result;
    if (!level.ParseLevelFile() || level.Shapes().empty()) return result;
    std::vector<char> open;
    const int openCells = OpenCellsOf(level, open);
    ClassBuilder builder(level.XCells(), level.YCells(), open, options.allowTurns);
    for (const LevelData::Shape& shape : level.Shapes()) builder.Add(shape);
    // More piece cells than open cells can never fit, so the answer is final without a search.
    if (builder.classes.empty() || builder.pieceCells > openCells) {
        result.complete = true;
        return result;
    }

    const int cellCount = level.XCells() * level.YCells();
    // Moving the classes out leaves the builder's integer counts intact; `highest` is still read
    // below.
    Search search(cellCount, std::move(open), std::move(builder.classes), openCells - builder.pieceCells,
                  options);
    search.Run();
    result.solutions = search.solutions;
    result.nodes = search.nodes;
    result.complete = !search.stopped;
    if (result.solutions > 0)
        result.first = FirstPlacements(level, search.first, builder.highest, options.allowTurns);
    result.difficulty = result.solutions > 0 ? Difficulty(result.nodes, result.solutions) : 0.0;
    return result;
}

// Base-2 logarithm of one plus the nodes per solution: 700 nodes for 100 solutions give log2(8) =
// 3. A solution count of zero is treated as one to avoid dividing by zero.
double BoardSolver::Difficulty(std::uint64_t nodes, std::uint64_t solutions) {
    const double perSolution =
        static_cast<double>(nodes) / static_cast<double>(std::max<std::uint64_t>(1, solutions));
    return std::log2(1.0 + perSolution);
}

// Averages consecutive groups. The last may be shorter and is divided by its own length: seven
// levels in groups of three give groups of 3, 3 and 1. A group size below one acts as one.
std::vector<double> BoardSolver::Curve(const std::vector<double>& byLevel, int groupSize) {
    std::vector<double> curve;
    const auto size = static_cast<std::size_t>(std::max(1, groupSize));
    for (std::size_t i = 0; i < byLevel.size(); i += size) {
        const std::size_t end = std::min(byLevel.size(), i + size);
        double sum = 0.0;
        for (std::size_t j = i; j < end; ++j) sum += byLevel[j];
        curve.push_back(sum / static_cast<double>(end - i));
    }
    return curve;
}

// Compares neighbouring points only: 3, 5, 4, 1 gives 3, from 4 to 1, not the 4 from 5 to 1. A
// curve that never falls, or has fewer than two points, gives 0.
double BoardSolver::LargestFall(const std::vector<double>& curve) {
    double fall = 0.0;
    for (std::size_t i = 1; i < curve.size(); ++i) fall = std::max(fall, curve[i - 1] - curve[i]);
    return fall;
}
