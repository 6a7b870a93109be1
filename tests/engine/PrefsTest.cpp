#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/ObscuredPrefs.h"
#include "engine/Prefs.h"

using namespace engine;

namespace {

struct TempFile {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessara-prefs-" + std::to_string(std::random_device{}()));
    std::filesystem::path file = dir / "prefs.sqlite";
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    [[nodiscard]] std::string Bytes() const {
        std::string all;
        for (const char* suffix : {"", "-wal"}) {
            std::ifstream in(file.string() + suffix, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }
};

template <class P, class... A>
void WriteSample(const std::filesystem::path& file, A... extra) {
    P p(file, extra...);
    p.SetInt("coins", 1250);
    p.SetFloat("volume", 0.75f);
    p.SetString("LastLoginDateTime", "2026-12-23 01:02:03");
    p.SetString("gone", "x");
    p.DeleteKey("gone");
}

template <class P, class... A>
void ExpectSample(const std::filesystem::path& file, A... extra) {
    P p(file, extra...);
    EXPECT_TRUE(p.Persistent());
    EXPECT_EQ(p.GetInt("coins"), 1250);
    EXPECT_FLOAT_EQ(p.GetFloat("volume"), 0.75f);
    EXPECT_EQ(p.GetString("LastLoginDateTime"), "2026-12-23 01:02:03");
    EXPECT_FALSE(p.HasKey("gone"));
    EXPECT_EQ(p.GetInt("missing", -7), -7);
    EXPECT_EQ(p.GetInt("volume", 3), 3);  // wrong type reads as the default
}

}  // namespace

TEST(PrefsTest, ValuesSurviveReopeningTheFile) {
    TempFile t;
    WriteSample<Prefs>(t.file);
    ExpectSample<Prefs>(t.file);
    {
        Prefs p(t.file);
        p.DeleteAll();
    }
    Prefs p(t.file);
    EXPECT_FALSE(p.HasKey("coins"));
}

TEST(PrefsTest, ObscuredValuesSurviveAndAreUnreadableInTheFile) {
    TempFile t;
    WriteSample<ObscuredPrefs>(t.file, std::string("secret-one"));
    ExpectSample<ObscuredPrefs>(t.file, std::string("secret-one"));
    std::string bytes = t.Bytes();
    EXPECT_EQ(bytes.find("coins"), std::string::npos);
    EXPECT_EQ(bytes.find("1250"), std::string::npos);
    EXPECT_EQ(bytes.find("LastLoginDateTime"), std::string::npos);
    EXPECT_EQ(bytes.find("2026-12-23"), std::string::npos);

    // Another secret reads nothing; plain prefs in the same file are a separate table.
    ObscuredPrefs other(t.file, std::string("secret-two"));
    EXPECT_FALSE(other.HasKey("coins"));
    Prefs plain(t.file);
    EXPECT_FALSE(plain.HasKey("coins"));
}
