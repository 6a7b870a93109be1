// The level editor through its screen: brushes and painting by pointer, resizing, the piece count,
// generation and its stop, obstacle generation, test play, save and the pack file, export, undo.

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "EditorWorld.h"
#include "editor/EditorPackData.h"
#include "editor/LevelCreator.h"
#include "editor/PopupAddPack.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/ScrollView.h"
#include "engine/World.h"
#include "generator/AutoGenerationWorker.h"
#include "progression/AutoPlayer.h"
#include "shell/UiBuild.h"
#include "shell/Utilities.h"

namespace {

// Pack 1: a filled 3 x 3 board with a block in the middle, an empty 2 x 2 board, an empty 4 x 4.
const std::string FILLED = "3,3,2,2,2,3,1,3,4,4,4";
// The text is two sizes, then the cells row by row: -1 is an empty cell, 0 no cell, 1 a block, and
// from 2 on the code is the piece number plus 2.
const std::string EMPTY_2 = "2,2,-1,-1,-1,-1";
const std::string EMPTY_4 = "4,4,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1";

EditorWorldOptions OnePack() {
    EditorWorldOptions o;
    o.rows = PackRows(1, {FILLED, EMPTY_2, EMPTY_4});
    return o;
}

// A generator the test holds: its thread starts and then waits until the test lets it go, so a
// stop always meets a run that is still running.
class HeldWorker : public AutoGenerationWorker {
public:
    using AutoGenerationWorker::AutoGenerationWorker;
    void Begin() override {
        std::unique_lock<std::mutex> lock(gate);
        opened.wait(lock, [this] { return released; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(gate);
            released = true;
        }
        opened.notify_all();
    }

private:
    std::mutex gate;
    std::condition_variable opened;
    bool released = false;
};

class LevelCreatorTest : public ::testing::Test {
protected:
    TempFolder dir;
    std::vector<std::shared_ptr<HeldWorker>> held;
    void HoldGenerators(EditorWorld& w) {
        w.editor->generation.makeWorker = [this](int x, int y, AutoGenerationWorker::CellTypes cells, int n,
                                                 int min, int max) {
            held.push_back(std::make_shared<HeldWorker>(x, y, std::move(cells), n, min, max));
            return held.back();
        };
    }
    // Lets every held run go and waits for it to end.
    void ReleaseAll() {
        for (auto& worker : held) {
            worker->Release();
            worker->Wait();
        }
    }
    void TearDown() override { ReleaseAll(); }
};

}  // namespace

TEST_F(LevelCreatorTest, OpensWithThePacksOfTheTableAndShowsTheFirstLevel) {
    EditorWorld w(dir.path, OnePack());
    EXPECT_EQ(w.editor->ConsoleLine(), "Editor Init Finished.");
    EXPECT_EQ(w.editor->packs.packDropdown->Options(), (std::vector<std::string>{"Select Pack", "1"}));
    // The first start opens the first pack at its first level.
    EXPECT_EQ(w.editor->packs.packDropdown->Value(), 1);
    ASSERT_NE(w.editor->packs.EditTargetLevel, nullptr);
    EXPECT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 0);
    EXPECT_EQ(w.editor->packs.levelDropdown->Options().size(), 3u);
    ASSERT_EQ(w.editor->gridTiles.size(), 3u);
    // Pieces 0 .. 2: the count follows, and the colours are grey, black, white and three hues.
    EXPECT_EQ(w.editor->numberOfShapes->Value(), 3);
    EXPECT_EQ(w.editor->shapeColors.size(), 6u);
    EXPECT_EQ(w.editor->gridTiles[1][1].shapeIndex, LevelCreator::BlockCellShapeIndex);
    EXPECT_EQ(w.editor->gridTiles[2][0].shapeIndex, 3 + 2);
    // Back to "Select Pack": nothing is shown and the level buttons are off.
    w.SelectPack(0);
    EXPECT_TRUE(w.editor->gridTiles.empty());
    EXPECT_FALSE(w.Node("Save").GetComponent<engine::Button>()->Interactable());
}

