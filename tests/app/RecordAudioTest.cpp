/*
 * Checks the language and audio recording flags, then a recording from end to end. An offline
 * headless game runs for a fixed span of virtual time, its mix is saved as a WAV file in a
 * temporary folder, and the bytes are read back to judge header, length and loudness.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "HeadlessGame.h"
#include "TempFolder.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "engine/headless/HeadlessRunner.h"
#include "shell/SoundManager.h"

namespace {

TEST(CommandLineTest, LanguageAndAudioRecordingFlags) {
    auto r = CommandLine::Parse({"--lang", "ko", "--record-audio", "mix.wav"});
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.options.lang, "ko");
    EXPECT_EQ(r.options.recordAudio, std::filesystem::path("mix.wav"));
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--lang", "fr"}, {"--lang"}, {"--record-audio"}})
        EXPECT_FALSE(CommandLine::Parse(bad).Ok()) << bad[0];
}

// Reads four bytes, lowest first: 44 AC 00 00 in hex gives 0xAC44, which is 44100. Without the
// unsigned casts a byte above 127 could sign-extend and spoil the higher bits.
std::uint32_t U32(const std::vector<char>& b, std::size_t at) {
    return static_cast<std::uint32_t>(
        static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
        static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<unsigned char>(b[at + 3]) << 24);
}

TEST(RecordAudioTest, AHeadlessRunWritesTheMixOfItsOwnSeconds) {
    TempFolder data;
    CommandLine::Options o = HeadlessGame(data.path);
    o.offline = true;
    o.recordAudio = data.path / "mix.wav";
    auto app = Game::CreateApp(o);
    engine::HeadlessRunner runner(*app);
    runner.Step(6 * 60);  // six seconds of the virtual clock, in a fraction of that
    EXPECT_EQ(app->GetAudio().CurrentMusic(), SoundManager::HOME_MUSIC) << "the home screen's piece";
    ASSERT_TRUE(Game::SaveRecording(*app, o));

    std::ifstream in(*o.recordAudio, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(bytes[22], 2) << "stereo";
    EXPECT_EQ(U32(bytes, 24), 44100u);
    // Two channels of 16 bits take 4 bytes a frame, so six seconds come to 1058400 bytes.
    const double seconds = U32(bytes, 40) / (44100.0 * 4);
    EXPECT_NEAR(seconds, 6.0, 0.05);
    // The music is there in the last seconds, and below the effects' headroom.
    int peak = 0;
    // Starts 352800 bytes, two seconds, before the end and steps by one 16-bit sample.
    for (std::size_t i = bytes.size() - 44100 * 4 * 2; i + 1 < bytes.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<int>(
                                  static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                            static_cast<unsigned char>(bytes[i + 1]) << 8))));
    // Of a full scale of 32768 the peak must lie between 1638 and 10922, so silence fails too.
    EXPECT_GT(peak, 32768 / 20);
    EXPECT_LT(peak, 32768 / 3);
}

}  // namespace
