/*
 * Checks how label texts follow the chosen language, which source of that choice wins, and which
 * font face Hangul text gets. Each test begins with Start, which installs the settings, builds the
 * app and two labels, and only then gives the string table to the manager. The tests then change a
 * text or the language and read back what the label shows.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "HeadlessApp.h"
#include "TempFolder.h"
#include "engine/App.h"
#include "engine/Text.h"
#include "tables/Settings.h"
#include "tables/GameSpec.h"
#include "server/LocalizingStringManager.h"

namespace {

// Continuation bytes lie in 80 to BF, so only a lead byte can match: 플 is ED 94 8C and is found at
// its first byte. The bytes are read as unsigned because a signed char could not reach 0xea.
bool HasHangul(const std::string& s) {
    // U+AC00 .. U+D7A3 in UTF-8 start with the bytes EA .. ED.
    for (unsigned char c : s)
        if (c >= 0xea && c <= 0xed) return true;
    return false;
}

// The texts of a small table, with the game in the language the setting "lang" names.
class LocalisationTest : public ::testing::Test {
protected:
    void Start(const std::string& lang) {
        tables::Settings settings;
        if (!lang.empty()) settings.Set(LocalizingStringManager::LANGUAGE_SETTING, lang);
        tables::Settings::Install(settings);
        engine::AppConfig config = HeadlessConfig(tmp.path, std::nullopt);
        config.resourcesDir = std::filesystem::path(TESSARA_RESOURCES_DIR);
        app = std::make_unique<engine::App>(config);
        auto& root = app->GetWorld().CreateRoot("labels");
        play = &root.CreateChild("play").AddComponent<engine::Text>("PLAY");
        level = &root.CreateChild("level").AddComponent<engine::Text>("Level 12\nPack 3");
        strings = &LocalizingStringManager::Instance();
        strings->Init({{1, "HOME_PLAY", "플레이", "PLAY"},
                       {2, "BUTTON_NEXT", "", "Next"},  // no Korean text yet
                       {3, "TEXT_3", "레벨 #", "Level #"},
                       {4, "TEXT_4", "팩 #", "Pack #"}});
    }
    // The app goes first, while its settings are still installed; the default settings then keep
    // this test's language out of the next one. The label pointers dangle from here on.
    void TearDown() override {
        app.reset();
        tables::Settings::Install(tables::Settings());
    }

    TempFolder tmp;
    std::unique_ptr<engine::App> app;
    LocalizingStringManager* strings = nullptr;
    engine::Text* play = nullptr;
    engine::Text* level = nullptr;
};

TEST_F(LocalisationTest, KoreanShowsEveryTextInKoreanAndFallsBackToEnglish) {
    Start("ko");
    EXPECT_TRUE(strings->IsKorean());
    EXPECT_EQ(strings->GetLangValue("HOME_PLAY"), "플레이");
    EXPECT_EQ(strings->GetLangValue("BUTTON_NEXT"), "Next") << "a missing Korean text is never empty";
    EXPECT_EQ(strings->GetLangValue("NO_SUCH_KEY"), "");
    // Labels written in the code, made before the table came: translated when it came.
    EXPECT_EQ(play->GetText(), "플레이");
    EXPECT_EQ(play->SourceText(), "PLAY");
    EXPECT_EQ(level->GetText(), "레벨 12\n팩 3") << "numbers put back, line by line";
    play->SetText("Level 7");
    EXPECT_EQ(play->GetText(), "레벨 7");
    play->SetText("Something new");
    EXPECT_EQ(play->GetText(), "Something new");
    // A player's own text (a typed name) stays as it is, whatever it says.
    play->SetTranslatable(false);
    play->SetText("PLAY");
    EXPECT_EQ(play->GetText(), "PLAY");
    play->SetTranslatable(true);
    EXPECT_EQ(play->GetText(), "플레이");
    // 5th and 22nd change because the suffix touches the digits and ends the word. In "5 things" a
    // space comes between, and in "3rdly" more letters follow, so both stay.
    play->SetText("첫 빛의 5th 레벨, 22nd, 5 things, 3rdly");
    EXPECT_EQ(play->GetText(), "첫 빛의 5번째 레벨, 22번째, 5 things, 3rdly")
        << "ordinals as Korean writes them";
}

TEST_F(LocalisationTest, TheLanguageComesFromTheCommandLineThenTheChoiceThenTheSystem) {
    Start("en");
    EXPECT_FALSE(strings->IsKorean());
    EXPECT_EQ(play->GetText(), "PLAY");
    EXPECT_EQ(strings->GetLangValue("HOME_PLAY"), "PLAY");

    strings->SetLanguageChoice("ko");  // the settings popup's choice wins from then on
    EXPECT_TRUE(strings->IsKorean());
    EXPECT_EQ(play->GetText(), "플레이") << "labels already on screen change with it";
    EXPECT_EQ(app->GetPrefs().GetString(LocalizingStringManager::LANGUAGE_PREF), "ko");
    strings->SetLanguageChoice("en");
    EXPECT_EQ(level->GetText(), "Level 12\nPack 3");
    strings->SetLanguageChoice("xx");  // unknown: the system's language again
    EXPECT_EQ(strings->LanguageChoice(), "");

    // The choice is empty after "xx", and the "lang" setting was "en" at the start, so a Korean
    // result shows that this setting no longer decides once a choice has been made. Writing the
    // field is not enough; ApplyLanguage works the language out again.
    strings->systemLanguage = LocalizingStringManager::LANGUAGE_KOREAN;
    strings->ApplyLanguage();
    EXPECT_TRUE(strings->IsKorean()) << "a Korean system with no choice";
}

TEST_F(LocalisationTest, HangulDrawsWithThePackagedHangulFace) {
    Start("ko");
    engine::Fonts& fonts = app->GetFonts();
    ASSERT_TRUE(fonts.HasHangulFace()) << "NanumGothic.ttf is packaged beside the game";
    EXPECT_EQ(fonts.FaceFor("PLAY 12", 32, true), engine::Fonts::Face::Latin);
    // One face serves the whole string, so Hangul anywhere in it takes the digits along.
    EXPECT_EQ(fonts.FaceFor("레벨 12", 32, true), engine::Fonts::Face::Hangul);
    const auto [w, h] = fonts.Measure("플레이", 32, true, 0);
    EXPECT_GT(w, 60) << "three full-width letters, not three empty boxes";
    EXPECT_GT(h, 20);
    EXPECT_TRUE(HasHangul(play->GetText()));
}

}  // namespace