TEST_F(LevelCreatorTest, DraggingPaintsEveryTileOfTheStrokeAsOneUndoStep) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.SelectLevel(1);
    w.SelectBrush(3);  // piece 0
    w.PaintStroke({{0, 0}, {1, 0}, {1, 1}});
    EXPECT_EQ(w.LevelText(), "2,2,2,2,-1,2");
    EXPECT_TRUE(w.editor->packs.EditTargetLevel->IsDirty());
    EXPECT_EQ(w.editor->UndoDepth(), 1u);
    w.Tap("Undo");
    EXPECT_EQ(w.LevelText(), EMPTY_2);
    EXPECT_FALSE(w.editor->packs.EditTargetLevel->IsDirty());
    w.Tap("Redo");
    EXPECT_EQ(w.LevelText(), "2,2,2,2,-1,2");
}

TEST_F(LevelCreatorTest, EachBrushPaintsItsCode) {
    struct Case {
        int brush;
        std::string text;
        bool dirty;
    };
    const std::vector<Case> cases{
        {0, "2,2,0,-1,-1,-1", true},   // no cell
        {1, "2,2,1,-1,-1,-1", true},   // block
        {2, EMPTY_2, false},           // empty over empty changes nothing
        {3, "2,2,2,-1,-1,-1", true},   // piece 0
        {5, "2,2,4,-1,-1,-1", true},   // piece 2
    };
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    for (const auto& c : cases) {
        w.SelectLevel(1);
        w.SelectBrush(c.brush);
        ASSERT_TRUE(w.editor->SelectedBrush.has_value());
        EXPECT_EQ(w.editor->SelectedBrush->shapeIndex, c.brush);
        w.PaintStroke({{0, 0}});
        EXPECT_EQ(w.LevelText(), c.text) << "brush " << c.brush;
        EXPECT_EQ(w.editor->packs.EditTargetLevel->IsDirty(), c.dirty) << "brush " << c.brush;
        w.Tap("Reset");
    }
}

TEST_F(LevelCreatorTest, ResizingCarriesTheObstacleLayoutAlongAndUndoesTogether) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.TapBoxAdd("SizeX");
    const LevelData& level = *w.editor->packs.EditTargetLevel;
    EXPECT_EQ(level.XCells(), 4);
    EXPECT_EQ(w.editor->sizeX->Value(), 4);
    EXPECT_EQ(w.editor->gridTiles.front().size(), 4u);
    LevelData* obstacle = w.editor->packs.EditTargetPack->GetObstacleData(0);
    ASSERT_NE(obstacle, nullptr);
    // The obstacle layout is the new board, blocks kept, without pieces.
    EXPECT_EQ(obstacle->XCells(), 4);
    EXPECT_EQ(obstacle->Temp().empty() ? obstacle->Data() : obstacle->Temp(), level.GetDataByGridCellType(true));
    EXPECT_EQ(obstacle->CellTypeAt(1, 1), LevelData::CellType::Block);
    w.TapBoxSub("SizeY");
    EXPECT_EQ(w.editor->packs.EditTargetLevel->YCells(), 2);
    w.Tap("Undo");
    w.Tap("Undo");
    EXPECT_EQ(w.LevelText(), FILLED);
    obstacle = w.editor->packs.EditTargetPack->GetObstacleData(0);
    EXPECT_EQ(obstacle->YCells(), 3);
    EXPECT_EQ(obstacle->XCells(), 3);
}

TEST_F(LevelCreatorTest, PieceCountSetsTheBrushesAndNeverDropsBelowThePiecesInUse) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    auto shown = [&] {
        int n = 0;
        for (int i = 0; i < 16; ++i) n += w.Node("Brushes/Brush" + std::to_string(i)).ActiveSelf() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shown(), 6);
    w.TapBoxAdd("Pieces");
    EXPECT_EQ(w.editor->numberOfShapes->Value(), 4);
    EXPECT_EQ(shown(), 7);
    EXPECT_EQ(w.editor->brushes.back().shapeIndex, 6);
    w.TapBoxSub("Pieces");
    w.TapBoxSub("Pieces");
    EXPECT_EQ(w.editor->numberOfShapes->Value(), 3);
    // A selected brush that disappears is no longer selected.
    w.TapBoxAdd("Pieces");
    w.SelectBrush(6);
    w.SelectLevel(1);
    w.TapBoxSub("Pieces");
    w.TapBoxSub("Pieces");
    EXPECT_FALSE(w.editor->SelectedBrush.has_value());
    // The count stops where the brushes end, and says why.
    for (int i = 0; i < 20; ++i) w.TapBoxAdd("Pieces");
    EXPECT_EQ(w.editor->numberOfShapes->Value(), 13);
    EXPECT_EQ(w.editor->ConsoleLine(), "At most 13 pieces: there is one brush for each");
}

