#include "app/PageStart.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/PageState.h"
#include "app/ShareLink.h"
#include "engine/DataFolder.h"
#include "engine/web/RunInPage.h"
#include "progression/SingleLevelRun.h"

namespace {

// Shown on the page in place of the game, and answered by tessara_state.
std::string& Refusal() {
    static std::string text;
    return text;
}

void Refuse(const std::string& message) {
    Refusal() = message;
    std::fprintf(stderr, "tessara: %s\n", message.c_str());
    EM_ASM(
        {
            const text = UTF8ToString($0);
            if (Module.tessaraShowMessage)
                Module.tessaraShowMessage(text);
            else if (Module.setStatus)
                Module.setStatus(text);
        },
        message.c_str());
}

// A link's level, played as --level plays it; a text the game cannot play is refused with the
// game's own message, and nothing starts.
void StartLevel(const ShareLink::Request& link) {
    if (link.problem) return Refuse(*link.problem);
    SingleLevelOptions single;
    single.level = *link.level;
    if (auto problem = SingleLevelRun::Check(single)) return Refuse(*problem);
    if (RunSingleLevel(single) != 0) Refuse("the level could not be shown in this page");
}

// Window pixels to page pixels: the canvas' place on the page and its scale there.
void ToPagePixels(nlohmann::ordered_json& state) {
    const double left = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().left; });
    const double top = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().top; });
    const double scale = EM_ASM_DOUBLE({
        const c = Module.canvas;
        return c.width > 0 ? c.getBoundingClientRect().width / c.width : 1;
    });
    auto point = [&](nlohmann::ordered_json& p) {
        p["x"] = left + p["x"].get<double>() * scale;
        p["y"] = top + p["y"].get<double>() * scale;
    };
    for (auto& item : state["items"]) {
        point(item);
        item["w"] = item["w"].get<double>() * scale;
        item["h"] = item["h"].get<double>() * scale;
    }
    for (auto& piece : state["pieces"])
        for (const char* key : {"home", "target", "tile"})
            if (piece.contains(key)) point(piece[key]);
}

}  // namespace

extern "C" {

// Called by the page once the stored data folder is loaded.
EMSCRIPTEN_KEEPALIVE void tessara_begin() {
    const ShareLink::Request link = ShareLink::Parse(emscripten_run_script_string("window.location.hash || ''"));
    if (link.level) return StartLevel(link);
    if (Game::Run(CommandLine::Options{}) != 0) Refuse("the game could not start in this page");
}

// What the page shows, as JSON in page pixels (see PageState).
EMSCRIPTEN_KEEPALIVE const char* tessara_state() {
    static std::string text;
    nlohmann::ordered_json state;
    if (engine::App* app = engine::PageApp()) {
        state = PageState::Collect(*app);
        ToPagePixels(state);
        state["frame_us"] = engine::PageFrameMicros();
    } else {
        state["screen"] = Refusal().empty() ? "starting" : "refused";
    }
    state["message"] = Refusal();
    state["stored"] = EM_ASM_INT({
        const s = Module.tessaraStore;
        return (!s || !s.busy) ? 1 : 0;
    }) == 1;
    text = state.dump();
    return text.c_str();
}

}  // extern "C"

int PageStart::Main() {
    const std::string folder = engine::DataFolder::Locate(std::nullopt).string();
    EM_ASM(
        {
            Module.tessaraMainMs = performance.now();
            const dir = UTF8ToString($0);
            FS.mkdirTree(dir);
            FS.mount(IDBFS, {}, dir);
            FS.syncfs(true, function(err) {
                if (err) console.warn("tessara: the stored data could not be loaded: " + err);
                Module.ccall("tessara_begin", null, [], []);
            });
        },
        folder.c_str());
    return 0;
}
