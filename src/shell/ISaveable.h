#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Something the save service writes to its own file "SaveFiles/<SaveId>.json".
class ISaveable {
public:
    virtual ~ISaveable() = default;
    [[nodiscard]] virtual std::string SaveId() const = 0;
    [[nodiscard]] virtual bool ShouldSave() const = 0;
    // The whole state as a JSON object (texts, numbers, bools, lists and maps of these).
    [[nodiscard]] virtual nlohmann::ordered_json Save() = 0;
};
