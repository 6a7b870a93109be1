#pragma once

#include <memory>
#include <string>
#include <vector>

#include "progression/PackInfo.h"

// One bundle as shown: its name key and its packs in id order. Packs are held by pointer so that
// references to them stay valid for the run.
class BundleInfo {
public:
    int bid = 0;
    std::string bundleName;  // localisation key
    std::vector<std::unique_ptr<PackInfo>> packInfos;

    BundleInfo() = default;
    BundleInfo(std::string name, std::vector<std::unique_ptr<PackInfo>> packs, int bundleId)
        : bid(bundleId), bundleName(std::move(name)), packInfos(std::move(packs)) {}
};
