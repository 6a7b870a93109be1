#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Signed distance functions in pixel units, y growing downward: negative inside, zero on the edge.
// The sprite factory builds every picture from these, so edges, bevels and outlines all come from
// one exact distance and antialias the same way.
namespace engine::art {

struct Vec2 {
    float x = 0, y = 0;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
inline float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float Length(Vec2 a) {
    return std::sqrt(Dot(a, a));
}
inline Vec2 Rotate(Vec2 a, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}

constexpr float PI = 3.14159265358979f;

[[nodiscard]] inline float SdCircle(Vec2 p, Vec2 centre, float radius) {
    return Length(p - centre) - radius;
}

// Ellipse, approximated by scaling: accurate near the edge, which is all the ramp needs.
[[nodiscard]] inline float SdEllipse(Vec2 p, Vec2 centre, float rx, float ry) {
    const Vec2 q{(p.x - centre.x) / rx, (p.y - centre.y) / ry};
    const float k = Length(q);
    if (k < 1e-6f) return -std::min(rx, ry);
    // Distance along the gradient of the implicit function, first order.
    const Vec2 g{q.x / rx, q.y / ry};
    return (k - 1.0f) * k / std::max(Length(g), 1e-6f);
}

// Box with centre c, half size h and corner radius r (r <= min(h)).
[[nodiscard]] inline float SdRoundBox(Vec2 p, Vec2 c, Vec2 h, float r) {
    const float qx = std::fabs(p.x - c.x) - h.x + r;
    const float qy = std::fabs(p.y - c.y) - h.y + r;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A stroke of half width w from a to b with round caps.
[[nodiscard]] inline float SdSegment(Vec2 p, Vec2 a, Vec2 b, float w) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-9f), 0.0f, 1.0f);
    return Length(pa - ba * h) - w;
}

// A round-capped stroke along a polyline.
[[nodiscard]] inline float SdPolyline(Vec2 p, const std::vector<Vec2>& pts, float w) {
    float d = 1e9f;
    for (std::size_t i = 1; i < pts.size(); ++i) d = std::min(d, SdSegment(p, pts[i - 1], pts[i], w));
    return d;
}

// A ring of radius r and half width w along the arc from angle a0 to a1 (radians, clockwise on screen
// since y grows downward, a1 > a0), with round caps.
[[nodiscard]] inline float SdArc(Vec2 p, Vec2 c, float r, float a0, float a1, float w) {
    const Vec2 q = p - c;
    float ang = std::atan2(q.y, q.x);
    while (ang < a0) ang += 2 * PI;
    if (ang <= a1) return std::fabs(Length(q) - r) - w;
    const Vec2 e0 = c + Vec2{std::cos(a0), std::sin(a0)} * r;
    const Vec2 e1 = c + Vec2{std::cos(a1), std::sin(a1)} * r;
    return std::min(Length(p - e0), Length(p - e1)) - w;
}

// Exact distance to a simple polygon (any winding, convex or not).
[[nodiscard]] inline float SdPolygon(Vec2 p, const std::vector<Vec2>& v) {
    const std::size_t n = v.size();
    float d = Dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vec2 e = v[j] - v[i];
        const Vec2 w = p - v[i];
        const Vec2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
        d = std::min(d, Dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Distance to a simple polygon together with its gradient (the unit direction away from the nearest
// point of the outline), for lighting bevels without extra evaluations.
struct DistanceAndNormal {
    float distance = 0;
    Vec2 normal;
};

[[nodiscard]] inline DistanceAndNormal SdPolygonNormal(Vec2 p, const std::vector<Vec2>& v) {
    const std::size_t n = v.size();
    Vec2 nearest = p - v[0];
    float d = Dot(nearest, nearest);
    float s = 1.0f;
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const Vec2 e = v[j] - v[i];
        const Vec2 w = p - v[i];
        const Vec2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
        const float bb = Dot(b, b);
        if (bb < d) {
            d = bb;
            nearest = b;
        }
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    const float len = std::sqrt(d);
    const Vec2 normal = len > 1e-6f ? nearest * (s / len) : Vec2{0, 0};
    return {s * len, normal};
}

// Moves every edge of a convex polygon inward by `amount` and returns the new corners. Drawing the
// result with SdPolygon(...) - amount gives the original outline with corners rounded by `amount`.
[[nodiscard]] std::vector<Vec2> InsetConvex(const std::vector<Vec2>& v, float amount);

// Corners of a flat-topped hexagon filling the box (x, y, w, h): the left and right corners touch the
// box's sides at mid height, the top and bottom edges run from w / 4 to 3w / 4.
[[nodiscard]] std::vector<Vec2> HexagonCorners(float x, float y, float w, float h);

// Corners of a star with `points` points, outer radius ro, inner radius ri, first point straight up.
[[nodiscard]] std::vector<Vec2> StarCorners(Vec2 c, float ro, float ri, int points = 5);

// A convex polygon with rounded corners, ready to evaluate.
class RoundedPolygon {
public:
    RoundedPolygon(const std::vector<Vec2>& corners, float cornerRadius)
        : inner(cornerRadius > 0 ? InsetConvex(corners, cornerRadius) : corners), radius(cornerRadius) {}
    [[nodiscard]] float operator()(Vec2 p) const { return SdPolygon(p, inner) - radius; }
    [[nodiscard]] DistanceAndNormal WithNormal(Vec2 p) const {
        DistanceAndNormal r = SdPolygonNormal(p, inner);
        r.distance -= radius;
        return r;
    }

private:
    std::vector<Vec2> inner;
    float radius;
};

}  // namespace engine::art
