/*
 * Steps the app frame by frame from one blocking call until the editor is up, then starts the
 * pack's upload and keeps stepping until it reports a result. The upload answers through a
 * callback that fills a local variable, which the stepping loop watches. Each failure before the
 * upload starts prints one line to err and returns 1.
 */
#include "editor/PackUploadCommand.h"

#include <climits>
#include <optional>

#include "editor/EditorPackUpload.h"
#include "editor/LevelCreator.h"
#include "engine/App.h"
#include "engine/Number.h"
#include "engine/headless/HeadlessRunner.h"

namespace {

// The start-up reads the tables for at most 5 seconds; the editor is up well before this.
constexpr int START_FRAME_LIMIT = 60 * 60;

}  // namespace

int PackUploadCommand::Run(engine::App& app, const std::string& packId, int framesPerSecond, std::FILE* out,
                           std::FILE* err) {
    engine::HeadlessRunner::Options options;
    options.fast = false;
    options.framesPerSecond = framesPerSecond;
    engine::HeadlessRunner runner(app, options);
    // The limit counts frames, not seconds: 3600 frames are one minute at 60 frames per second and
    // two at 30.
    const bool up = runner.StepUntil(
        [] {
            LevelCreator* editor = LevelCreator::Instance();
            return editor && editor->inited;
        },
        START_FRAME_LIMIT);
    LevelCreator* editor = LevelCreator::Instance();
    EditorPackUpload* upload = editor ? editor->packUpload.Get() : nullptr;
    if (!up || !upload) {
        std::fprintf(err, "tessara: the editor did not start\n");
        return 1;
    }
    if (!editor->packs.packData.GetPack(packId)) {
        std::fprintf(err, "tessara: the editor has no pack \"%s\"\n", packId.c_str());
        return 1;
    }
    if (!engine::ParseNumber(packId)) {
        std::fprintf(err, "tessara: pack \"%s\" cannot be uploaded: its id is not a number\n", packId.c_str());
        return 1;
    }
    std::optional<PackUploadResult> result;
    // Set before Begin, so that an upload finishing at once is still noticed.
    upload->onFinished = [&result](const PackUploadResult& r) { result = r; };
    (void)upload->Begin({packId, std::nullopt, INT_MAX});
    // As long as the server keeps answering: every level ends accepted or refused.
    while (!result && !app.QuitRequested()) runner.Step(1);
    // The callback holds a reference to the local result, so it must not outlive this call.
    upload->onFinished = nullptr;
    // No result means the app was asked to quit first; no summary is printed then.
    if (!result) return 1;
    for (const auto& line : result->RefusalLines()) std::fprintf(out, "%s\n", line.c_str());
    std::fprintf(out, "%s\n", result->Summary().c_str());
    std::fflush(out);
    return result->AllAccepted() ? 0 : 1;
}