TEST_F(LevelCreatorTest, ObstacleModeHidesTheBoardBrushesAndKeepsOnePiece) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.Tap("Obstacle");
    EXPECT_TRUE(w.editor->EditObstacle);
    EXPECT_EQ(w.editor->ConsoleLine(), "EditObstacle Mode True");
    // The button names the view it would switch to, not the one being shown.
    EXPECT_EQ(w.editor->obstacleButtonText->GetText(), "View Original Map");
    EXPECT_FALSE(w.Node("Brushes/Brush0").ActiveSelf());
    EXPECT_FALSE(w.Node("Brushes/Brush1").ActiveSelf());
    EXPECT_TRUE(w.Node("Brushes/Brush2").ActiveSelf());
    // The board cannot change here.
    EXPECT_FALSE(w.Node("SizeX/Add").GetComponent<engine::Button>()->Interactable());
    // More steps down than the level's three pieces. The obstacle layout has no pieces in use to
    // stop the count, so it must stop at its own floor of 1.
    for (int i = 0; i < 5; ++i) w.TapBoxSub("Pieces");
    EXPECT_EQ(w.editor->numberOfShapes->Value(), 1);
    w.Tap("Obstacle");
    EXPECT_FALSE(w.editor->EditObstacle);
    // Leaving the mode has to give the size buttons back, otherwise the level could no longer be
    // resized.
    EXPECT_TRUE(w.Node("SizeX/Add").GetComponent<engine::Button>()->Interactable());
}

TEST_F(LevelCreatorTest, EscapeAndStopForgetARunningGenerationAndLeaveTheLevelAlone) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Stop");
        TempFolder folder;
        EditorWorld w(folder.path, OnePack());
        HoldGenerators(w);
        w.SelectPack(1);
        w.SelectLevel(2);
        const std::string before = w.LevelText();
        w.Tap("Generate");
        ASSERT_NE(w.editor->generation.Running(), nullptr);
        EXPECT_EQ(w.editor->ConsoleLine(), "Generating level... (Esc stops)");
        if (escape) {
            w.runner->Back();
            w.runner->Step(1);
        } else {
            w.Tap("Stop");
        }
        EXPECT_EQ(w.editor->generation.Running(), nullptr);
        EXPECT_EQ(w.editor->ConsoleLine(), "Generation stopped");
        // The forgotten run ends on its own; nothing of it reaches the level.
        ReleaseAll();
        w.runner->Step(3);
        EXPECT_EQ(w.LevelText(), before);
        EXPECT_FALSE(w.editor->packs.EditTargetLevel->IsDirty());
        EXPECT_EQ(w.editor->ConsoleLine(), "Generation stopped");
        held.clear();
    }
}

TEST_F(LevelCreatorTest, GenerateFillsTheBoardAndSaysWhenItHadToWidenThePieceSizes) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.SelectLevel(2);
    w.Tap("Generate");
    ASSERT_TRUE(w.PumpUntil([&] { return w.editor->ConsoleLine() == "Generate Level Completed"; }))
        << w.editor->ConsoleLine();
    const LevelData& level = *w.editor->packs.EditTargetLevel;
    EXPECT_EQ(static_cast<int>(level.Shapes().size()), w.editor->numberOfShapes->Value());
    EXPECT_EQ(w.LevelText().find("-1"), std::string::npos);
    // Undo takes the generated pieces away again.
    w.Tap("Undo");
    EXPECT_EQ(w.LevelText(), EMPTY_4);
    // Three pieces of at most 2 cells cannot cover 16 cells: the sizes were widened, and it says so.
    for (int i = 0; i < 4; ++i) w.TapBoxSub("MaxSize");
    ASSERT_EQ(w.editor->maxShapeSize->Value(), 2);
    w.Tap("Generate");
    ASSERT_TRUE(w.PumpUntil([&] { return w.editor->ConsoleLine().starts_with("Generate Level Completed"); }));
    EXPECT_EQ(w.editor->ConsoleLine(),
              "Generate Level Completed. 3 pieces of 2 to 2 cells cannot fill this board, so pieces of 2 to 6 cells "
              "were cut");
}

