// Progress persistence through real save files: records, turns and hints survive a restart, the
// file has the documented form, and damaged files load what can be read.
#include <fstream>

#include <gtest/gtest.h>

#include "SessionWorld.h"
#include "board/GameArea.h"
#include "board/GameArt.h"
#include "engine/art/ArtLoader.h"
#include "progression/AutoPlayer.h"
#include "progression/SingleLevelRun.h"
#include "shell/Utilities.h"

namespace {

// Five one-cell pieces in a row.
const std::string FIVE_PIECES = "1,5,2,3,4,5,6";
// Two pieces: 0 at (0,0),(1,0); 1 at (2,0),(1,1),(2,1).
const std::string TWO_PIECES = "2,3,2,2,3,0,3,3";

std::vector<std::string> Levels(int count, const std::string& text) {
    return std::vector<std::string>(count, text);
}

// The folder is made first because ofstream does not create one. Binary mode keeps the bytes
// exactly as given, and the temporary stream is closed at the end of the statement, so a session
// started next sees the complete file.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

}  // namespace

TEST(ProgressSave, PlacementsTurnsAndHintsSurviveARestart) {
    TempFolder tmp;
    SessionWorld w(tmp.path);
    w.game->unlockAllLevels = true;  // level 5 first
    PackInfo& pack = w.AddPack("7", Levels(6, FIVE_PIECES), /*rotate=*/true);
    w.Play(pack, 5);
    // Start turns of a rotate level: (level index x piece number) mod 6.
    EXPECT_EQ(w.game->ActiveLevelSaveData->rotateCounts, (std::vector<int>{0, 5, 4, 3, 2}));

    auto& shapes = w.game->ActiveLevelData->Shapes();
    // This session has no board, so the test turns the pieces itself, and does it before placing
    // them. The 2 set here has to replace the start turn 5 in the record.
    shapes[1].SetRotateCount(2);
    w.game->SetShapePlaced(shapes[1], CellPos(3, 0));
    shapes[3].SetRotateCount(3);  // as the board turned it at setup
    w.game->SetShapePlaced(shapes[3], CellPos(0, 0));
    w.game->SetShapePlaced(shapes[3], std::nullopt);  // taken off again
    // Written straight into the record after the last placement, with no save call in the test. It
    // must still reach the file by way of the restart.
    w.game->ActiveLevelSaveData->hintsPlaced.push_back(4);
    // Two placements and one removal: taking a piece off counts as a move too.
    EXPECT_EQ(w.game->ActiveLevelSaveData->moveCount, 3);

    // The references to the pack and the shapes belong to the session that ends here. The unlock
    // flag is not carried over either, so flag and pack are set up again below.
    w.Restart();
    w.game->unlockAllLevels = true;
    auto text = Utilities::ReadWholeFile(w.SaveFile());
    ASSERT_TRUE(text);
    // The id is pack id, underscore, level index. Positions are pairs in piece order, with -1,-1
    // for a piece off the grid: the second pair is piece 1 at 3,0, and piece 3 is back at -1,-1
    // but keeps its turn of 3.
    EXPECT_NE(text->find(R"({"id":"7_5","data":{"placed_cell_positions":"-1,-1,3,0,-1,-1,-1,-1,-1,-1",)"
                         R"("hints_placed":[4],"rotate_counts":[0,2,4,3,2]}})"),
              std::string::npos)
        << *text;

    PackInfo& again = w.AddPack("7", Levels(6, FIVE_PIECES), true);
    w.Play(again, 5);
    const LevelSaveData& record = *w.game->ActiveLevelSaveData;
    ASSERT_EQ(record.placedCellPositions.size(), 5u);
    EXPECT_FALSE(record.placedCellPositions[0]);
    EXPECT_EQ(record.placedCellPositions[1], CellPos(3, 0));
    EXPECT_FALSE(record.placedCellPositions[3]);
    EXPECT_EQ(record.rotateCounts, (std::vector<int>{0, 2, 4, 3, 2}));
    EXPECT_EQ(record.hintsPlaced, (std::vector<int>{4}));
    // The counters live for one run only.
    EXPECT_EQ(record.moveCount, 0);
}

