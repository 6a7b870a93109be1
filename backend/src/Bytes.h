#pragma once

#include <string_view>

namespace backend {

// Raw bytes for a statement parameter: stored as a blob (or sent in binary), not as text.
struct Bytes {
    std::string_view data;
};

}  // namespace backend
