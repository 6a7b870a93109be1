/*
 * Checks how a comma-separated level text becomes a hex board with pieces, and how that board is
 * edited and written back. The text holds the row count, the column count, then the cells row by
 * row: -1 is a free cell, 0 a blank, 1 a block, and n from 2 up belongs to piece n-2. A LevelData
 * keeps a committed text, read by Data(), and a working copy, read by Temp(), which edits change.
 * Queries parse on demand, with isLevelFileParsed recording whether the parsed view is current.
 * The CellPos tests pin down the 60-degree turn that piece rotation builds on.
 */
#include <gtest/gtest.h>

#include <functional>

#include "level/CellPos.h"
#include "level/LevelData.h"

namespace {

using CT = LevelData::CellType;

// Wraps a braced list in a function call, so its commas stay inside parentheses and do not split
// the arguments of an EXPECT_EQ, and gives it a type that can be compared with cellPositions.
std::vector<CellPos> Cells(std::initializer_list<CellPos> l) {
    return l;
}

TEST(CellPosTest, TextEqualityAndRotation) {
    EXPECT_EQ(CellPos(3, 1).ToString(), "[3,1]");
    EXPECT_EQ(CellPos(-2, 0).ToString(), "[-2,0]");
    EXPECT_TRUE(CellPos(2, 5).Equals(CellPos(2, 5)));
    EXPECT_FALSE(CellPos(2, 5).Equals(CellPos(5, 2)));

    CellPos p(1, 0);
    p.Rotate();
    EXPECT_EQ(p, CellPos(0, 1));
    p.Rotate();
    EXPECT_EQ(p, CellPos(-1, 0));

    // These cells all have even columns, so three turns simply negate both coordinates: (2,3)
    // becomes (-2,-3). Odd columns sit half a cell lower, which is why the ring below pairs (1,0)
    // with (-1,-1) instead of (-1,0).
    const std::vector<CellPos> orbit{{2, 3}, {-2, 3}, {-4, 0}, {-2, -3}, {2, -3}, {4, 0}, {2, 3}};
    CellPos q = orbit[0];
    for (std::size_t i = 1; i < orbit.size(); ++i) {
        q.Rotate();
        EXPECT_EQ(q, orbit[i]) << "step " << i;
    }

    // Each neighbour of (0,0), clockwise from the top, turns into the next one.
    const std::vector<CellPos> ring{{0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}};
    for (std::size_t i = 0; i < ring.size(); ++i)
        EXPECT_EQ(CellPos::Rotated(ring[i]), ring[(i + 1) % ring.size()]) << ring[i].ToString();
}

// Covers odd, even and negative columns, because the half-cell shift depends on column parity and
// rounding a halved negative column the wrong way would show up here.
TEST(CellPosTest, SixTurnsAreIdentityEverywhere) {
    for (int x = -7; x <= 7; ++x)
        for (int y = -7; y <= 7; ++y) {
            CellPos p(x, y);
            for (int i = 0; i < 6; ++i) p.Rotate();
            EXPECT_EQ(p, CellPos(x, y));
        }
}

TEST(LevelDataTest, ParsesTheExampleLevel) {
    LevelData level("2,3,2,2,3,0,3,3", "3", 0);
    EXPECT_EQ(level.Id(), "3_0");
    // Building the level and asking for its Id does not parse; the YCells() call on the next line
    // does.
    EXPECT_FALSE(level.isLevelFileParsed);
    ASSERT_EQ(level.YCells(), 2);
    EXPECT_TRUE(level.isLevelFileParsed);
    EXPECT_EQ(level.XCells(), 3);
    const auto& grid = level.GridCellTypes();
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[0], (std::vector<CT>{CT::Normal, CT::Normal, CT::Normal}));
    EXPECT_EQ(grid[1], (std::vector<CT>{CT::Blank, CT::Normal, CT::Normal}));
    EXPECT_EQ(level.CellTypeAt(0, 1), CT::Blank);
    // Column 5 lies outside the three columns, and a position off the board reads as Blank.
    EXPECT_EQ(level.CellTypeAt(5, 0), CT::Blank);

