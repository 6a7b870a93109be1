#pragma once

#include <string>
#include <vector>

#include "Store.h"

namespace backend {

// The progress-step funnel for operators: plain text for the console, a small page for the browser
// with a chart of devices per step, and of new and returning devices and payments per day (the
// last DAYS_SHOWN days with activity). Shares are of the devices that reached the first step listed.
inline constexpr std::size_t DAYS_SHOWN = 60;
[[nodiscard]] std::string FunnelText(const std::vector<FunnelStep>& steps);
[[nodiscard]] std::string FunnelHtml(const std::vector<FunnelStep>& steps, const std::vector<DayActivity>& days);

}  // namespace backend
