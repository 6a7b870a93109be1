#pragma once

#include <memory>
#include <vector>

#include "engine/Tween.h"

namespace engine {

// Runs the tweens of one world, once a frame after the routines.
class TweenRunner {
public:
    TweenRunner() = default;
    ~TweenRunner();
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        tweens.push_back(std::move(owned));
        return ref;
    }

    void Step(float scaledDelta, float unscaledDelta);
    // Kills every tween animating the given target; answers how many.
    int KillAllOf(const Object& target, bool complete = false);
    void KillAll();
    [[nodiscard]] std::size_t ActiveCount() const;

private:
    friend class Tween;
    std::vector<std::unique_ptr<Tween>> tweens;
    bool stepping = false;
};

}  // namespace engine