TEST(ProgressSave, ReplayingACompletedLevelLeavesItsRecordAlone) {
    TempFolder tmp;
    SessionWorld w(tmp.path);
    PackInfo& pack = w.AddPack("1", Levels(3, TWO_PIECES));
    // A mark of 3 covers level index 1, so starting that level is a replay and plays on a clone of
    // the record.
    w.game->packLastCompletedLevel["1"] = 3;
    w.Play(pack, 1);
    ASSERT_TRUE(w.game->ActiveLevelSaveData->isClone);
    w.game->SetShapePlaced(w.game->ActiveLevelData->Shapes()[0], CellPos(0, 0));
    w.Restart();
    auto text = Utilities::ReadWholeFile(w.SaveFile());
    ASSERT_TRUE(text);
    // Both pieces are still off the grid in the file. Had the placement on the clone leaked into
    // the stored record, the text would begin with 0,0.
    EXPECT_NE(text->find(R"("placed_cell_positions":"-1,-1,-1,-1")"), std::string::npos) << *text;
}

TEST(ProgressSave, CompletionMarksAndQueries) {
    TempFolder tmp;
    SessionWorld w(tmp.path);
    GameManager& g = *w.game;
    // The arguments are the level text, the pack id and the level index.
    LevelData level7("2,3,2,2,3,0,3,3", "3", 7);
    g.packLastCompletedLevel["3"] = 3;
    g.SetLevelComplete(level7);
    EXPECT_EQ(g.packLastCompletedLevel["3"], 7);
    g.SetLevelComplete(LevelData("2,3,2,2,3,0,3,3", "3", 2));
    EXPECT_EQ(g.packLastCompletedLevel["3"], 7);  // the mark only grows
    // Pack "3" has mark 7, so index 5 is done and 8 is not. Pack "4" has no mark yet, and a text
    // that is not of the form pack_index must give false instead of failing.
    EXPECT_TRUE(g.IsLevelCompleted("3_5"));
    EXPECT_FALSE(g.IsLevelCompleted("3_8"));
    EXPECT_FALSE(g.IsLevelCompleted("4_0"));
    EXPECT_FALSE(g.IsLevelCompleted("garbage"));
    // A gid counts from 1 with 60 levels to a pack, so it is (pack - 1) * 60 + index + 1. For 128
    // that gives 127 = 2 * 60 + 7.
    EXPECT_TRUE(g.IsLevelCompleted(2 * 60 + 8));  // gid 128: pack 3, index 7
    EXPECT_FALSE(g.IsLevelCompleted(61));         // pack 2, index 0
    EXPECT_EQ(g.GetNumTotalCompletedLevels(), 8);
    EXPECT_EQ(g.GetLevelSaveData(61), nullptr);  // no record: not available

    // A crown for each pack with all 60 levels done.
    w.AddPack("3", Levels(60, TWO_PIECES));
    w.AddPack("4", Levels(60, TWO_PIECES));
    // Index 59 is the last of 60 levels, so pack "4" earns the crown, while pack "3" with mark 7
    // has 8 levels done.
    g.packLastCompletedLevel["4"] = 59;
    EXPECT_EQ(g.GetCountOfCrown(), 1);
    // Completed levels solved within a time; records read from the file count with 0 seconds.
    auto quick = std::make_shared<LevelSaveData>();
    auto slow = std::make_shared<LevelSaveData>();
    slow->timeToSolve = 45.0f;
    // The record "3_9" is quick enough but lies beyond mark 7 of its pack, so it must not count.
    // Within 30 seconds that leaves "4_1"; within 60 the 45 seconds of "4_2" fit as well.
    g.levelSaveDatas = {{"4_1", quick}, {"4_2", slow}, {"3_9", quick}};
    EXPECT_EQ(g.GetCountOfLevelCompletedInTime(30.0f), 1);
    EXPECT_EQ(g.GetCountOfLevelCompletedInTime(60.0f), 2);
    EXPECT_EQ(g.GetLevelSaveData(3 * 60 + 3), slow);  // gid 183: pack 4, index 2
}

