/*
 * Finds the text label on its own node and gives it the text stored for StringKey; without a label
 * it does nothing.
 */
#include "server/LocalizingText.h"

#include "engine/Node.h"
#include "engine/Text.h"
#include "server/LocalizingStringManager.h"

void LocalizingText::Refresh() {
    auto* label = GetNode().GetComponent<engine::Text>();
    if (!label) return;
    const auto& strings = LocalizingStringManager::Instance();
    strings.SetFont(*label);
    const auto& value = strings.GetLangValue(StringKey);
    if (!value.empty()) label->SetText(value);
}
