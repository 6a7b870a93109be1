// Level texts: parsing, the validity check and every editing operation on what parsed. The first
// bytes of the input choose the edits, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "level/LevelData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint8_t* ops = data;
    std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

    (void)LevelData::CheckText(text);
    LevelData level(text, "1", 0);
    if (!level.ParseLevelFile()) {
        // A text that does not parse says why and shows as an empty board.
        if (level.ParseError().empty()) __builtin_trap();
        if (level.XCells() != 0 || level.YCells() != 0 || !level.Shapes().empty()) __builtin_trap();
        return 0;
    }
    (void)level.IsValid();
    for (auto& shape : level.Shapes()) {
        shape.FindRotateAnchor();
        shape.RotateCells(ops[0] % 6);
    }
    const int x = ops[1] % 16 - 2;
    const int y = ops[2] % 16 - 2;
    switch (ops[3] % 8) {
        case 0: level.AddXCells(); break;
        case 1: level.SubXCells(); break;
        case 2: level.AddYCells(); break;
        case 3: level.SubYCells(); break;
        case 4: level.ChangeDataAt(x, y, ops[0] % 12 - 2); break;
        case 5: level.ClearShape(); break;
        case 6: level.Reset(); break;
        default: level.SetData(text); break;
    }
    (void)level.GetDataByGridCellType(true);
    (void)level.GetDataByGridCellType(false);
    return 0;
}
