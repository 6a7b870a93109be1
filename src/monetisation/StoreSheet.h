#pragma once

#include <functional>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "platform/IStore.h"

namespace engine {
class Text;
}

// The store's buy sheet: product, price, Buy and Cancel, over everything else on screen (its own
// root above the popups). The answer goes to the store once; the sheet then removes itself.
class StoreSheet : public engine::Behaviour {
public:
    engine::Weak<engine::Text> productTitle;
    engine::Weak<engine::Text> price;

    static StoreSheet* Show(const platform::StoreProduct& product, std::function<void(bool buy)> answer);
    // The open sheet, or none.
    [[nodiscard]] static StoreSheet* Current();

    void Answer(bool buy);
    // The price as the sheet shows it: in the player's locale, and for a subscription with its
    // free days first ("3 days free, then $4.99 a month").
    [[nodiscard]] static std::string PriceLine(const platform::StoreProduct& product);

private:
    std::function<void(bool)> answer;
};
