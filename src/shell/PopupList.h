#pragma once

#include <functional>
#include <map>
#include <vector>

#include "shell/PopupType.h"

namespace engine {
class Node;
}

// Builds one popup instance under the given parent and answers its node (the popup's template).
using PopupTemplate = std::function<engine::Node&(engine::Node& parent)>;

// The popup templates by type, filled pairwise from two parallel lists.
class PopupList {
public:
    std::vector<PopupTemplate> listPopupObject;
    std::vector<PopupType> listPopupType;

    PopupList() = default;
    PopupList(std::vector<PopupTemplate> objects, std::vector<PopupType> types);

    // Adds (or replaces) the template of a type.
    void AddPopup(PopupType type, PopupTemplate popupTemplate);
    // The template, or null when none is registered for the type.
    [[nodiscard]] const PopupTemplate* GetPopup(PopupType type) const;

private:
    void Fill();
    std::map<PopupType, PopupTemplate> dicPopupList;
};
