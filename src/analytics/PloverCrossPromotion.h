#pragma once

// The cross-promotion service. This build has no cross-promotion server to ask, so loading ends
// at once with nothing to promote (IsEnable stays false) and no request is made.
class PloverCrossPromotion {
public:
    // The running application's instance (made on first use); none without an application.
    [[nodiscard]] static PloverCrossPromotion* Instance();

    // Starts loading the promotion, once the game's tables are in.
    void LoadData();

    [[nodiscard]] bool IsEnable() const { return enabled; }
    [[nodiscard]] bool IsCompleted() const { return completed; }
    [[nodiscard]] int LoadCount() const { return loads; }

private:
    bool enabled = false;
    bool completed = false;
    int loads = 0;
};
