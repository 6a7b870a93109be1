/*
 * Checks the sound synthesiser without playing anything, by measuring the samples it returns.
 * Recipes go through SynthesiseSounds at 44100 or 22050 Hz, and the resulting Sound values are
 * judged on length, peak, loop flag and the behaviour at their ends. A further test covers how a
 * request list maps to sounds, and the last feeds a hand-made Sound to ToWav and reads the bytes
 * back. The tests share no state, so their order is free.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>

#include "SoundSet.h"
#include "engine/art/SoundSynth.h"

using engine::art::Sound;
using engine::art::SynthesiseSounds;
using engine::art::ToWav;

namespace {

// Widening to int before abs lets -32768 count as 32768, which a 16-bit value could not hold.
int Peak(const Sound& s) {
    int peak = 0;
    for (std::int16_t v : s.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

}  // namespace

TEST(SoundSynthTest, MakesEverySoundOnceWithItsLengthAndLevel) {
    // The time is only printed, never asserted, so a slow machine cannot fail the test.
    const auto start = std::chrono::steady_clock::now();
    const auto sounds = SynthesiseSounds(EveryRecipe(), 44100);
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
                                                    {"bgm", {12.0, 0.1, 0.4, true}},
                                                    {"snap", {0.18, 0.3, 0.9, false}},
                                                    {"fly-home", {0.26, 0.3, 0.9, false}},
                                                    {"coin", {0.32, 0.3, 0.9, false}}};
    std::map<std::string, int> seen;
    for (const Sound& s : sounds) {
        SCOPED_TRACE(s.id);
        ++seen[s.id];
        const auto it = expected.find(s.id);
        // Must be an ASSERT: the iterator is dereferenced below, and end() has no entry to read.
        ASSERT_NE(it, expected.end()) << "unexpected sound";
        EXPECT_EQ(s.sampleRate, 44100);
        // The tolerance grows with the length: 15% is 6 ms for btn-click but 1.8 s for bgm.
        EXPECT_NEAR(s.Seconds(), it->second.seconds, it->second.seconds * 0.15);
        EXPECT_EQ(s.loop, it->second.loop);
        const int peak = Peak(s);
        // A peak of exactly 32767 already counts as clipped.
        EXPECT_LT(peak, 32767) << "clipped";
        EXPECT_GE(peak, it->second.minPeak * 32767);
        EXPECT_LE(peak, it->second.maxPeak * 32767);
    }
    // Indexing seen gives 0 for a sound that was never made, so a missing one fails here as well
    // as a duplicate.
    for (const auto& [id, e] : expected) EXPECT_EQ(seen[id], 1) << id;
}

TEST(SoundSynthTest, EffectsStartAndEndSilentAndMusicLoopsWithoutASeam) {
    for (const Sound& s : SynthesiseSounds(EveryRecipe(), 22050)) {
        SCOPED_TRACE(s.id);
        // Stops the test before front() and back() are called on an empty buffer.
        ASSERT_GT(s.samples.size(), 100u);
        EXPECT_EQ(s.sampleRate, 22050);
        // Integer division gives 327, about 1% of full scale.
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
        // Without this a constant buffer would pass the seam check, as 0 <= 0.
        EXPECT_GT(maxStep, 0);
    }
}

TEST(SoundSynthTest, ARequestNamesItsSoundsAndAnIdGivenTwiceIsMadeOnce) {
    using engine::art::SoundRecipe;
    // "tap" appears twice with different recipes. Three sounds must come back in order of first
    // appearance, and the 0.040 s length shows that Tick was used, not Chime.
    const auto sounds = SynthesiseSounds({{"tap", SoundRecipe::Tick},
                                          {"song", SoundRecipe::Pad},
                                          {"tap", SoundRecipe::Chime},
                                          {"drop", SoundRecipe::Thud}},
                                         22050);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].id, "tap");
    EXPECT_NEAR(sounds[0].Seconds(), 0.040, 0.01) << "the first recipe for an id wins";
    EXPECT_EQ(sounds[1].id, "song");
    EXPECT_TRUE(sounds[1].loop);
    EXPECT_EQ(sounds[2].id, "drop");
    // The same recipe under another id is the same sound.
    EXPECT_EQ(engine::art::Synthesise(SoundRecipe::Thud, "other", 22050).samples, sounds[2].samples);
    EXPECT_TRUE(SynthesiseSounds(std::vector<engine::art::SoundRequest>{}).empty());
}

TEST(SoundSynthTest, WavBytesDescribeTheSamples) {
    // Both signs and both extremes are included, so a wrong byte order or a lost sign shows up.
    const Sound s{"t", 22050, {0, 1000, -1000, 32767, -32767}, false};
    const auto wav = ToWav(s);
    // A 44-byte header, then five samples of two bytes each.
    ASSERT_EQ(wav.size(), 44u + 10u);
    auto u32 = [&](std::size_t at) {
        // Assembles a little-endian value: 22050 is stored as 22 56 00 00 in hex.
        return static_cast<std::uint32_t>(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | wav[at + 3] << 24);
    };
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(wav[at] | wav[at + 1] << 8); };
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // The RIFF size leaves out the 8 bytes of the tag and the size field itself: 54 - 8 = 46.
    EXPECT_EQ(u32(4), wav.size() - 8);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u32(24), 22050u);
    // Bytes per second: 22050 samples x 1 channel x 2 bytes.
    EXPECT_EQ(u32(28), 44100u);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(u32(40), 10u);
    // The cast back to int16 restores the sign: -1000 is read as 64536 first.
    for (std::size_t i = 0; i < s.samples.size(); ++i)
        EXPECT_EQ(static_cast<std::int16_t>(u16(44 + i * 2)), s.samples[i]) << i;
}
