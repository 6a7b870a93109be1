#pragma once

#include <filesystem>
#include <vector>

#include "Store.h"

namespace backend {

// Reads a content folder: tables/<name>.json for the six small tables, levels/levels.json for the
// game table, tables/versions.json for the versions a table starts at when first published. Rows
// are put through the wire records, so what is stored is exactly what the game reads. Throws with
// the file and the problem when a file is missing or not an array of objects.
[[nodiscard]] std::vector<PublishedTable> LoadContent(const std::filesystem::path& folder);

}  // namespace backend
