/*
 * Keeps keys in time order and interpolates between the two that surround a time. The factory
 * functions differ only in the tangents they hand to the same constructor and evaluation.
 */
#include "engine/Curve.h"

#include <algorithm>

namespace engine {

Curve::Curve(std::vector<Key> k) : keys(std::move(k)) {
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

void Curve::AddKey(Key key) {
    // Finds the first later key, so a key with an equal time goes after those already there.
    auto it = std::upper_bound(keys.begin(), keys.end(), key.time,
                               [](float t, const Key& k) { return t < k.time; });
    keys.insert(it, key);
}

float Curve::Evaluate(float t) const {
    // A curve with no keys returns its input unchanged.
    if (keys.empty()) return t;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The two end checks above ensure a key on each side of t, so neither *it nor it - 1 leaves
    // the array.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Key& k) { return x < k.time; });
    const Key& b = *it;
    const Key& a = *(it - 1);
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    float u = (t - a.time) / dt;
    float u2 = u * u, u3 = u2 * u;
    // Hermite weights. With flat tangents from 0 to 1, u = 0.25 leaves only h01 = 0.15625.
    float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::EaseInOut(float t0, float v0, float t1, float v1) {
    return Curve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

Curve Curve::Piecewise(const std::vector<std::pair<float, float>>& points) {
    std::vector<Key> k;
    for (std::size_t i = 0; i < points.size(); ++i) {
        float in = 0, out = 0;
        if (i > 0) {
            // Slopes use the order given, before the constructor sorts, so points must come in
            // time order.
            float dt = points[i].first - points[i - 1].first;
            in = dt != 0 ? (points[i].second - points[i - 1].second) / dt : 0;
        }
        if (i + 1 < points.size()) {
            float dt = points[i + 1].first - points[i].first;
            out = dt != 0 ? (points[i + 1].second - points[i].second) / dt : 0;
        }
        k.push_back({points[i].first, points[i].second, in, out});
    }
    return Curve(std::move(k));
}

}  // namespace engine