TEST_F(LevelCreatorTest, ObstacleGenerationKeepsOnlyTheAskedNumberOfPieces) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    // In the level view the button is off: its result would replace the level's own pieces.
    EXPECT_FALSE(w.Node("GenerateJunk").GetComponent<engine::Button>()->Interactable());
    w.editor->GenerateJunkLevel();
    EXPECT_EQ(w.editor->generation.Running(), nullptr);
    EXPECT_EQ(w.LevelText(), FILLED);
    w.Tap("Obstacle");
    EXPECT_TRUE(w.Node("GenerateJunk").GetComponent<engine::Button>()->Interactable());
    w.TapBoxAdd("Junk");  // 2 obstacle pieces
    ASSERT_EQ(w.editor->junkCount->Value(), 2);
    w.Tap("GenerateJunk");
    ASSERT_TRUE(w.PumpUntil([&] { return w.editor->ConsoleLine() == "Generate Junk Completed"; }));
    LevelData junk(w.LevelText(), "1", 0);
    ASSERT_EQ(junk.YCells(), 3);
    EXPECT_EQ(junk.CellTypeAt(1, 1), LevelData::CellType::Block);
    ASSERT_EQ(junk.Shapes().size(), 2u);
    for (const auto& s : junk.Shapes()) EXPECT_LT(s.index, 2);
    // The level itself is untouched.
    EXPECT_EQ(w.editor->packs.EditTargetPack->GetLevelData(0)->Data(), FILLED);
    EXPECT_FALSE(w.editor->packs.EditTargetPack->GetLevelData(0)->IsDirty());
}

TEST_F(LevelCreatorTest, TestScreenPlaysTheEditedLevelOnTheBoardUntilSolved) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.Tap("Obstacle");  // the test switches back to the level itself
    w.Tap("Test");
    EXPECT_FALSE(w.editor->EditObstacle);
    ASSERT_TRUE(w.editor->IsTesting());
    // Nothing of the editor lies under the test board, where a dragged piece would show it.
    for (const char* part : {"GridArea", "Brushes", "Pieces", "Console", "Generate"})
        EXPECT_FALSE(w.Node(part).ActiveInHierarchy()) << part;
    GameArea& area = *w.editor->gameAreaComponent.Get();
    EXPECT_EQ(area.Board().LevelPieceCount(), 3);
    auto& player = w.root->CreateChild("AutoPlayer").AddComponent<AutoPlayer>();
    player.gameArea = &area;
    ASSERT_TRUE(w.runner->StepUntil([&] { return !w.editor->IsTesting(); }, 3000)) << player.Failure();
    EXPECT_EQ(w.editor->ConsoleLine(), "Test solved");
    // Close leaves the test screen as well.
    player.GetNode().Destroy();
    w.Tap("Test");
    ASSERT_TRUE(w.editor->IsTesting());
    w.Tap("TestScreen/TestHint");
    EXPECT_EQ(w.game->ActiveLevelSaveData->hintsPlaced.size(), 1u);
    w.Tap("TestScreen/TestClose");
    EXPECT_FALSE(w.editor->IsTesting());
    for (const char* part : {"GridArea", "Brushes", "Pieces", "Console", "Generate"})
        EXPECT_TRUE(w.Node(part).ActiveInHierarchy()) << part;
    EXPECT_FALSE(w.Node("PackUpload/Result").ActiveSelf());
}

TEST_F(LevelCreatorTest, SavedPackIsReadBackFromThePackFileAfterARestart) {
    {
        EditorWorld w(dir.path, OnePack());
        w.SelectPack(1);
        w.SelectLevel(1);
        w.SelectBrush(3);
        w.PaintStroke({{0, 0}, {1, 0}});
        // An uncovered cell: nothing is written.
        w.Tap("Save");
        EXPECT_EQ(w.editor->ConsoleLine(), "Can't save data. Fill all blocks");
        EXPECT_FALSE(std::filesystem::exists(EditorPackData::FilePath(dir.path)));
        w.PaintStroke({{0, 1}, {1, 1}});
        w.Tap("Save");
        EXPECT_EQ(w.editor->ConsoleLine(), "Save Level Successed");
        EXPECT_FALSE(w.editor->packs.EditTargetLevel->IsDirty());
        EXPECT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 1);
    }
    const auto bytes = Utilities::ReadWholeFile(EditorPackData::FilePath(dir.path));
    ASSERT_TRUE(bytes);
    ASSERT_GE(bytes->size(), 6u);
    EXPECT_EQ(bytes->substr(0, 2), std::string("\xFF\xFE"));
    EXPECT_EQ(bytes->substr(bytes->size() - 4), std::string("\r\0\n\0", 4));
    // Another table on the server: the pack file wins.
    EditorWorldOptions other;
    other.rows = PackRows(1, {FILLED});
    EditorWorld again(dir.path, other);
    // It opens where the designer left off.
    ASSERT_NE(again.editor->packs.EditTargetLevel, nullptr);
    EXPECT_EQ(again.editor->packs.EditTargetLevel->LevelIndex(), 1);
    EXPECT_EQ(again.editor->packs.levelDropdown->Value(), 1);
    EditorPack* pack = again.editor->packs.packData.GetPack("1");
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->Count(), 3u);
    EXPECT_EQ(pack->datas[1], "2,2,2,2,2,2");
    EXPECT_EQ(pack->datas[2], EMPTY_4);
}

