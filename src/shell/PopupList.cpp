/*
 * Finds the template that builds a popup of a given type. Lookups use the map alone, so changing
 * the public lists directly has no effect on GetPopup.
 */
#include "shell/PopupList.h"

PopupList::PopupList(std::vector<PopupTemplate> objects, std::vector<PopupType> types)
    : listPopupObject(std::move(objects)), listPopupType(std::move(types)) {
    Fill();
}

void PopupList::Fill() {
    // Stops at the shorter list; a type listed twice keeps its last template.
    const std::size_t n = std::min(listPopupObject.size(), listPopupType.size());
    for (std::size_t i = 0; i < n; ++i) dicPopupList[listPopupType[i]] = listPopupObject[i];
}

void PopupList::AddPopup(PopupType type, PopupTemplate popupTemplate) {
    listPopupType.push_back(type);
    listPopupObject.push_back(popupTemplate);
    dicPopupList[type] = std::move(popupTemplate);
}

const PopupTemplate* PopupList::GetPopup(PopupType type) const {
    auto it = dicPopupList.find(type);
    // An empty template counts as none, so a result that is not null can be called.
    return it == dicPopupList.end() || !it->second ? nullptr : &it->second;
}
