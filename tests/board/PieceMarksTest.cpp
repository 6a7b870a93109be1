// The colour-blind marks: two pieces whose colours look alike in grey are told apart once the
// switch is on (by screenshot, in greyscale), the marks reach silhouettes, hints and previews,
// every slot has its own symbol, and the switch is a stored preference.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cmath>
#include <cstdlib>

#include "BoardWorld.h"
#include "OneLevelWorld.h"
#include "board/GamePopups.h"
#include "board/PieceColors.h"
#include "board/PieceMarks.h"
#include "economy/PopupSettings.h"
#include "progression/SingleLevelRun.h"
#include "shell/PopupManager.h"
#include "shell/ToggleButton.h"

namespace {

// Five single cells in a row: at colour index 0, piece k wears colour slot k.
const std::string FIVE = "1,5,2,3,4,5,6";

// Greyscale (luma) of a square of pixels around a point of a PNG.
std::vector<float> GreyPatch(const std::filesystem::path& file, engine::Vec2 at, int half) {
    std::vector<float> grey;
    SDL_Surface* raw = IMG_Load(file.string().c_str());
    if (!raw) return grey;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    for (int y = static_cast<int>(at.y) - half; y <= static_cast<int>(at.y) + half; ++y)
        for (int x = static_cast<int>(at.x) - half; x <= static_cast<int>(at.x) + half; ++x) {
            const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
            grey.push_back(0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]);
        }
    SDL_FreeSurface(s);
    return grey;
}

float MeanDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size() || a.empty()) return -1.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / static_cast<float>(a.size());
}

bool MarkShown(const ShapeObject& so) {
    for (const Tile* t : so.tiles) {
        const engine::Node* mark = t->GetNode().FindChild("mark");
        if (!mark || !mark->ActiveSelf()) return false;
    }
    return !so.tiles.empty();
}

class PieceMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::HeadlessRunner::Options ro;
        ro.width = 720;
        ro.height = 1280;  // one pixel per canvas unit
        w = std::make_unique<OneLevelWorld>(OneLevelWorld::Options(FIVE), ro);
        ASSERT_TRUE(w->built);
        app = w->app.get();
        runner = w->runner.get();
        area = w->area;
        ASSERT_NE(area, nullptr);
    }
    std::filesystem::path Shot(const char* name) {
        const auto file = w->Shot(name);
        EXPECT_FALSE(file.empty()) << name;
        return file;
    }
    engine::Vec2 TileCentre(int piece) {
        return runner->ScreenPointOf(area->FindShapeObject(piece)->FirstTile()->GetNode());
    }

    std::unique_ptr<OneLevelWorld> w;
    engine::App* app = nullptr;
    engine::HeadlessRunner* runner = nullptr;
    GameArea* area = nullptr;
};

TEST_F(PieceMarksTest, TwoColoursAlikeInGreyAreToldApartByTheirMarks) {
    // Slots 1 and 4 (green and blue) have almost the same luma.
    ASSERT_EQ(PieceColors::SlotFor(1, 0), 1);
    ASSERT_EQ(PieceColors::SlotFor(4, 0), 4);
    GameManager& game = *GameManager::Instance();
    game.ActiveLevelSaveData->placedCellPositions[1] = CellPos{1, 0};
    game.ActiveLevelSaveData->placedCellPositions[4] = CellPos{4, 0};
    area->SetupLevel(*game.ActiveLevelData, game.ActiveLevelSaveData->Board(), nullptr,
                     area->Config());
    runner->Step(2);
    const int half = 18;

    EXPECT_FALSE(PieceMarks::Enabled());
    const auto off = Shot("marks-off.png");
    const float alikeOff =
        MeanDifference(GreyPatch(off, TileCentre(1), half), GreyPatch(off, TileCentre(4), half));
    EXPECT_GE(alikeOff, 0.0f);
    EXPECT_LT(alikeOff, 8.0f) << "without marks the two pieces look alike in grey";

    PieceMarks::SetEnabled(true);
    runner->Step(2);
    const auto on = Shot("marks-on.png");
    const float apartOn =
        MeanDifference(GreyPatch(on, TileCentre(1), half), GreyPatch(on, TileCentre(4), half));
    EXPECT_GT(apartOn, 30.0f) << "with marks they differ clearly in grey";

    // The marks reach every drawn kind of piece: pieces, silhouettes, hints.
    area->DisplayHint(2);
    ASSERT_EQ(area->Hints().size(), 1u);
    EXPECT_TRUE(MarkShown(*area->Hints().front()));
    for (const auto& so : area->Pieces()) EXPECT_TRUE(MarkShown(*so));
    for (const auto& so : area->Silhouettes()) EXPECT_TRUE(MarkShown(*so));

    // Off again: gone everywhere, and the stored switch says so.
    PieceMarks::SetEnabled(false);
    runner->Step(1);
    EXPECT_EQ(app->GetPrefs().GetInt(PieceMarks::PREF_KEY, -1), 0);
    for (const auto& so : area->Pieces()) EXPECT_FALSE(MarkShown(*so));
    EXPECT_FALSE(MarkShown(*area->Hints().front()));
}

TEST_F(PieceMarksTest, TheSettingsSwitchTurnsTheMarksOnAndTheBoardFollows) {
    auto& popups = Plover::PopupManager::Instance();
    PopupSettings::Register(popups);
    auto* popup = dynamic_cast<PopupSettings*>(popups.Show(GamePopup::PopupSettings, {}, {}));
    ASSERT_NE(popup, nullptr);
    runner->StepSeconds(1.0);  // it slides in
    ASSERT_EQ(popup->toggleButtons.size(), 3u);
    EXPECT_FALSE(popup->toggleButtons[2]->value);
    engine::Node* marks = popup->GetNode().FindChild("Card")->FindChild("Marks")->FindChild("Switch");
    const engine::Vec2 at = runner->ScreenPointOf(*marks);
    runner->Tap(at.x, at.y);
    runner->Step(2);
    EXPECT_TRUE(PieceMarks::Enabled());
    EXPECT_TRUE(popup->toggleButtons[2]->value);
    EXPECT_EQ(app->GetPrefs().GetInt(PieceMarks::PREF_KEY, -1), 1);
    for (const auto& so : area->Pieces())
        EXPECT_TRUE(MarkShown(*so)) << "the board behind redraws at once";
}

TEST(PieceMarks, EverySlotHasItsOwnSymbol) {
    std::vector<engine::Bitmap> symbols;
    for (int slot = 0; slot < 10; ++slot) symbols.push_back(PieceMarks::Draw(slot, 48));
    for (int a = 0; a < 10; ++a)
        for (int b = a + 1; b < 10; ++b) {
            int differing = 0;
            for (std::size_t i = 3; i < symbols[a].rgba.size(); i += 4)
                if (std::abs(int(symbols[a].rgba[i]) - int(symbols[b].rgba[i])) > 128) ++differing;
            EXPECT_GT(differing, 48 * 48 / 20) << "slots " << a << " and " << b << " are too much alike";
        }
    // Slots wrap like the colour table.
    EXPECT_EQ(PieceMarks::Draw(13, 48).rgba, symbols[3].rgba);
}

}  // namespace
