/*
 * Plays a short offline session with the language set to Korean and measures how much of the
 * visible text is Korean. The test walks the node trees of the home screen, the first board and a
 * list of popups, gathering label texts into one vector. HasWords filters out labels with nothing
 * to translate, and HasHangul then sorts the rest.
 */
#include <gtest/gtest.h>

#include <iostream>

#include "HeadlessGame.h"
#include "NodeSearch.h"
#include "ShotPath.h"
#include "TempFolder.h"
#include "app/Game.h"
#include "board/GamePopups.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "engine/headless/HeadlessRunner.h"
#include "shell/PopupManager.h"
#include "shell/ScreenManager.h"

namespace {

// One matching byte is enough, so a text mixing Korean and Latin counts as Korean. The bytes are
// read as unsigned because a signed char would make them negative and miss the range.
bool HasHangul(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0xea && c <= 0xed) return true;  // the lead bytes of U+AC00 .. U+D7A3
    return false;
}

// Words to read, not a count or a price like "x25".
bool HasWords(const std::string& s) {
    // Counts bytes, not characters: "x25" gives 1 and is skipped, while a single Hangul syllable
    // is three bytes in UTF-8 and passes.
    int letters = 0;
    for (unsigned char c : s)
        if (std::isalpha(c) || c >= 0x80) ++letters;
    return letters >= 2;
}

// Appends to the vector without clearing it, so a label seen in two walks counts twice. An
// inactive node ends the walk for its whole subtree.
void CollectTexts(const engine::Node& node, std::vector<std::string>& out) {
    if (!node.ActiveInHierarchy()) return;
    if (const auto* label = node.GetComponent<engine::Text>(); label && HasWords(label->GetText()))
        out.push_back(label->GetText());
    for (std::size_t i = 0; i < node.ChildCount(); ++i) CollectTexts(node.Child(i), out);
}

TEST(KoreanGameTest, TheHomeScreenSpeaksKoreanWithLangKo) {
    TempFolder data;
    CommandLine::Options o = HeadlessGame(data.path);
    o.offline = true;
    o.lang = "ko";
    auto app = Game::CreateApp(o);
    engine::HeadlessRunner runner(*app);
    ASSERT_TRUE(runner.StepUntil(
        [] { return ScreenManager::Instance() && ScreenManager::Instance()->CurrentScreenId() == "main"; },
        900));
    runner.Step(60);  // the loading screen has faded
    EXPECT_TRUE(runner.Screenshot(ShotPath(data.path, "screen-home-korean.png")));
    std::vector<std::string> texts;
    engine::World& world = app->GetWorld();
    for (std::size_t i = 0; i < world.RootCount(); ++i) CollectTexts(world.Root(i), texts);
    // And the board of the first level, with its bars.
    engine::Node* play = FindNamed(*world.FindRoot("FirstLoad"), "ButtonPlay");
    ASSERT_NE(play, nullptr);
    runner.Tap(runner.ScreenPointOf(*play).x, runner.ScreenPointOf(*play).y);
    ASSERT_TRUE(runner.StepUntil([] { return ScreenManager::Instance()->CurrentScreenId() == "game"; }, 300));
    runner.Step(30);
    EXPECT_TRUE(runner.Screenshot(ShotPath(data.path, "screen-game-korean.png")));
    for (std::size_t i = 0; i < world.RootCount(); ++i) CollectTexts(world.Root(i), texts);
    // And the popups a first session meets.
    for (PopupType type :
         {GamePopup::PopupSettings, GamePopup::PopupQuest, GamePopup::PopupDailyMission,
          GamePopup::PopupDailyReward, GamePopup::PopupShop, GamePopup::PopupCrossPromotion,
          GamePopup::PopupRating, GamePopup::PopupStarterPack, GamePopup::PopupTutorialRotateMode}) {
        // Closing the previous popup and stepping first keeps its texts from being read as those
        // of the next type.
        Plover::PopupManager::Instance().CloseAllPopup(false);
        runner.Step(2);
        Plover::PopupManager::Instance().Show(type, {}, {});
        runner.Step(40);
        // Walking the popup alone avoids adding the screen beneath it again for each type.
        if (auto* popup = Plover::PopupManager::Instance().CurrentPopup.Get())
            CollectTexts(popup->GetNode(), texts);
    }
    int korean = 0;
    for (const auto& t : texts) {
        if (HasHangul(t))
            ++korean;
        else
            std::cout << "[ info ] not in Korean: " << t << "\n";
    }
    // Without this, an empty list would pass the ratio below as 0 >= 0.
    ASSERT_FALSE(texts.empty());
    // At least nine in ten must be Korean, compared in whole numbers: of 50 texts, 45 pass (450 >=
    // 450) and 44 fail (440 < 450).
    EXPECT_GE(korean * 10, static_cast<int>(texts.size()) * 9) << korean << " of " << texts.size();
}

}  // namespace
