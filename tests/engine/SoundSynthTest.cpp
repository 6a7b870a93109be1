#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>

#include "engine/art/SoundSynth.h"

using engine::art::Sound;
using engine::art::SynthesiseSounds;

namespace {

int Peak(const Sound& s) {
    int peak = 0;
    for (std::int16_t v : s.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

}  // namespace

TEST(SoundSynthTest, MakesEverySoundOnceWithItsLengthAndLevel) {
    const auto start = std::chrono::steady_clock::now();
    const auto sounds = SynthesiseSounds(44100);
    std::cout << "[ info ] SynthesiseSounds: "
              << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()
              << " ms\n";

    struct Expect {
        double seconds;
        double minPeak, maxPeak;  // fractions of full scale
        bool loop;
    };
    const std::map<std::string, Expect> expected = {{"btn-click", {0.040, 0.3, 0.9, false}},
                                                    {"put", {0.090, 0.3, 0.9, false}},
                                                    {"level-completed", {0.80, 0.3, 0.9, false}},
                                                    {"complete", {0.50, 0.3, 0.9, false}},
                                                    {"bgm", {12.0, 0.1, 0.4, true}}};
    std::map<std::string, int> seen;
    for (const Sound& s : sounds) {
        SCOPED_TRACE(s.id);
        ++seen[s.id];
        const auto it = expected.find(s.id);
        ASSERT_NE(it, expected.end()) << "unexpected sound";
        EXPECT_EQ(s.sampleRate, 44100);
        EXPECT_NEAR(s.Seconds(), it->second.seconds, it->second.seconds * 0.15);
        EXPECT_EQ(s.loop, it->second.loop);
        const int peak = Peak(s);
        EXPECT_LT(peak, 32767) << "clipped";
        EXPECT_GE(peak, it->second.minPeak * 32767);
        EXPECT_LE(peak, it->second.maxPeak * 32767);
    }
    for (const auto& [id, e] : expected) EXPECT_EQ(seen[id], 1) << id;
}

TEST(SoundSynthTest, EffectsStartAndEndSilentAndMusicLoopsWithoutASeam) {
    for (const Sound& s : SynthesiseSounds(22050)) {
        SCOPED_TRACE(s.id);
        ASSERT_GT(s.samples.size(), 100u);
        EXPECT_EQ(s.sampleRate, 22050);
        const int quiet = 32767 / 100;
        if (!s.loop) {
            EXPECT_LT(std::abs(s.samples.front()), quiet);
            EXPECT_LT(std::abs(s.samples.back()), quiet);
            continue;
        }
        // Wrapping from the last sample to the first is no bigger a step than any inside the loop.
        int maxStep = 0;
        for (std::size_t i = 1; i < s.samples.size(); ++i)
            maxStep = std::max(maxStep, std::abs(s.samples[i] - s.samples[i - 1]));
        EXPECT_LE(std::abs(s.samples.front() - s.samples.back()), maxStep);
        EXPECT_GT(maxStep, 0);
    }
}
