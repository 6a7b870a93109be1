#pragma once

// The frame rate the runners pace to. The start scene asks for DEFAULT at start-up.
class TargetFrameRate {
public:
    static constexpr int DEFAULT = 60;

    static void Set(int fps);
    [[nodiscard]] static int Get();
};
