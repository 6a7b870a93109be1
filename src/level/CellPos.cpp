#include "level/CellPos.h"

#include "level/HexGeometry.h"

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
    // In axial coordinates the turn maps (q, r) to (-r, q + r). Cells of real levels stay far from
    // the 32-bit limits; a turn that would leave them keeps the cell where it is.
    const HexGeometry::Axial a = HexGeometry::ToAxial(p);
    return HexGeometry::FromAxial({-a.r, a.q + a.r}).value_or(p);
}

void CellPos::Rotate() {
    *this = Rotated(*this);
}
