/*
 * Turns a piece number and a level's colour index into a slot of the ten-colour table.
 */
#include "board/PieceColors.h"

namespace PieceColors {

const std::vector<engine::Color>& Colors() {
    static const std::vector<engine::Color> colors = [] {
        std::vector<engine::Color> out;
        for (std::uint32_t rgb : RGB) out.push_back(engine::Color::FromHex(rgb));
        return out;
    }();
    return colors;
}

int SlotFor(int pieceIndex, int colorIndex) {
    const auto n = static_cast<long long>(RGB.size());
    long long i = (static_cast<long long>(pieceIndex) + 4LL * colorIndex) % n;
    // A negative sum leaves a negative remainder: piece -1 with index 0 gives -1, then slot 9.
    if (i < 0) i += n;
    return static_cast<int>(i);
}

}  // namespace PieceColors
