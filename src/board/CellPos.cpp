#include "board/CellPos.h"

namespace {
// Floor division by two, also for negative columns.
constexpr std::int32_t HalfFloor(std::int32_t v) {
    return v >> 1;
}
}  // namespace

std::string CellPos::ToString() const {
    std::string text;
    text.reserve(24);
    text += '[';
    text += std::to_string(x);
    text += ',';
    text += std::to_string(y);
    text += ']';
    return text;
}

CellPos CellPos::Rotated(const CellPos& p) {
    // Offset -> axial: q = x, r = y - floor(x/2); the turn maps (q, r) to (-r, q + r).
    const std::int32_t t = p.y - HalfFloor(p.x);
    const std::int32_t nx = -t;
    const std::int32_t ny = t + p.x + HalfFloor(nx);
    return {nx, ny};
}

void CellPos::Rotate() {
    *this = Rotated(*this);
}