TEST_F(LevelCreatorTest, DamagedPackFileIsSetAsideAndTheServerTablesAreUsed) {
    std::filesystem::create_directories(dir.path / "maps");
    std::ofstream(EditorPackData::FilePath(dir.path), std::ios::binary) << "\xFF\xFE{\0\"\0";
    EditorWorld w(dir.path, OnePack());
    EXPECT_NE(w.editor->ConsoleLine().find("could not be read"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "maps" / "p_data.json.bad"));
    ASSERT_NE(w.editor->packs.packData.GetPack("1"), nullptr);
    EXPECT_EQ(w.editor->packs.packData.GetPack("1")->Count(), 3u);
}

TEST_F(LevelCreatorTest, UnsavedEditsSurviveASwitchUntilSavedOrDiscarded) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.SelectLevel(1);
    w.SelectBrush(3);
    w.PaintStroke({{0, 0}});
    EXPECT_EQ(w.editor->packs.levelDropdown->Options()[1], "Level 2*");
    w.SelectLevel(2);
    EXPECT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 1);
    EXPECT_EQ(w.editor->packs.levelDropdown->Value(), 1);
    EXPECT_NE(w.editor->ConsoleLine().find("unsaved edits"), std::string::npos);
    EXPECT_EQ(w.LevelText(), "2,2,2,-1,-1,-1");
    // Adding a level would re-read the pack: refused the same way.
    w.Tap("AddLevel");
    EXPECT_EQ(w.editor->packs.EditTargetPack->Count(), 3u);
    // Asked twice in a row: the edits are dropped and the switch happens.
    w.SelectLevel(2);
    EXPECT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 1);
    w.SelectLevel(2);
    EXPECT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 2);
    EXPECT_EQ(w.editor->packs.EditTargetPack->GetLevelData(1)->Temp(), "");
}

TEST_F(LevelCreatorTest, AddLevelAndAddPackThroughThePopup) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.SelectLevel(2);
    w.Tap("AddLevel");
    ASSERT_EQ(w.editor->packs.EditTargetPack->Count(), 4u);
    EXPECT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 3);
    EXPECT_EQ(w.LevelText(), EMPTY_4);
    EXPECT_EQ(w.editor->ConsoleLine(), "Added new level");

    w.Tap("AddPack");
    ASSERT_TRUE(w.Node("PopupAddPack").ActiveSelf());
    // Nothing is added until the popup is confirmed.
    EXPECT_EQ(w.editor->ConsoleLine().rfind("Name the new pack", 0), 0u);
    w.runner->TypeText("5.1");
    w.Tap("PopupAddPack/Panel/OK");
    EXPECT_FALSE(w.Node("PopupAddPack").ActiveSelf());
    EXPECT_EQ(w.editor->ConsoleLine(), "Added new pack 5");
    EXPECT_EQ(w.editor->packs.packDropdown->Options().back(), "5");
    ASSERT_NE(w.editor->packs.EditTargetPack, nullptr);
    EXPECT_EQ(w.editor->packs.EditTargetPack->packId, "5");
    EXPECT_EQ(w.editor->packs.EditTargetPack->Count(), 4u);
    // A switch refused over unsaved edits keeps the new pack in the drop-down.
    w.SelectBrush(1);
    w.PaintStroke({{0, 0}});
    w.SelectPack(1);
    EXPECT_EQ(w.editor->packs.EditTargetPack->packId, "5");
    const engine::Dropdown& packs = *w.editor->packs.packDropdown.Get();
    EXPECT_EQ(packs.Options()[static_cast<std::size_t>(packs.Value())], "5");
    w.Tap("Reset");

    // An empty pack shows no grid and no level.
    w.Tap("AddPack");
    w.runner->TypeText("6");
    w.Tap("PopupAddPack/Panel/OK");
    EXPECT_EQ(w.editor->packs.EditTargetPack->packId, "6");
    EXPECT_EQ(w.editor->packs.EditTargetLevel, nullptr);
    EXPECT_TRUE(w.editor->gridTiles.empty());
    w.Tap("AddLevel");
    EXPECT_EQ(w.LevelText(), "3,3,-1,-1,-1,-1,-1,-1,-1,-1,-1");
}

