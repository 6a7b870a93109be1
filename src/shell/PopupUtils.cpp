/*
 * Stateless helpers that compare calendar days, pick an English ordinal ending and slide a popup's
 * children into place.
 */
#include "shell/PopupUtils.h"

#include "engine/App.h"
#include "engine/CivilTime.h"
#include "engine/Clock.h"
#include "engine/Node.h"
#include "engine/Tweens.h"
#include "shell/ServiceRegistry.h"

bool PopupUtils::IsDifferentDay(std::chrono::system_clock::time_point date) {
    const engine::Clock* clock = ServiceRegistry::Clock();
    return IsDifferentDay(date, clock ? clock->LocalNow() : std::chrono::system_clock::now());
}

bool PopupUtils::IsDifferentDay(std::chrono::system_clock::time_point date,
                                std::chrono::system_clock::time_point now) {
    // The year decides first: 31 December 2023 against 1 January 2024 is earlier by year, although
    // its day number is higher.
    const auto d = engine::CivilTime::From(date);
    const auto n = engine::CivilTime::From(now);
    if (d.year < n.year) return true;
    return d.year == n.year && d.dayOfYear < n.dayOfYear;
}

std::string PopupUtils::GetOrdinalSuffix(int num) {
    const std::string text = std::to_string(num);
    auto endsWith = [&](const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Tested before the single digits, because 111 ends in both "11" and "1" and must give "th",
    // while 21 falls through to "st".
    if (endsWith("11") || endsWith("12") || endsWith("13")) return "th";
    if (endsWith("1")) return "st";
    if (endsWith("2")) return "nd";
    if (endsWith("3")) return "rd";
    return "th";
}

void PopupUtils::SlideInFromRandomSide(engine::Node& root, float seconds) {
    // Used as an index into the four offsets below, so it must stay within 0 to 3.
    const int side = engine::App::Current().GetRandom().Range(0, 4);
    const engine::Vec2 offsets[] = {{0, -1280}, {0, 1280}, {-720, 0}, {720, 0}};
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
        engine::Node& child = root.Child(i);
        // Read before the child is moved away, since the tween ends here; children must already be
        // laid out.
        const engine::Vec2 rest = child.AnchoredPosition();
        child.SetAnchoredPosition(rest + offsets[side]);
        engine::TweenAnchoredPosition(child, rest, seconds).SetEase(engine::Ease::OutBack);
    }
}
