/*
 * Copies the current value into the look of whichever image and text are still alive. Code that
 * writes value directly must call UpdateToggle itself.
 */
#include "shell/ToggleButton.h"

#include "engine/Image.h"
#include "engine/Text.h"

void ToggleButton::SetValue(bool v) {
    value = v;
    UpdateToggle();
}

void ToggleButton::UpdateToggle() {
    if (engine::Image* image = toggleImage.Get()) image->SetSprite(value ? imageOnTrue : imageOnFalse);
    if (engine::Text* text = toggleText.Get()) {
        text->SetText(value ? textOnTrue : textOnFalse);
        if (changeOutlineColor) {
            const engine::Color c = value ? colorOnTrue : colorOnFalse;
            // The colour is set on the fetched outline and handed back; a text without an outline
            // or shadow gets none.
            if (auto outline = text->Outline()) {
                outline->color = c;
                text->SetOutline(outline);
            }
            if (auto shadow = text->Shadow()) {
                shadow->color = c;
                text->SetShadow(shadow);
            }
        }
    }
}