TEST_F(LevelCreatorTest, ExportPutsEveryPackOnTheClipboard) {
    EditorWorld w(dir.path, OnePack());
    w.Tap("Export");
    EXPECT_EQ(w.editor->ConsoleLine(), "Copied all map data to clipboard.");
    auto text = w.clipboard->GetText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind(R"({"loadGame":[{"gid":1,"pid":1,"lid":1,"map_data":"3,3,2,2,2,3,1,3,4,4,4"})", 0), 0u);
    EXPECT_EQ(*text, w.editor->packs.packData.ToJson());
}

TEST_F(LevelCreatorTest, UndoKeepsAtLeastAHundredStepsAndRedoReplaysThem) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.SelectLevel(1);
    for (int i = 0; i < 150; ++i) {
        // The brushes alternate because painting a cell with the code it already has changes
        // nothing. The last stroke, i = 149, uses brush 4 and leaves "2,2,-1,-1,3,-1".
        w.editor->SetBrushShapeIndex(i % 2 == 0 ? 3 : 4);
        w.PaintStroke({{0, 1}});
    }
    const std::string last = w.LevelText();
    EXPECT_EQ(w.editor->UndoDepth(), 150u);
    for (int i = 0; i < 150; ++i) {
        // Set before every step, as one frame handles one press and undoes one stroke.
        w.keys.undoPressed = true;
        w.runner->Step(1);
    }
    EXPECT_EQ(w.LevelText(), EMPTY_2);
    for (int i = 0; i < 150; ++i) {
        w.keys.redoPressed = true;
        w.runner->Step(1);
    }
    EXPECT_EQ(w.LevelText(), last);
}

TEST_F(LevelCreatorTest, EachLevelKeepsItsUndoStepsAcrossSwitches) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.SelectBrush(4);  // piece 1 over a cell of piece 0: the board stays covered, so it saves
    w.PaintStroke({{0, 0}});
    const std::string painted = w.LevelText();
    ASSERT_TRUE(w.editor->Save());
    w.SelectLevel(1);
    w.SelectBrush(3);
    w.PaintStroke({{0, 0}});
    w.Tap("Reset");  // unsaved edits dropped, as a step of their own
    w.SelectLevel(0);
    ASSERT_EQ(w.LevelText(), painted);
    EXPECT_EQ(w.editor->UndoDepth(), 1u);
    w.Tap("Undo");
    EXPECT_EQ(w.LevelText(), FILLED);
    ASSERT_TRUE(w.editor->Save());
    w.SelectLevel(1);
    ASSERT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 1);
    EXPECT_EQ(w.editor->UndoDepth(), 2u);
}

// The shortcuts as the window delivers them: the engine's key presses with their modifiers.
TEST_F(LevelCreatorTest, EngineKeyChordsUndoAndRedo) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.SelectLevel(1);
    w.editor->SetBrushShapeIndex(3);
    w.PaintStroke({{0, 1}});
    const std::string painted = w.LevelText();
    // Were the two texts equal, the cases below could not tell an undo from a key press that does
    // nothing.
    ASSERT_NE(painted, EMPTY_2);
    // Up to here the editor reads the keys the test sets in w.keys; from here on it reads the
    // engine's input.
    w.editor->readKeys = EditorKeys::InputReader();
    // Queues the whole chord before a single step, so the modifiers and the letter are seen in the
    // same frame.
    auto press = [&](std::vector<engine::Key> chord) {
        for (engine::Key k : chord) w.app->GetWorld().QueueInput(engine::InputEvent::KeyDown(k));
        w.runner->Step(1);
    };
    using engine::Key;
    struct Case {
        std::vector<Key> chord;
        std::string text;
    };
    // The cases build on each other: each starts from the text the one before it left, so their
    // order matters.
    const std::vector<Case> cases{
        {{Key::Z}, painted},                       // Z alone is no shortcut
        {{Key::Ctrl, Key::Z}, EMPTY_2},            // undo
        {{Key::Ctrl, Key::Y}, painted},            // redo
        {{Key::Ctrl, Key::Z}, EMPTY_2},
        {{Key::Shift, Key::Ctrl, Key::Z}, painted},  // redo as well
        {{Key::Y}, painted},
    };
    for (const auto& c : cases) {
        press(c.chord);
        EXPECT_EQ(w.LevelText(), c.text) << c.chord.size();
    }
    // Nothing carries over to the next frame.
    const EditorKeys idle = EditorKeys::FromInput(w.app->GetWorld().GetInput());
    EXPECT_FALSE(idle.spacePressed || idle.undoPressed || idle.redoPressed || idle.shiftHeld);
}

