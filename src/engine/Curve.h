#pragma once

#include <utility>
#include <vector>

namespace engine {

// A keyframed curve: keys sorted by time, cubic Hermite between neighbours using each key's
// tangents (slope per unit time). Outside the keys the first or last value holds.
class Curve {
public:
    struct Key {
        float time = 0.0f;
        float value = 0.0f;
        float inTangent = 0.0f;
        float outTangent = 0.0f;
    };

    Curve() = default;
    explicit Curve(std::vector<Key> keys);

    [[nodiscard]] float Evaluate(float t) const;
    [[nodiscard]] const std::vector<Key>& Keys() const { return keys; }
    void AddKey(Key key);

    // A straight line from (t0, v0) to (t1, v1).
    [[nodiscard]] static Curve Linear(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
    // Flat tangents at both ends: a smooth S from (t0, v0) to (t1, v1).
    [[nodiscard]] static Curve EaseInOut(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
    // Keys through the given (time, value) points with straight segments between them.
    [[nodiscard]] static Curve Piecewise(const std::vector<std::pair<float, float>>& points);

private:
    std::vector<Key> keys;
};

}  // namespace engine
