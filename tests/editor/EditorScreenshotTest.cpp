// Pictures of the editor and its test screen, rendered headless. They go to a temporary folder;
// with TESSARA_EDITOR_SHOTS set to a folder they are kept there (the documentation's pictures).

#include <gtest/gtest.h>

#include <cstdlib>

#include "EditorWorld.h"
#include "editor/EditorPackUpload.h"

TEST(EditorScreenshot, EditorAndTestScreenRender) {
    TempFolder dir;
    const char* keep = std::getenv("TESSARA_EDITOR_SHOTS");
    const std::filesystem::path out = keep ? std::filesystem::path(keep) : dir.path;
    EditorWorldOptions o;
    // A 6 x 7 board with cut corners and two blocks, and a second empty level.
    std::string board = "6,7";
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool corner = (x == 0 || x == 6) && (y == 0 || y == 5);
            const bool block = x == 3 && (y == 1 || y == 4);
            board += corner ? ",0" : block ? ",1" : ",-1";
        }
    o.rows = PackRows(3, {board, "3,3,-1,-1,-1,-1,-1,-1,-1,-1,-1"}, 121);
    EditorWorld w(dir.path, o);
    w.SelectPack(1);
    w.TapBoxAdd("Pieces");
    w.TapBoxAdd("Pieces");
    w.TapBoxAdd("Pieces");
    w.Tap("Generate");
    ASSERT_TRUE(w.PumpUntil([&] { return w.editor->ConsoleLine() == "Generate Level Completed"; }));
    w.SelectBrush(5);
    w.runner->Step(3);
    ASSERT_TRUE(w.runner->Screenshot(out / "screen-editor.png"));
    EXPECT_GT(std::filesystem::file_size(out / "screen-editor.png"), 10'000u);

    w.Tap("Test");
    w.runner->Step(30);
    ASSERT_TRUE(w.editor->IsTesting());
    ASSERT_TRUE(w.runner->Screenshot(out / "screen-editor-test.png"));
    EXPECT_GT(std::filesystem::file_size(out / "screen-editor-test.png"), 10'000u);

    // The result of a pack upload with nowhere to send it: every level refused, each with why.
    w.Tap("TestScreen/TestClose");
    w.Tap("Upload");
    ASSERT_TRUE(w.PumpUntil([&] { return !w.editor->packUpload->Running(); }));
    w.runner->Step(3);
    ASSERT_TRUE(w.runner->Screenshot(out / "screen-editor-upload.png"));
    EXPECT_GT(std::filesystem::file_size(out / "screen-editor-upload.png"), 10'000u);
}