    const auto& shapes = level.Shapes();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].index, 0);
    EXPECT_EQ(shapes[0].cellPositions, Cells({{0, 0}, {1, 0}}));
    const auto& s1 = shapes[1];
    EXPECT_EQ(s1.index, 1);
    // Bounds are left column, top row, width and height: columns 1 to 2 and rows 0 to 1 give
    // {1,0,2,2}.
    EXPECT_EQ(s1.bounds, (LevelData::CellBounds{1, 0, 2, 2}));
    EXPECT_EQ(s1.originCellPositions, Cells({{2, 0}, {1, 1}, {2, 1}}));
    EXPECT_EQ(s1.cellPositions, s1.originCellPositions);
    // Anchor is the piece's first cell in reading order, not the corner of its bounds, which would
    // be (1,0).
    EXPECT_EQ(s1.Anchor(), CellPos(2, 0));
    EXPECT_EQ(s1.RotateAnchor(), CellPos(2, 1));
    EXPECT_EQ(s1.RotateCount(), 0);
    EXPECT_TRUE(level.IsValid());
    EXPECT_FALSE(level.IsDirty());
}

TEST(LevelDataTest, PieceOrderGapsAndLooseCells) {
    // Codes 3 replaced by 4: pieces 0 and 2, numbering has a gap.
    LevelData gap("2,3,2,2,4,0,4,4", "1", 2);
    ASSERT_EQ(gap.Shapes().size(), 2u);
    // Code 4 gives index 4-2=2. The index comes from the code and not from the place in the list,
    // so with piece 1 absent the level is invalid.
    EXPECT_EQ(gap.Shapes()[1].index, 2);
    EXPECT_FALSE(gap.IsValid());

    // Piece 0 first appears below piece 1, and its cells do not touch.
    LevelData order("3,2,3,-1,2,-1,-1,2", "1", 0);
    ASSERT_EQ(order.Shapes().size(), 2u);
    // Shapes are listed by first appearance in the text, so a list position must not be used as a
    // piece index.
    EXPECT_EQ(order.Shapes()[0].index, 1);
    EXPECT_EQ(order.Shapes()[1].index, 0);
    EXPECT_EQ(order.Shapes()[1].cellPositions, Cells({{0, 1}, {1, 2}}));
    EXPECT_TRUE(order.IsValid());

    LevelData free("3,3,-1,-1,-1,-1,-1,-1,-1,-1,-1", "1", 0);
    EXPECT_TRUE(free.Shapes().empty());
    for (const auto& row : free.GridCellTypes()) EXPECT_EQ(row, (std::vector<CT>(3, CT::Normal)));
    EXPECT_TRUE(free.IsValid());
    EXPECT_TRUE(free.IsEmpty());

    // Values after the last cell (an obstacle text) are not read.
    LevelData trailing("1,2,2,2,7,7,7", "1", 0);
    ASSERT_EQ(trailing.Shapes().size(), 1u);
    EXPECT_EQ(trailing.Shapes()[0].cellPositions.size(), 2u);
}

TEST(LevelDataTest, RotateAnchorTakesTheMiddleOfTheMiddleColumn) {
    LevelData column("4,1,2,2,2,2", "1", 0);
    // With an even count the later of the two middle cells is taken: rows 0 to 3 give row 4/2=2.
    // Columns follow the same rule, so the pair in columns 4 and 5 below picks 5.
    EXPECT_EQ(column.Shapes()[0].RotateAnchor(), CellPos(0, 2));
    LevelData pair("1,6,-1,-1,-1,-1,2,2", "1", 0);
    EXPECT_EQ(pair.Shapes()[0].RotateAnchor(), CellPos(5, 0));
    EXPECT_EQ(pair.Shapes()[0].RotateAnchorIndex(), 1);
}