TEST_F(LevelCreatorTest, ShiftSpaceGeneratesAndSavesTheNextLevelButNotPastTheLast) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.SelectLevel(1);
    w.keys.shiftHeld = true;
    w.keys.spacePressed = true;
    w.runner->Step(1);
    ASSERT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 2);
    const int pieces = w.editor->numberOfShapes->Value();
    EXPECT_GE(pieces, 7);
    EXPECT_LE(pieces, 11);
    // Saved, then the upload that follows fails at once: this editor has no server.
    auto saved = [&] {
        const auto& log = w.editor->consoleLog;
        return std::find(log.begin(), log.end(), "Save Level Successed") != log.end();
    };
    ASSERT_TRUE(w.PumpUntil(saved)) << w.editor->ConsoleLine();
    EXPECT_EQ(w.editor->ConsoleLine().rfind("Upload of level 3 of pack 1 failed: nothing sent", 0), 0u);
    EXPECT_EQ(static_cast<int>(LevelData(w.editor->packs.EditTargetPack->datas[2], "1", 2).Shapes().size()),
              pieces);
    EXPECT_TRUE(std::filesystem::exists(EditorPackData::FilePath(dir.path)));
    // On the last level nothing starts.
    w.keys.spacePressed = true;
    w.runner->Step(1);
    EXPECT_EQ(w.editor->generation.Running(), nullptr);
    EXPECT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 2);
}

TEST_F(LevelCreatorTest, SolutionCountFollowsEachEdit) {
    EditorWorld w(dir.path, OnePack());
    w.SelectPack(1);
    w.SelectLevel(1);
    w.SelectBrush(3);
    w.PaintStroke({{0, 0}, {1, 0}});
    // One piece on a board of two rows: it may go on either, as the game leaves the other row free.
    EXPECT_EQ(w.editor->ConsoleLine(), "Solutions: 2, difficulty 1.00");
    w.SelectBrush(4);
    w.PaintStroke({{0, 1}, {1, 1}});
    // Two rows of two alike pieces: swapping them is the same filling.
    EXPECT_EQ(w.editor->ConsoleLine(), "Solutions: 1, difficulty 1.58");
}

TEST(LevelCreatorTileSize, FollowsTheContainerAndTheBoard) {
    struct Case {
        engine::Vec2 container;
        int columns, rows;
        engine::Vec2 size;
    };
    // In the first case 600 / 3.5 is about 171, more than 122, so the size stops at its maximum.
    // In the second the height decides: 600 / 8.5 gives about 70.6. In the third the width
    // decides: about 117 wide and 101 high. The factors 1.1547005 and 0.8660254 are inverses, so
    // both limits give the same tile shape.
    const std::vector<Case> cases{
        {{900, 600}, 4, 3, {142, 122}},
        {{900, 600}, 10, 8, {600 / 8.5f * 1.1547005f, 600 / 8.5f}},
        {{900, 2000}, 10, 4, {900 / 10.25f * 1.3333334f, 900 / 10.25f * 1.3333334f * 0.8660254f}},
    };
    for (const auto& c : cases) {
        const engine::Vec2 s = LevelCreator::GetTileSize(c.container, c.columns, c.rows);
        EXPECT_NEAR(s.x, c.size.x, 0.01f) << c.columns << "x" << c.rows;
        EXPECT_NEAR(s.y, c.size.y, 0.01f) << c.columns << "x" << c.rows;
    }
}

TEST_F(LevelCreatorTest, OpeningTheLevelListScrollsToTheLevelShown) {
    EditorWorldOptions o;
    o.rows = PackRows(1, std::vector<std::string>(20, FILLED));
    EditorWorld w(dir.path, o);
    w.SelectLevel(14);
    w.Tap("LevelDropdown");
    engine::Dropdown& list = *w.editor->packs.levelDropdown.Get();
    ASSERT_TRUE(list.IsExpanded());
    ASSERT_NE(list.ListScroll(), nullptr);
    EXPECT_NEAR(list.ListScroll()->VerticalNormalizedPosition(), 1.0f - 14.0f / 20.0f, 0.01f);
}

