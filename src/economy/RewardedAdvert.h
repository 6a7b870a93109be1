#pragma once

#include <functional>
#include <utility>

#include "shell/ServiceRegistry.h"

// A rewarded advert, as the advert-paid gifts ask for one. The advert service registers itself
// as the running app's (monetisation/AdNetworkManager); without one no advert shows and nothing
// is earned.
class RewardedAdvert {
public:
    virtual ~RewardedAdvert() = default;

    // Shows a rewarded advert if one is ready, else starts a load and shows nothing. closeHandler
    // replaces the previous one; it is called with true, once, when a shown advert was watched to
    // the end, and never otherwise.
    virtual void ShowRewarded(std::function<void(bool)> closeHandler) = 0;

    [[nodiscard]] static RewardedAdvert* Current() { return ServiceRegistry::Get<RewardedAdvert>(); }
    // Through the running app's advert service; nothing without one.
    static void Show(std::function<void(bool)> closeHandler) {
        if (RewardedAdvert* advert = Current()) advert->ShowRewarded(std::move(closeHandler));
    }
};
