/*
 * Makes corner lists for the polygon distance functions. The hexagon and star come straight from
 * formulas, while the inset shifts the edge lines of a convex polygon and intersects neighbouring
 * ones, so corner i of the result belongs to corner i of the input.
 */
#include "engine/art/Shapes.h"
#include "engine/art/ArtStamps.h"

namespace engine::art {

std::vector<Vec2> InsetConvex(const std::vector<Vec2>& v, float amount) {
    const std::size_t n = v.size();
    float area = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = v[i], b = v[(i + 1) % n];
        area += a.x * b.y - a.y * b.x;
    }
    // The sign of the summed cross products gives the winding, so either order insets inward. The
    // square (0,0), (4,0), (4,4), (0,4) sums to 32, side is 1, and its top edge gets the inward
    // normal (0, 1), down the screen.
    const float side = area >= 0 ? 1.0f : -1.0f;
    // Each edge as a point on the moved line and its direction.
    std::vector<Vec2> base(n), dir(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 e = v[(i + 1) % n] - v[i];
        const float len = std::max(Length(e), 1e-9f);
        const Vec2 inward{-e.y / len * side, e.x / len * side};
        base[i] = v[i] + inward * amount;
        dir[i] = e;
    }
    std::vector<Vec2> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t prev = (i + n - 1) % n;
        // Intersect line prev (base[prev] + s * dir[prev]) with line i (base[i] + t * dir[i]).
        const Vec2 d1 = dir[prev], d2 = dir[i];
        const float denom = d1.x * d2.y - d1.y * d2.x;
        // Parallel neighbours, as at a corner in the middle of a straight side, have no single
        // crossing; the shifted corner already lies on both lines.
        if (std::fabs(denom) < 1e-9f) {
            out[i] = base[i];
            continue;
        }
        const Vec2 w = base[i] - base[prev];
        const float s = (w.x * d2.y - w.y * d2.x) / denom;
        out[i] = base[prev] + d1 * s;
    }
    return out;
}

std::vector<Vec2> HexagonCorners(float x, float y, float w, float h) {
    return {{x, y + h * 0.5f},     {x + w * 0.25f, y},     {x + w * 0.75f, y},
            {x + w, y + h * 0.5f}, {x + w * 0.75f, y + h}, {x + w * 0.25f, y + h}};
}

std::vector<Vec2> StarCorners(Vec2 c, float ro, float ri, int points) {
    std::vector<Vec2> out;
    out.reserve(static_cast<std::size_t>(points) * 2);
    for (int i = 0; i < points * 2; ++i) {
        // Starts at -PI / 2, which is up because y grows downward. With 5 points each step is 36
        // degrees, alternating outer and inner radius.
        const float ang = -PI / 2 + PI * static_cast<float>(i) / static_cast<float>(points);
        const float r = (i % 2 == 0) ? ro : ri;
        out.push_back({c.x + std::cos(ang) * r, c.y + std::sin(ang) * r});
    }
    return out;
}

}  // namespace engine::art

namespace engine::art::stamps {
const char* const SHAPES = __DATE__ " " __TIME__;
}
