#pragma once

#include <string>
#include <vector>

#include "Store.h"

namespace backend {

// The progress-step funnel for operators: plain text for the console, a small page with a bar
// chart for the browser. Shares are of the devices that reached the first step listed.
[[nodiscard]] std::string FunnelText(const std::vector<FunnelStep>& steps);
[[nodiscard]] std::string FunnelHtml(const std::vector<FunnelStep>& steps);

}  // namespace backend
