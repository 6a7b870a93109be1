#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The game's music as notes: pieces composed at start-up from a plan of sections (chords, a bass,
// a broken-chord figure and a melody made afresh for every section from a seeded generator), so a
// piece runs for minutes before it comes round again, and the same seed always gives the same
// piece. ScorePlayer turns a score into sound as it plays.
namespace engine::art {

enum class Instrument : std::uint8_t {
    Pad,    // held chord tones: slow attack and release, a little detuned
    Bass,   // plucked low string
    Pluck,  // short plucked tone for the broken chords
    Bell,   // struck bell for the melody
    Keys,   // soft electric-piano tone for a quiet melody
};

struct ScoreNote {
    double start = 0;   // seconds from the start of the piece
    double length = 0;  // seconds the key is held; struck tones ring on and die away after it
    int midi = 60;
    float velocity = 1.0f;
    Instrument instrument = Instrument::Pad;

    friend bool operator==(const ScoreNote&, const ScoreNote&) = default;
};

struct Score {
    double seconds = 0;  // the piece's length: it starts again after that
    double bpm = 90;
    std::vector<ScoreNote> notes;  // by start time
};

enum class MusicMood : std::uint8_t {
    Home,  // warm, moderate: the home and list screens
    Play,  // brighter and livelier: the board
    Calm,  // slow and sparse: the editor and the late packs
};

[[nodiscard]] Score Compose(MusicMood mood, std::uint32_t seed = 1);

}  // namespace engine::art