TEST_F(LevelCreatorTest, ConsoleAndBrushLabelsStayReadable) {
    EditorWorld w(dir.path, OnePack());
    for (int i = 0; i < 8; ++i) w.TapBoxAdd("Pieces");
    const engine::Color strip = w.Node("Console").GetComponent<engine::Image>()->GetColor();
    w.Tap("Save");  // nothing to commit: a success line
    // 4.5 is the least contrast WCAG level AA asks for between normal text and its background.
    EXPECT_GE(UiBuild::ContrastRatio(w.editor->consoleText->GetColor(), strip), 4.5f);
    w.SelectLevel(1);
    w.SelectBrush(3);
    w.PaintStroke({{0, 0}});
    w.Tap("Save");  // an error line
    EXPECT_EQ(w.editor->ConsoleLine(), "Can't save data. Fill all blocks");
    EXPECT_GE(UiBuild::ContrastRatio(w.editor->consoleText->GetColor(), strip), 4.5f);
    for (const auto& brush : w.editor->brushes) {
        if (brush.shapeIndex == LevelCreator::BlankCellShapeIndex) continue;  // its label sits on the grey swatch
        const engine::Image& image = *brush.image.Get();
        const auto* label = image.GetNode().FindChild("Label")->GetComponentInChildren<engine::Text>(true);
        EXPECT_GE(UiBuild::ContrastRatio(label->GetColor(), image.GetColor()), 4.5f) << "brush " << brush.shapeIndex;
    }
}

TEST_F(LevelCreatorTest, DeleteAsksFirstSelectsTheNextLevelOrThePreviousAfterTheLastAndUndoes) {
    EditorWorld w(dir.path, OnePack());
    w.SelectLevel(1);
    const auto all = w.editor->packs.EditTargetPack->datas;
    w.Tap("Delete");
    EXPECT_EQ(w.editor->ConsoleLine(), "Press Delete again to delete level 2");
    EXPECT_EQ(w.editor->packs.EditTargetPack->datas, all);
    w.Tap("Delete");
    ASSERT_EQ(w.editor->packs.EditTargetPack->datas, (std::vector<std::string>{FILLED, EMPTY_4}));
    EXPECT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 1);
    EXPECT_EQ(w.LevelText(), EMPTY_4);
    EXPECT_EQ(w.editor->packs.levelDropdown->Options().size(), 2u);
    // Undo puts the level back where it was, and shows it.
    w.Tap("Undo");
    ASSERT_EQ(w.editor->packs.EditTargetPack->datas, all);
    EXPECT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 1);
    EXPECT_EQ(w.LevelText(), EMPTY_2);
    for (int i = 0; i < 2; ++i) w.Tap("Delete");
    w.SelectLevel(1);
    for (int i = 0; i < 2; ++i) w.Tap("Delete");
    EXPECT_EQ(w.editor->packs.EditTargetLevel->LevelIndex(), 0);
    EXPECT_EQ(w.LevelText(), FILLED);
    for (int i = 0; i < 2; ++i) w.Tap("Delete");
    EXPECT_EQ(w.editor->packs.EditTargetLevel, nullptr);
    EXPECT_TRUE(w.editor->gridTiles.empty());
    // Saved, the pack file has no rows left (it holds rows only, so an empty pack is not kept).
    w.editor->packs.packData.WriteFile(dir.path);
    EditorPackData read;
    ASSERT_EQ(read.ReadFile(dir.path), EditorPackData::ReadResult::Loaded);
    EXPECT_TRUE(read.GetDataArray().empty());
}

TEST_F(LevelCreatorTest, ClosingTheWindowWithUnsavedEditsAsksFirst) {
    EditorWorld w(dir.path, OnePack());
    ASSERT_TRUE(w.app->allowClose);
    EXPECT_TRUE(w.app->allowClose());  // nothing unsaved: it closes
    w.SelectPack(1);
    w.SelectBrush(4);
    w.PaintStroke({{0, 0}});
    EXPECT_FALSE(w.app->allowClose());
    EXPECT_EQ(w.editor->ConsoleLine(),
              "1 level has unsaved edits. Save them, or close the window again to quit without them.");
    EXPECT_TRUE(w.app->allowClose());
}