TEST(LevelDataTest, RotateCountWrapsAndCloneKeepsTheTextOrientation) {
    LevelData level("2,3,2,2,3,0,3,3", "1", 0);
    auto& s = level.Shapes()[1];
    s.SetRotateCount(6);
    EXPECT_EQ(s.RotateCount(), 0);
    s.SetRotateCount(8);
    // Counts are kept modulo 6, so 8 is stored as 2.
    EXPECT_EQ(s.RotateCount(), 2);
    s.RotateCells(2);
    ASSERT_NE(s.cellPositions, s.originCellPositions);

    // A clone starts from the unturned cells, but its own originCellPositions and rotate anchor
    // stay unset, so neither can be relied on in a clone.
    const LevelData::Shape clone = s.Clone();
    EXPECT_EQ(clone.index, 1);
    EXPECT_EQ(clone.cellPositions, s.originCellPositions);
    EXPECT_TRUE(clone.originCellPositions.empty());
    EXPECT_FALSE(clone.RotateAnchor().has_value());
    EXPECT_EQ(clone.RotateCount(), 0);

    // A re-parse resets every turn.
    level.isLevelFileParsed = false;
    // Shapes() parses again because the flag was cleared. The piece is fetched anew here, since a
    // reference taken before a re-parse need not survive it.
    EXPECT_EQ(level.Shapes()[1].cellPositions, level.Shapes()[1].originCellPositions);
    EXPECT_EQ(level.Shapes()[1].RotateCount(), 0);
}

TEST(LevelDataTest, RotateCellsTurnsAboutAnEvenPivotColumn) {
    LevelData::Shape s;
    s.cellPositions = {{4, 5}, {5, 5}};
    s.FindRotateAnchor();
    ASSERT_EQ(s.RotateAnchor(), CellPos(5, 5));
    s.RotateCells(1);
    // The turn is about (4,0), the anchor's column rounded to an even one, with row 0. Relative to
    // it the cells are (0,5) and (1,5), which turn into (-5,2) and (-5,3); adding the pivot back
    // gives (-1,2) and (-1,3). The bounds below keep the pivot-relative column -5.
    EXPECT_EQ(s.cellPositions, Cells({{-1, 2}, {-1, 3}}));
    EXPECT_EQ(s.RotateAnchor(), CellPos(-1, 3));
    EXPECT_EQ(s.bounds, (LevelData::CellBounds{-5, 2, 1, 2}));
    // The pivot follows the cells from call to call, so six single turns restore the orientation
    // but not the position: the pair began at (4,5) and (5,5).
    for (int i = 0; i < 5; ++i) s.RotateCells(1);
    EXPECT_EQ(s.cellPositions, Cells({{0, -1}, {1, -1}}));

    // A full turn in one call leaves the cells where they are.
    const auto before = s.cellPositions;
    s.RotateCells(6);
    EXPECT_EQ(s.cellPositions, before);
}

TEST(LevelDataTest, MalformedTextsFailWithAMessage) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // The second field is a fragment the error message must contain. "2,2,1,1,1" has five values
    // but needs 2+2*2=6. "0,2000000000" would need no cells at all, yet is still refused for its
    // size.
    const Case cases[] = {
        {"", "empty"},
        {"2", "missing"},
        {"2,2,1,1,1", "needs 6"},
        {"2,x,1", "not an integer"},
        {"1,2,1,,1", "not an integer"},
        {"1,2, 1,1", "not an integer"},
        {"1,2,1,1,", "not an integer"},
        {"1,2,+1,1", "not an integer"},
        {"1,2,1,99999999999", "32-bit"},
        {"-1,2", "negative"},
        {"2000000000,2000000000,1", "larger"},
        {"0,2000000000", "larger"},
        // Piece codes below -1 would make pieces with negative numbers: an unsolvable level.
        {"1,1,-7", "not a cell code"},
        {"1,4,1,2,3,-2", "not a cell code"},
    };
    for (const Case& c : cases) {
        // A bad text does not fail in the constructor; the failure surfaces on parsing, and the
        // queries then answer as for a board with no rows or pieces.
        LevelData level(c.text, "1", 0);
        EXPECT_FALSE(level.ParseLevelFile()) << c.text;
        EXPECT_FALSE(level.isLevelFileParsed) << c.text;
        EXPECT_NE(level.ParseError().find(c.mentions), std::string::npos)
            << c.text << ": " << level.ParseError();
        EXPECT_EQ(level.YCells(), 0);
        EXPECT_TRUE(level.Shapes().empty());
        EXPECT_FALSE(level.IsValid());
        EXPECT_EQ(LevelData::CheckText(c.text), level.ParseError());
        // Editing a broken text never crashes and never writes a new text.
        EXPECT_FALSE(level.AddXCells());
        EXPECT_FALSE(level.ChangeDataAt(0, 0, 3));
        EXPECT_EQ(level.Temp(), c.text);
    }
    // CheckText returns nullopt for a text that parses, and a board of no cells counts as one.
    EXPECT_EQ(LevelData::CheckText("0,0"), std::nullopt);
    EXPECT_EQ(LevelData::CheckText("1,1,-1"), std::nullopt);
}

