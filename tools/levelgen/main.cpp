// levelgen: cuts a board into pieces with the level generator.
//
//   levelgen --cols X --rows Y --pieces N --min A --max B [--mask ROWS] [--seed S] [--timeout SECONDS]
//            [--no-randomize]
//       prints one level text; ROWS lists the board rows from the top as digits of cell types
//       (0 blank, 1 block, 2 coverable) separated by commas, e.g. 0220,2222,2212.
//   levelgen --pack RECIPE.json --out FILE.json
//       builds whole packs from a recipe into game-table rows.
//   levelgen --grade [LEVELS.json] [--table PACK.json] [--plot CURVES.svg]
//       solves every level and prints each one's difficulty and each pack's curve by tens.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Grade.h"
#include "PackBuilder.h"
#include "engine/Number.h"
#include "generator/AutoGenerationWorker.h"
#include "generator/GeneratorLevelText.h"

namespace {

// Turns the command line into one of three jobs and an exit code. The flags are first gathered
// into a map from name to value; a grade request is handled before a pack request, and with
// neither the flags describe a single board for AutoGenerationWorker. For that board the sizes,
// mask and piece counts are checked before the worker is built. The exit code is 2 for a bad
// command line, 1 for a job that failed and 0 for success.
constexpr const char* USAGE =
    "usage: levelgen --cols X --rows Y --pieces N --min A --max B [--mask ROWS] [--seed S]\n"
    "                [--timeout SECONDS] [--no-randomize]\n"
    "       levelgen --pack RECIPE.json --out FILE.json\n"
    "       levelgen --grade [LEVELS.json] [--table PACK.json] [--plot CURVES.svg]\n";

// Board rows from the top, one digit per cell; nothing when a row is malformed.
std::optional<AutoGenerationWorker::CellTypes> ParseMask(const std::string& text, int cols, int rows) {
    AutoGenerationWorker::CellTypes types;
    std::vector<int> row;
    // Runs one step past the end, so the last row is closed by the same branch as a comma. A
    // trailing comma therefore opens an empty row, which fails the width check because `cols` is
    // at least 1.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',') {
            if (static_cast<int>(row.size()) != cols) return std::nullopt;
            types.push_back(row);
            row.clear();
        } else if (text[i] >= '0' && text[i] <= '2') {
            row.push_back(text[i] - '0');
        } else {
            return std::nullopt;
        }
    }
    if (static_cast<int>(types.size()) != rows) return std::nullopt;
    return types;
}

// Returns the exit code as well as printing, so that callers can end main with `return Fail(...)`.
int Fail(const std::string& message) {
    std::cerr << "levelgen: " << message << "\n" << USAGE;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    bool noRandomize = false;
    // Being optional, it tells "--grade without a file" (an empty string) from "no --grade at
    // all".
    std::optional<std::string> grade;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--no-randomize") {
            noRandomize = true;
        } else if (name == "--grade") {
            // The file is optional: the next argument is taken only if it does not start with
            // "--". In `--grade --plot c.svg` the levels file stays empty and --plot is read in
            // the next round.
            grade = i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0 ? argv[++i] : "";
        } else if (name.rfind("--", 0) == 0 && i + 1 < argc) {
            // A repeated flag keeps its last value. A flag that ends the line has no value to take
            // and falls through to the error below.
            args[name] = argv[++i];
        } else {
            return Fail("unexpected argument " + name);
        }
    }

    if (grade)
        return RunGrade(*grade, args.count("--table") ? args["--table"] : "", std::cout, std::cerr,
                        args.count("--plot") ? args["--plot"] : "");

    if (args.count("--pack")) {
        if (!args.count("--out")) return Fail("--pack needs --out");
        std::string message;
        if (!BuildPacks(args["--pack"], args["--out"], message)) {
            std::cerr << "levelgen: " << message << "\n";
            return 1;
        }
        std::cout << message << "\n";
        return 0;
    }

    std::map<std::string, int> numbers;
    for (const char* name : {"--cols", "--rows", "--pieces", "--min", "--max"}) {
        if (!args.count(name)) return Fail(std::string("missing ") + name);
        auto value = engine::ParseNumber(args[name]);
        if (!value) return Fail(std::string("not a whole number: ") + name);
        numbers[name] = *value;
    }
    int cols = numbers["--cols"];
    int rows = numbers["--rows"];
    if (cols < 1 || rows < 1 || cols > 256 || rows > 256)
        return Fail("the board needs 1 ... 256 columns and rows");

    std::optional<AutoGenerationWorker::CellTypes> mask;
    if (args.count("--mask")) {
        mask = ParseMask(args["--mask"], cols, rows);
        if (!mask) return Fail("the mask must hold --rows rows of --cols digits 0, 1 or 2");
    }

    const int pieces = numbers["--pieces"];
    const int min = numbers["--min"];
    const int max = numbers["--max"];
    if (min < 1 || max < 1) return Fail("--min and --max must be at least 1");
    if (max < min) return Fail("--max must not be smaller than --min");
    // Without a mask every cell counts; with one only the 2s do. The mask 0220,2222,2212 has 2 + 4
    // + 3 = 9 of them, so --pieces may be 1 to 9.
    long long coverable = static_cast<long long>(cols) * rows;
    if (mask) {
        coverable = 0;
        for (const auto& row : *mask)
            for (int type : row) coverable += type == 2 ? 1 : 0;
    }
    if (pieces < 1 || pieces > coverable)
        return Fail("--pieces must be 1 ... " + std::to_string(coverable) + " (the cells to cover)");

    std::optional<double> timeout;
    if (args.count("--timeout")) {
        const std::string& text = args["--timeout"];
        char* end = nullptr;
        double seconds = std::strtod(text.c_str(), &end);
        // `end` must have reached the terminator, which refuses "5s". The finite test refuses
        // "inf" and "nan", which strtod accepts, and the upper limit keeps the conversion to clock
        // ticks below in range.
        if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 1e6)
            return Fail("--timeout must be a number of seconds above 0");
        timeout = seconds;
    }

    AutoGenerationWorker worker(cols, rows, mask, pieces, min, max);
    worker.randomize = !noRandomize;
    // The cast is explicit because fractional seconds do not convert implicitly to the clock's
    // whole ticks.
    if (timeout)
        worker.timeLimit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(*timeout));
    if (args.count("--seed")) {
        char* end = nullptr;
        const std::string& text = args["--seed"];
        unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
        // The empty test is needed: on empty text strtoull stops at the terminator too, so `end`
        // alone would pass it as seed 0.
        if (text.empty() || *end != '\0') return Fail("--seed must be a whole number");
        worker.random.Seed(seed);
    }
    worker.Run();
    if (!worker.error.empty()) {
        std::cerr << worker.error << "\n";
        if (worker.timedOut) std::cerr << "levelgen: the search ran out of its " << *timeout << " s\n";
        return 1;
    }
    std::cout << GeneratorLevelText(worker.GetGrid()) << "\n";
    return 0;
}
