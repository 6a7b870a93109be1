#pragma once

// App-wide constants and the target frame rate the runners pace to.
class GlobalSetting {
public:
    static constexpr int FPS = 60;

    static void SetTargetFrameRate(int fps);
    [[nodiscard]] static int TargetFrameRate();
};
