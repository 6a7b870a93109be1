#pragma once

#include <cmath>

namespace engine::art {

// A sine oscillator by rotation: two multiplications per sample instead of a sine call.
class Phasor {
public:
    Phasor() = default;
    Phasor(double hz, int rate) { Set(hz, rate); }
    void Set(double hz, int rate) {
        constexpr double TWO_PI = 6.283185307179586;
        stepRe = std::cos(TWO_PI * hz / rate);
        stepIm = std::sin(TWO_PI * hz / rate);
    }
    [[nodiscard]] double Value() const { return im; }
    void Advance() {
        const double r = re * stepRe - im * stepIm;
        im = re * stepIm + im * stepRe;
        re = r;
        if (++count == 1024) {  // keep it on the unit circle
            const double len = std::sqrt(re * re + im * im);
            re /= len;
            im /= len;
            count = 0;
        }
    }
    // The value now, then a step on.
    double Next() {
        const double value = im;
        Advance();
        return value;
    }

private:
    double stepRe = 1.0, stepIm = 0.0;
    double re = 1.0, im = 0.0;
    int count = 0;
};

}  // namespace engine::art
