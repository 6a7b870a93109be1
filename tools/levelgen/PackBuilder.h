#pragma once

#include <string>

// Builds every pack of a recipe file into game-table rows written to `outFile`. On failure
// returns false with the reason in `message`; on success `message` summarises what was built.
bool BuildPacks(const std::string& recipeFile, const std::string& outFile, std::string& message);
