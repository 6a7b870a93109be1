#pragma once

#include <string>

#include "engine/Behaviour.h"

// Puts the localised text of StringKey on the text label of its node when it starts (and on
// Refresh). A key without a text leaves the label's designed text.
class LocalizingText : public engine::Behaviour {
public:
    std::string StringKey;

    LocalizingText() = default;
    explicit LocalizingText(std::string key) : StringKey(std::move(key)) {}

    void Start() override { Refresh(); }
    void Refresh();
};
