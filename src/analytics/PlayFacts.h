#pragma once

#include "analytics/FBAppEvent.h"
#include "shell/ServiceRegistry.h"

// What the folders below the level session ask of it: how many levels are completed (the
// starter-pack offer) and the reports' parameters about the level being played, the session and
// the player. The session registers its answers in the running app (progression/SessionPlayFacts);
// without them there is no level, nothing completed and nothing owned.
class PlayFacts {
public:
    virtual ~PlayFacts() = default;

    [[nodiscard]] virtual int CompletedLevelCount() const = 0;
    // Puts the value of a parameter about the level, the session or the player into params;
    // false when it has none to give (the report then sends the parameter's "none" value).
    virtual bool Fill(FBAppEvent::Params& params, FBAppEvent::Param param) const = 0;

    // The running app's facts, or null.
    [[nodiscard]] static const PlayFacts* Current() { return ServiceRegistry::Get<PlayFacts>(); }
};
