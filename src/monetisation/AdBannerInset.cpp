/*
 * Frees a strip of the banner's height at the node's bottom, touching the layout only when that
 * height differs from the last one applied.
 */
#include "monetisation/AdBannerInset.h"

#include "engine/Node.h"
#include "monetisation/AdNetworkManager.h"

void AdBannerInset::Apply() {
    AdNetworkManager* ads = ServiceRegistry::Get<AdNetworkManager>();
    const float space = ads ? ads->BannerSpace() : 0.0f;
    if (space == inset) return;
    inset = space;
    engine::Node& node = GetNode();
    node.SetAnchors({0, 0}, {1, 1});
    node.SetSizeDelta({0, -space});
    node.SetAnchoredPosition({0, space / 2});
}
