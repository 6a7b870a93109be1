#pragma once

#include <functional>

// How a hint is paid for: one owned hint item, else "HINT_PRICE" coins (25 by default), else
// nothing is spent and an offer opens instead: the starter pack (then the shop once it closes)
// while it is on offer, the free-coin popup while free coins can be claimed, otherwise the shop.
class HintPayment {
public:
    enum class Result {
        PaidWithItem,
        PaidWithCoins,
        OfferedStarterPack,
        OfferedFreeCoin,
        OfferedShop,
    };

    // Pays (or opens the offer) and answers what happened; the hint is shown by the caller only
    // after a payment. canRewardFreeCoin tells whether the free-coin popup has coins to give.
    static Result Pay(const std::function<bool()>& canRewardFreeCoin);
    [[nodiscard]] static bool Paid(Result r) {
        return r == Result::PaidWithItem || r == Result::PaidWithCoins;
    }
    [[nodiscard]] static int HintPrice();
};
