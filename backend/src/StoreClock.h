#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace backend {

// Unix seconds now, and the UTC "YYYY-MM-DD HH:MM:SS" text the version list carries.
inline std::int64_t NowSeconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

inline std::string DateText(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace backend
