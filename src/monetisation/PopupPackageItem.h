#pragma once

#include <optional>
#include <string>

#include "engine/Color.h"
#include "engine/Object.h"
#include "shell/Popup.h"
#include "tables/GameSpec.h"

#include "engine/Node.h"

namespace engine {
class Text;
}  // namespace engine

// The base of the one-product offers (starter pack, rotate mode, pack unlock): title, texts, the
// offer's shop row found by its product id, its price, and the purchase button.
class PopupPackageItem : public Popup {
public:
    static constexpr float SLIDE_SECONDS = 0.4f;

    engine::Weak<engine::Text> title;
    engine::Weak<engine::Text> desc;
    engine::Weak<engine::Text> price;
    engine::Weak<engine::Text> itemDesc;
    std::string packageId;
    std::optional<PacketDataSpecShop> shopData;

    void OnShow(const EventData& inData, PopupClosed onClose) override;
    void OnEventClose() override;
    void OnClickPurchasePackage();
    // The payload sent with the purchase (the unlock offer sends its pack id).
    [[nodiscard]] virtual std::string PurchasePayload() const { return {}; }
    virtual void OnPurchaseSuccessed() {}
    virtual void OnPurchaseFailed() {}

    // The shared layout: a card with a coloured banner, an icon, the texts and the buy button.
    struct Look {
        const char* name;
        const char* titleText;
        const char* descText;
        const char* itemText;
        const char* icon;
        engine::Color banner;
    };
    template <class T>
    static engine::Node& BuildWith(engine::Node& parent, const Look& look, const std::string& productId) {
        engine::Node& root = Layout(parent, look.name);
        T& popup = root.AddComponent<T>();
        popup.packageId = productId;
        Fill(root, popup, look);
        return root;
    }

protected:
    // Closes this popup and calls its close callback with (false, no data).
    void CloseAndReport();

private:
    static engine::Node& Layout(engine::Node& parent, const char* name);
    static void Fill(engine::Node& root, PopupPackageItem& popup, const Look& look);
};
