#pragma once

#include "analytics/PlayFacts.h"

// The level session's answers to the lower folders, read from the session front and the player
// data at the moment they are asked (so they outlive neither).
class SessionPlayFacts final : public PlayFacts {
public:
    // Registers the facts in the running app once (they live as long as it).
    static void Install();

    [[nodiscard]] int CompletedLevelCount() const override;
    bool Fill(FBAppEvent::Params& params, FBAppEvent::Param param) const override;
};
