#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/Vec2.h"

namespace engine {

class App;
class Node;

// Runs an app's world with no window. Tests inject pointer events at screen points (window
// pixels, x right, y down) and step frames. Injected events are queued and dispatched at the
// start of the next Step. In fast mode each frame advances a virtual clock by 1/60 s without
// waiting; otherwise frames are paced at 60 per second of real time. Screenshot renders the tree
// with SDL's software renderer and writes a PNG.
class HeadlessRunner {
public:
    struct Options {
        int width = 450;
        int height = 800;
        bool fast = true;
        int framesPerSecond = 60;
    };

    explicit HeadlessRunner(App& app);
    HeadlessRunner(App& app, Options options);
    ~HeadlessRunner();
    HeadlessRunner(const HeadlessRunner&) = delete;
    HeadlessRunner& operator=(const HeadlessRunner&) = delete;

    void Step(int frames = 1);
    // Steps frames until the given game time has passed (real time when the time scale is 0).
    void StepSeconds(double seconds);
    // Steps until pred holds (checked after each frame) or maxFrames ran; answers pred().
    bool StepUntil(const std::function<bool()>& pred, int maxFrames = 600);
    // Runs frames until the app quits (paced unless fast); answers 0.
    int RunUntilQuit(int maxFrames = -1);

    void PointerDown(int id, float x, float y);
    void PointerMove(int id, float x, float y);
    void PointerUp(int id, float x, float y);
    void Scroll(float x, float y, float dx, float dy);
    // Down, one frame, up, one frame.
    void Tap(float x, float y, int id = 0);
    // Down, moves in the given number of frames to (x1, y1), up; one frame per step.
    void Drag(Vec2 from, Vec2 to, int frames = 10, int id = 0);
    void Back();
    void TypeText(const std::string& utf8);
    void Pause();
    void Resume();

    // Screen point of a node's centre (or of a local point of it).
    [[nodiscard]] Vec2 ScreenPointOf(const Node& node) const;
    [[nodiscard]] Vec2 ScreenPointOf(const Node& node, Vec2 local) const;

    void Resize(int width, int height);
    [[nodiscard]] int Width() const { return options.width; }
    [[nodiscard]] int Height() const { return options.height; }
    // Renders the current tree and writes a PNG; answers whether the file was written.
    bool Screenshot(const std::filesystem::path& file);

private:
    void Frame();
    App& app;
    Options options;
    std::chrono::steady_clock::time_point last;
    std::int64_t frameTicks;
    std::int64_t remainder = 0;
};

}  // namespace engine
