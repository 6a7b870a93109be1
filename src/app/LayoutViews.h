#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/LayoutReport.h"

namespace engine {
class App;
class HeadlessRunner;
class Node;
}  // namespace engine

// Takes a started game through what a player can reach, one view at a time: the home screen,
// the bundle list, a pack's level list, every popup registered with the popup manager (each with
// the data it needs to show itself whole) and the game screen on every shipped level.
class LayoutViews {
public:
    LayoutViews(engine::App& theApp, engine::HeadlessRunner& theRunner) : app(theApp), runner(theRunner) {}

    // Calls seen with each view as it is drawn.
    void Visit(const std::function<void(LayoutReport::View)>& seen, bool levels);
    // The current screen with the bars and the advert banner (when one shows) above it.
    [[nodiscard]] std::vector<const engine::Node*> ScreenRoots() const;

private:
    void NavigationViews(const std::function<void(LayoutReport::View)>& seen);
    void Popups(const std::function<void(LayoutReport::View)>& seen);
    void Levels(const std::function<void(LayoutReport::View)>& seen);
    // Views opened by the home screen's buttons and the store rather than registered popups:
    // the leaderboard (offline here, as with no server) and the store's buy sheet.
    void ReachedViews(const std::function<void(LayoutReport::View)>& seen);
    // The interstitial and the rewarded advert cards, each until it may be closed.
    void AdvertViews(const std::function<void(LayoutReport::View)>& seen);
    void ShowScreen(const std::string& id);

    engine::App& app;
    engine::HeadlessRunner& runner;
};