TEST(LevelDataTest, EditingOperations) {
    struct Case {
        const char* name;
        const char* before;
        std::function<bool(LevelData&)> edit;
        const char* after;
    };
    // ChangeDataAt takes a brush, not a cell code: 0 is blank, 1 block, 2 free, and n from 3 up
    // paints piece n-3, stored as code n-1. Brush 4 therefore writes 3. Removing the last
    // remaining column or row reports success but changes nothing. ClearShape frees blanks and
    // blocks too, and SetData replaces the cells while keeping the two sizes.
    const Case cases[] = {
        {"AddXCells", "2,2,1,2,2,0", [](LevelData& l) { return l.AddXCells(); }, "2,3,1,2,-1,2,0,-1"},
        {"SubXCells", "2,3,1,2,-1,2,0,-1", [](LevelData& l) { return l.SubXCells(); }, "2,2,1,2,2,0"},
        {"SubXCells one column", "2,1,2,3", [](LevelData& l) { return l.SubXCells(); }, "2,1,2,3"},
        {"AddYCells", "1,2,2,2", [](LevelData& l) { return l.AddYCells(); }, "2,2,2,2,-1,-1"},
        {"SubYCells", "2,2,2,2,-1,-1", [](LevelData& l) { return l.SubYCells(); }, "1,2,2,2"},
        {"SubYCells one row", "1,2,2,2", [](LevelData& l) { return l.SubYCells(); }, "1,2,2,2"},
        {"ChangeDataAt piece", "1,2,-1,-1", [](LevelData& l) { return l.ChangeDataAt(1, 0, 4); }, "1,2,-1,3"},
        {"ChangeDataAt blank", "1,2,-1,-1", [](LevelData& l) { return l.ChangeDataAt(0, 0, 0); }, "1,2,0,-1"},
        {"ChangeDataAt block", "1,2,-1,-1", [](LevelData& l) { return l.ChangeDataAt(0, 0, 1); }, "1,2,1,-1"},
        {"ChangeDataAt free", "1,2,5,5", [](LevelData& l) { return l.ChangeDataAt(1, 0, 2); }, "1,2,5,-1"},
        {"ChangeDataAt second row", "2,2,-1,-1,-1,-1", [](LevelData& l) { return l.ChangeDataAt(1, 1, 3); },
         "2,2,-1,-1,-1,2"},
        {"ClearShape", "1,3,0,1,2", [](LevelData& l) { return l.ClearShape(); }, "1,3,-1,-1,-1"},
        {"SetData", "1,2,-1,-1", [](LevelData& l) { return l.SetData("2,3"); }, "1,2,2,3"},
        // Obstacle values after the cells stay after the cells.
        {"AddYCells trailing", "1,1,2,9", [](LevelData& l) { return l.AddYCells(); }, "2,1,2,-1,9"},
    };
    for (const Case& c : cases) {
        LevelData level(c.before, "1", 0);
        EXPECT_TRUE(c.edit(level)) << c.name << ": " << level.ParseError();
        EXPECT_EQ(level.Temp(), c.after) << c.name;
        // Edits touch the working copy alone, so the committed text must still be the one passed
        // in.
        EXPECT_EQ(level.Data(), c.before) << c.name;
        EXPECT_TRUE(level.isLevelFileParsed) << c.name;
        EXPECT_EQ(level.IsDirty(), std::string(c.after) != c.before) << c.name;
    }
}

