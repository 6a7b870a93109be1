/*
 * Lifts the node's bottom edge by the banner's height whenever that height changes.
 */
#include "monetisation/AdBannerInset.h"

#include "engine/Node.h"
#include "monetisation/AdNetworkManager.h"

void AdBannerInset::Apply() {
    AdNetworkManager* ads = ServiceRegistry::Get<AdNetworkManager>();
    const float space = ads ? ads->BannerSpace() : 0.0f;
    if (space == inset) return;
    inset = space;
    engine::Node& ownNode = GetNode();
    ownNode.SetAnchors({0, 0}, {1, 1});
    ownNode.SetSizeDelta({0, -space});
    // With a centred pivot, moving up by half the lost height keeps the top edge fixed.
    ownNode.SetAnchoredPosition({0, space / 2});
}
