#pragma once

#include <string>

namespace engine {

// The system language as a lower-case two-letter code ("en", "ko", ...); "en" when unknown.
[[nodiscard]] std::string SystemLanguage();

}  // namespace engine