// One save file and what has to be left of it after loading. Placements are counted in pieces, so
// a position text of four numbers makes two entries.
struct DamagedCase {
    const char* name;
    const char* file;
    std::size_t placements;  // entries of record "1_0" as loaded (npos: no record)
    int mark;                // mark of pack "3" (-1: none)
};

TEST(ProgressSave, DamagedFilesLoadWhatCanBeRead) {
    // A position text that cannot be read in full yields no entries at all: "3,1,2" does not keep
    // its first pair. In the duplicates case the later mark 4 replaces 9, although marks otherwise
    // only grow, and the later record with two pairs replaces the one with a single pair.
    const DamagedCase cases[] = {
        {"odd number of parts",
         R"({"level_save_datas":[{"id":"1_0","data":{"placed_cell_positions":"3,1,2"}}]})", 0, -1},
        {"empty positions", R"({"level_save_datas":[{"id":"1_0","data":{"placed_cell_positions":""}}]})", 0,
         -1},
        {"not a number", R"({"level_save_datas":[{"id":"1_0","data":{"placed_cell_positions":"3,x"}}]})", 0,
         -1},
        {"duplicates: the last wins",
         R"({"last_completed":[{"pack_id":"3","last_completed_level":9},{"pack_id":"3","last_completed_level":4}],)"
         R"("level_save_datas":[{"id":"1_0","data":{"placed_cell_positions":"1,1"}},)"
         R"({"id":"1_0","data":{"placed_cell_positions":"1,1,-1,-1","rotate_counts":[1,2,3]}}]})",
         2, 4},
        {"not JSON at all", "{\"level_save_datas\":[", std::string::npos, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        { SessionWorld first(tmp.path); }  // a completed start, so the file is read next time
        // A file as written before copies carried a digest: alone, with no previous copy beside it.
        std::filesystem::remove(tmp.path / "SaveFiles" / "game.json.prev");
        WriteFile(tmp.path / "SaveFiles" / "game.json", c.file);
        SessionWorld w(tmp.path);
        auto it = w.game->levelSaveDatas.find("1_0");
        if (c.placements == std::string::npos) {
            EXPECT_EQ(it, w.game->levelSaveDatas.end());
        } else {
            ASSERT_NE(it, w.game->levelSaveDatas.end());
            EXPECT_EQ(it->second->placedCellPositions.size(), c.placements);
            // Turns follow the number of placements: three turns beside two pairs are cut to two,
            // and a record whose positions were unreadable has none.
            EXPECT_EQ(it->second->rotateCounts.size(), c.placements);  // extra turns dropped
        }
        auto mark = w.game->packLastCompletedLevel.find("3");
        EXPECT_EQ(mark == w.game->packLastCompletedLevel.end() ? -1 : mark->second, c.mark);

        // A record too short for the level is replaced by a fresh one at the next start.
        PackInfo& pack = w.AddPack("1", Levels(1, TWO_PIECES));
        // A two-piece level needs two entries, so a record loaded with none cannot be used. The
        // duplicates case already arrives with two.
        w.Play(pack, 0);
        EXPECT_EQ(w.game->ActiveLevelSaveData->placedCellPositions.size(), 2u);
        // Same shared object, not a copy: what the player does next goes into the stored record.
        EXPECT_EQ(w.game->levelSaveDatas.at("1_0"), w.game->ActiveLevelSaveData);
    }
}

TEST(ProgressSave, RecordsWithoutObstacleLayoutAreNotStored) {
    TempFolder tmp;
    SessionWorld w(tmp.path);
    LevelData daily(TWO_PIECES, "0", 0);
    // Started without a pack. The level still gets an active record to play on, but that record
    // must not enter levelSaveDatas.
    w.game->StartLevel(nullptr, &daily, nullptr);
    ASSERT_TRUE(w.game->ActiveLevelSaveData);
    EXPECT_TRUE(w.game->levelSaveDatas.empty());
}

TEST(ProgressSave, TheBoardRestoresPiecesTurnsAndHintsAfterARestart) {
    // Four pieces; as level index 5 of a rotate pack they start turned by 0, 5, 4 and 3.
    const std::string level = "3,3,2,2,3,4,3,3,4,4,5";
    TempFolder tmp;
    auto w = std::make_unique<SessionWorld>(tmp.path, /*withBoard=*/true);
    // Art is loaded into one particular app, which is why this call is repeated after the restart.
    engine::art::LoadInto(*w->app, GameArt::Request());
    w->game->unlockAllLevels = true;  // level 5 first
    PackInfo* pack = &w->AddPack("4", Levels(6, level), /*rotate=*/true);
    w->Play(*pack, 5);
    auto& player = w->app->GetWorld().Root(0).CreateChild("AutoPlayer").AddComponent<AutoPlayer>();
    player.gameArea = w->gameScreen->gameArea;
    // Stopping after two of the four pieces leaves a half-solved board to save.
    player.maxPieces = 2;  // pieces 0 and 1, the second turned back by taps first
    ASSERT_TRUE(w->runner->StepUntil([&] { return player.Finished(); }, 3000));
    ASSERT_EQ(player.Failure(), "");
    int hinted = -1;
    // The call hands back the index of a piece. The test then enters it in the record itself, and
    // one hint is expected on the restored board.
    ASSERT_TRUE(w->game->TryUseHint(hinted));
    EXPECT_GE(hinted, 2);  // the two pieces at their solution are never proposed
    w->game->ActiveLevelSaveData->hintsPlaced.push_back(hinted);
    const auto& shapes = w->game->ActiveLevelData->Shapes();
    // Copied by value, because the shapes they come from belong to the session that the restart
    // ends.
    const CellPos solution0 = shapes[0].originCellPositions[0];
    const CellPos solution1 = shapes[1].originCellPositions[0];

    w->Restart();
    engine::art::LoadInto(*w->app, GameArt::Request());
    w->game->unlockAllLevels = true;
    pack = &w->AddPack("4", Levels(6, level), true);
    w->Play(*pack, 5);
    w->runner->Step(3);
    // Fetched from the restarted session; the board and its pieces are new objects.
    GameArea& area = *w->gameScreen->gameArea.Get();
    ShapeObject* p0 = area.FindShapeObject(0);
    ShapeObject* p1 = area.FindShapeObject(1);
    ShapeObject* p2 = area.FindShapeObject(2);
    ASSERT_TRUE(p0 && p1 && p2);
    EXPECT_TRUE(p0->isOnGrid);
    EXPECT_TRUE(p1->isOnGrid);
    EXPECT_FALSE(p2->isOnGrid);
    EXPECT_EQ(area.GridTileAt(solution0)->placedShape, p0);
    EXPECT_EQ(area.GridTileAt(solution1)->placedShape, p1);
    // Piece 1 was placed after being turned back from 5 to 0, and that turn must come back rather
    // than the start turn. Pieces 2 and 3 were never touched and keep their start turns 4 and 3.
    EXPECT_EQ(p1->shape->RotateCount(), 0);
    EXPECT_EQ(p2->shape->RotateCount(), 4);
    EXPECT_EQ(area.FindShapeObject(3)->shape->RotateCount(), 3);
    EXPECT_EQ(area.Hints().size(), 1u);

    // The rest of the level is played on the restored board.
    auto& finisher = w->app->GetWorld().Root(0).CreateChild("AutoPlayer").AddComponent<AutoPlayer>();
    finisher.gameArea = w->gameScreen->gameArea;
    ASSERT_TRUE(w->runner->StepUntil([&] { return finisher.Finished(); }, 3000));
    EXPECT_TRUE(w->game->IsCompletionRunning());
    EXPECT_EQ(finisher.Failure(), "");
    // Two of the four pieces were restored on the grid, so the second player has two left to
    // place. A higher number would mean that restored pieces were lost or placed again.
    EXPECT_EQ(finisher.PiecesPlaced(), 2);
}

TEST(ProgressSave, AFileWithADamagedMemberIsKeptAsideAndItsRecordsStillCount) {
    TempFolder tmp;
    {
        SessionWorld w(tmp.path);
        PackInfo& pack = w.AddPack("1", Levels(3, TWO_PIECES));
        // Solving indexes 0 and 1 leaves two records and the mark 1; index 2 is never played.
        for (int i = 0; i < 2; ++i) {
            w.Play(pack, i);
            w.Solve();
        }
        EXPECT_EQ(w.game->packLastCompletedLevel.at("1"), 1);
    }
    auto text = Utilities::ReadWholeFile(tmp.path / "SaveFiles" / "game.json");
    ASSERT_TRUE(text);
    // The search includes the opening quote, so offset 9 from here is the letter p. The damaged
    // text is still valid JSON, but the member holding the marks no longer has its known name.
    auto at = text->find("\"last_completed\"");
    ASSERT_NE(at, std::string::npos);
    (*text)[at + 9] = '0';  // one bit: "last_com0leted"
    WriteFile(tmp.path / "SaveFiles" / "game.json", *text);

    SessionWorld w(tmp.path);
    // The file as it was is kept before anything writes over it ...
    auto kept = Utilities::ReadWholeFile(tmp.path / "SaveFiles" / "game.json.bad");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(*kept == *text);
    // ... and the solved boards in the records still count as completed levels.
    EXPECT_EQ(w.game->levelSaveDatas.size(), 2u);
    // The marks could not be read under the damaged name, so these answers have to come from the
    // boards in the records. Index 2 has no record and stays open.
    EXPECT_TRUE(w.game->IsLevelCompleted("1_0"));
    EXPECT_TRUE(w.game->IsLevelCompleted("1_1"));
    EXPECT_FALSE(w.game->IsLevelCompleted("1_2"));
    // Going through one more save and load shows that the recovered marks were written back, and
    // that this file loads without a second copy being set aside.
    w.Restart();
    EXPECT_TRUE(w.game->IsLevelCompleted("1_1"));
    EXPECT_FALSE(
        std::filesystem::exists(tmp.path / "SaveFiles" / "game.json.bad1"));  // the mended file is whole
}

// One save file with values at or past their limits, and the state expected after loading. A bad
// value falls back by itself, while its neighbours keep what the file says.
struct RangeCase {
    const char* name;
    std::string file;
    int mark;                // of pack "3"; -1: none
    int tillAd;              // NumLevelsTillAd as loaded
    bool nowStamp;           // the ad time stamp was dropped for "now"
    std::vector<int> hints;  // of record "1_0" (two pieces)
    std::vector<int> turns;
};

TEST(ProgressSave, ValuesOutOfTheirRangeCountAsAbsent) {
    const std::string record = R"({"id":"1_0","data":{"placed_cell_positions":"-1,-1,-1,-1",)";
    const std::string rest = R"(],"num_levels_till_ad":2,"last_ad_timestamp":1.7e12})";
    // Puts a file together from its parts. The record part leaves its data object open, so the
    // data passed in must hold its last members and the added braces close data and record. A
    // tail, when given, replaces the usual ad values and has to begin by closing the list of
    // records.
    auto file = [&](const std::string& mark, const std::string& data, const std::string& tail = "") {
        return std::string(
                   R"({"unlocked_packs":[],"last_completed":[{"pack_id":"3","last_completed_level":)") +
               mark + R"(}],"level_save_datas":[)" + record + data + "}}" + (tail.empty() ? rest : tail);
    };
    const std::string plain = R"("hints_placed":[1],"rotate_counts":[0,5])";
    // Several numbers would look valid if narrowed or rounded: 4294967298 cut to 32 bits is 2 and
    // 7.5 cut to an int is 7, so the expected 3 and -1 show that they are refused. A mark of 60 is
    // one past the last index of a 60-level pack. Hints keep their first appearance in file order,
    // which makes {1, 0}, and turns of 6 and -1 become 0 rather than wrapping round to 0 and 5.
    const std::vector<RangeCase> cases = {
        {"values in range", file("7", plain), 7, 2, false, {1}, {0, 5}},
        {"mark int max", file("2147483647", plain), -1, 2, false, {1}, {0, 5}},
        {"mark past int", file("2147483648", plain), -1, 2, false, {1}, {0, 5}},
        {"mark unsigned max", file("18446744073709551615", plain), -1, 2, false, {1}, {0, 5}},
        {"mark past the pack", file("60", plain), -1, 2, false, {1}, {0, 5}},
        {"mark negative", file("-1", plain), -1, 2, false, {1}, {0, 5}},
        {"mark as float", file("7.5", plain), -1, 2, false, {1}, {0, 5}},
        {"ad count huge",
         file("7", plain, R"(],"num_levels_till_ad":1e300,"last_ad_timestamp":1.7e12})"),
         7,
         3,
         false,
         {1},
         {0, 5}},
        {"ad count past int",
         file("7", plain, R"(],"num_levels_till_ad":4294967298,"last_ad_timestamp":1.7e12})"),
         7,
         3,
         false,
         {1},
         {0, 5}},
        {"time stamp far away",
         file("7", plain, R"(],"num_levels_till_ad":2,"last_ad_timestamp":1e300})"),
         7,
         2,
         true,
         {1},
         {0, 5}},
        {"time stamp negative",
         file("7", plain, R"(],"num_levels_till_ad":2,"last_ad_timestamp":-5})"),
         7,
         2,
         true,
         {1},
         {0, 5}},
        {"hints repeated or not of a piece",
         file("7",
              R"("hints_placed":[1,1,0,1,2,-1,4294967296,18446744073709551615,0],"rotate_counts":[0,5])"),
         7,
         2,
         false,
         {1, 0},
         {0, 5}},
        {"turns outside six steps",
         file("7", R"("hints_placed":[],"rotate_counts":[6,-1])"),
         7,
         2,
         false,
         {},
         {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        WriteFile(tmp.path / "SaveFiles" / "game.json", c.file);
        SessionWorld w(tmp.path);
        auto mark = w.game->packLastCompletedLevel.find("3");
        EXPECT_EQ(mark == w.game->packLastCompletedLevel.end() ? -1 : mark->second, c.mark);
        // A refused mark is -1 here and gives 0 completed levels; mark 7 gives 8.
        EXPECT_EQ(w.game->GetNumTotalCompletedLevels(), c.mark + 1);
        EXPECT_EQ(w.game->NumLevelsTillAd, c.tillAd);
        // A stamp that is kept has to match the file exactly. A refused one becomes the current
        // time in milliseconds, which the lower bound below tells from zero or a negative value.
        EXPECT_EQ(w.game->LastAdTimestamp != 1.7e12, c.nowStamp);
        EXPECT_GT(w.game->LastAdTimestamp, 1.6e12);
        // The lookup throws if the record is missing, so it also checks that a bad hint or turn
        // does not cost the whole record.
        const auto& r = *w.game->levelSaveDatas.at("1_0");
        EXPECT_EQ(r.hintsPlaced, c.hints);
        EXPECT_EQ(r.rotateCounts, c.turns);
    }
}

TEST(ProgressSave, AVeryLongHintListStartsTheLevelWithEachHintOnce) {
    TempFolder tmp;
    std::string hints;
    // The list runs 0,1,2,0,1,2 and so on. The level has two pieces, so 2 names none of them, and
    // 10000 entries have to shrink to 0 and 1.
    for (int i = 0; i < 10000; ++i) hints += (i ? "," : "") + std::to_string(i % 3);
    WriteFile(tmp.path / "SaveFiles" / "game.json",
              R"({"unlocked_packs":[],"last_completed":[],"level_save_datas":[{"id":"1_0","data":)"
              R"({"placed_cell_positions":"-1,-1,-1,-1","hints_placed":[)" +
                  hints + R"(],"rotate_counts":[0,0]}}],"num_levels_till_ad":2,"last_ad_timestamp":1.7e12})");
    SessionWorld w(tmp.path, /*withBoard=*/true);
    engine::art::LoadInto(*w.app, GameArt::Request());
    PackInfo& pack = w.AddPack("1", Levels(1, TWO_PIECES));
    w.Play(pack, 0);
    w.runner->Step(3);
    EXPECT_EQ(w.game->ActiveLevelSaveData->hintsPlaced, (std::vector<int>{0, 1}));
    // The board shows one hint for each remaining entry, not one for each entry in the file.
    EXPECT_EQ(w.gameScreen->gameArea.Get()->Hints().size(), 2u);
}
