#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level/CellPos.h"

// One level (or one obstacle layout): the level text, parsed on first use into the board's cell
// types and the list of pieces, plus the editing operations of the level editor.
//
// Level text: "rows,cols,code,code,..." with one code per cell in reading order.
// Codes: 0 no cell, 1 fixed block, -1 free cell, k >= 2 a cell of piece k - 2.
class LevelData {
public:
    enum class CellType : int { Blank = 0, Block = 1, Normal = 2 };

    // Bounding rectangle of a piece's cells, in board cells.
    struct CellBounds {
        int xMin = 0;
        int yMin = 0;
        int width = 0;
        int height = 0;
        [[nodiscard]] bool operator==(const CellBounds&) const = default;
    };

    // One piece.
    class Shape {
    public:
        int index = 0;
        CellBounds bounds;
        // The cells as the level text places them (the solution), in reading order.
        std::vector<CellPos> originCellPositions;
        // The current cells; turning the piece replaces them.
        std::vector<CellPos> cellPositions;
        int rotateCount = 0;

        // The reference cell for placing the piece: its first current cell.
        [[nodiscard]] const CellPos& Anchor() const { return cellPositions.front(); }
        // The cell the piece hangs by and turns around; none for a hint clone.
        [[nodiscard]] std::optional<CellPos> RotateAnchor() const;
        // Index of RotateAnchor in cellPositions, or -1.
        [[nodiscard]] int RotateAnchorIndex() const { return rotateAnchorIndex; }

        [[nodiscard]] int RotateCount() const { return rotateCount; }
        void SetRotateCount(int value) { rotateCount = value % 6; }

        // Recomputes RotateAnchor from the current cells: the middle cell of the middle column.
        void FindRotateAnchor();
        // Replaces the current cells, then recomputes bounds and RotateAnchor.
        void SetCells(std::vector<CellPos> cells);
        // Turns the cells count sixth-turns clockwise about the even column nearest the anchor,
        // then recomputes bounds and RotateAnchor. rotateCount is left alone.
        void RotateCells(int count);
        // The piece in the level text's orientation, without origin cells or anchor.
        [[nodiscard]] Shape Clone() const;

    private:
        int rotateAnchorIndex = -1;
    };

    LevelData(std::string data, std::string packId, int levelIndex);

    [[nodiscard]] const std::string& Id() const { return id; }
    [[nodiscard]] const std::string& PackId() const { return packId; }
    [[nodiscard]] int LevelIndex() const { return levelIndex; }

    // The committed text. Assigning it drops the parsed state.
    [[nodiscard]] const std::string& Data() const { return data; }
    void Data(std::string text);
    // The working copy of the editor; empty when there are no edits.
    [[nodiscard]] const std::string& Temp() const { return temp; }
    void Temp(std::string text);

    // Lazily parsed views. When the text cannot be parsed they are empty (0 rows, no pieces) and
    // ParseError() says why.
    [[nodiscard]] int YCells() const;
    [[nodiscard]] int XCells() const;
    [[nodiscard]] const std::vector<std::vector<CellType>>& GridCellTypes() const;
    [[nodiscard]] std::vector<Shape>& Shapes();
    [[nodiscard]] const std::vector<Shape>& Shapes() const;
    // The board cell type, Blank outside the board.
    [[nodiscard]] CellType CellTypeAt(int x, int y) const;

    [[nodiscard]] bool IsVertHexagons() const { return false; }
    [[nodiscard]] bool IsDirty() const { return !temp.empty() && temp != data; }
    // Pieces numbered 0 .. n-1 without gaps (true with no pieces; false when unparseable).
    [[nodiscard]] bool IsValid() const;
    [[nodiscard]] bool IsEmpty();
    [[nodiscard]] std::string GetDataByGridCellType(bool useTemp) const;

    // Parses Temp (or Data when Temp is empty) unless already parsed. Returns false and keeps
    // the level unparsed when the text is malformed; ParseError() then names the problem.
    bool ParseLevelFile() const;
    [[nodiscard]] const std::string& ParseError() const { return parseError; }
    // Checks a level text without a level: the problem, or none when it parses.
    [[nodiscard]] static std::optional<std::string> CheckText(std::string_view text);

    // Editing operations on the working text. Each returns false (and leaves the text as it
    // was) when the working text is malformed or the arguments lie outside the board.
    bool AddXCells();
    bool SubXCells();
    bool AddYCells();
    bool SubYCells();
    bool ChangeDataAt(int x, int y, int index);
    bool ClearShape();
    void Reset();
    bool SetData(std::string_view cells);

    // Whether the fields below reflect the current text. Clearing it forces a re-parse, which
    // also resets every piece's turn.
    mutable bool isLevelFileParsed = false;

private:
    std::string id;
    std::string packId;
    int levelIndex = 0;
    std::string data;
    std::string temp;

    mutable int yCells = 0;
    mutable int xCells = 0;
    mutable std::vector<std::vector<CellType>> gridCellTypes;
    mutable std::vector<Shape> shapes;
    mutable std::string parseError;

    [[nodiscard]] const std::string& SourceText() const { return temp.empty() ? data : temp; }
    // Splits the working text into its values and checks its header against its length.
    [[nodiscard]] std::optional<std::vector<int>> WorkingValues(std::string& error);
    bool CommitWorking(const std::vector<int>& values);
};