TEST(LevelDataTest, EditsKeepTheParsedViewInStepAndResetDropsThem) {
    LevelData level("2,2,2,2,-1,-1", "1", 0);
    EXPECT_FALSE(level.IsEmpty());
    ASSERT_TRUE(level.AddXCells());
    EXPECT_EQ(level.XCells(), 3);
    // Column 2 exists only since AddXCells, so this also shows that edits use the new width when
    // they locate a cell.
    ASSERT_TRUE(level.ChangeDataAt(2, 1, 4));
    ASSERT_EQ(level.Shapes().size(), 2u);
    EXPECT_EQ(level.Shapes()[1].cellPositions, Cells({{2, 1}}));
    EXPECT_TRUE(level.IsDirty());

    // Outside the board: refused, nothing written.
    const std::string before = level.Temp();
    EXPECT_FALSE(level.ChangeDataAt(3, 0, 3));
    EXPECT_FALSE(level.ChangeDataAt(0, -1, 3));
    EXPECT_FALSE(level.ChangeDataAt(0, 2, 3));
    EXPECT_EQ(level.Temp(), before);

    ASSERT_TRUE(level.ClearShape());
    EXPECT_TRUE(level.IsEmpty());
    EXPECT_TRUE(level.Shapes().empty());

    level.Reset();
    EXPECT_TRUE(level.Temp().empty());
    EXPECT_FALSE(level.IsDirty());
    // With the working copy gone, the size comes from the committed text again: two columns, not
    // three.
    EXPECT_EQ(level.XCells(), 2);
    EXPECT_EQ(level.Shapes().size(), 1u);

    // An edit that comes back to the committed text is not dirty.
    ASSERT_TRUE(level.AddXCells());
    ASSERT_TRUE(level.SubXCells());
    EXPECT_FALSE(level.IsDirty());

    // Assigning the committed text drops the parsed view.
    level.Reset();
    level.Data("1,1,-1");
    EXPECT_EQ(level.YCells(), 1);
    EXPECT_TRUE(level.Shapes().empty());
}

TEST(LevelDataTest, IsEmptyCopiesTheCommittedTextIntoTheWorkingCopy) {
    LevelData level("1,2,1,-1", "1", 0);
    // Empty means without pieces; the block in this level does not count.
    EXPECT_TRUE(level.IsEmpty());
    // A query that looks read-only fills Temp(), so a non-empty Temp() is no sign of an edit.
    // IsDirty() is.
    EXPECT_EQ(level.Temp(), "1,2,1,-1");
    EXPECT_FALSE(level.IsDirty());
}

TEST(LevelDataTest, GetDataByGridCellTypeRemovesPiecesOnly) {
    LevelData level("1,4,0,1,2,-1", "1", 0);
    EXPECT_EQ(level.GetDataByGridCellType(false), "1,4,0,1,-1,-1");
    LevelData header("2,3,2,2,3,0,3,3", "1", 0);
    // The leading 2 and 3 equal piece codes but are sizes, so the replacement must begin after
    // them.
    EXPECT_EQ(header.GetDataByGridCellType(false), "2,3,-1,-1,-1,0,-1,-1");
    ASSERT_TRUE(header.ChangeDataAt(1, 1, 1));
    // True reads the working copy, where cell (1,1) is now a block; false reads the committed
    // text, where it still belongs to piece 1.
    EXPECT_EQ(header.GetDataByGridCellType(true), "2,3,-1,-1,-1,0,1,-1");
    EXPECT_EQ(header.GetDataByGridCellType(false), "2,3,-1,-1,-1,0,-1,-1");
    EXPECT_EQ(header.Temp(), "2,3,2,2,3,0,1,3");
}

TEST(LevelDataTest, TextRoundTrip) {
    // Painting a board from a level's parse reproduces its text.
    const std::string text = "3,4,0,2,2,1,3,3,-1,4,3,5,5,4";
    LevelData source(text, "1", 0);
    LevelData painted("3,4,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1", "1", 0);
    for (int y = 0; y < source.YCells(); ++y)
        for (int x = 0; x < source.XCells(); ++x) {
            auto t = source.CellTypeAt(x, y);
            // Piece cells have type Normal, so this pass paints them free. The pieces must come
            // second, or brush 2 would erase them.
            int brush = t == CT::Blank ? 0 : t == CT::Block ? 1 : 2;
            ASSERT_TRUE(painted.ChangeDataAt(x, y, brush));
        }
    for (const auto& s : source.Shapes())
        for (const auto& c : s.originCellPositions) ASSERT_TRUE(painted.ChangeDataAt(c.x, c.y, s.index + 3));
    EXPECT_EQ(painted.Temp(), text);
    ASSERT_EQ(painted.Shapes().size(), source.Shapes().size());
    for (std::size_t i = 0; i < source.Shapes().size(); ++i) {
        EXPECT_EQ(painted.Shapes()[i].originCellPositions, source.Shapes()[i].originCellPositions);
        EXPECT_EQ(painted.Shapes()[i].bounds, source.Shapes()[i].bounds);
    }
}

}  // namespace
