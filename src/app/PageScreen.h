#pragma once

#include <string>

#include "engine/Color.h"
#include "shell/Screen.h"

namespace engine {
class Node;
}

// A simple titled page standing in for a screen that is not built yet: a title, a button to go
// one screen deeper, a back button and a button that opens the common info popup.
class PageScreen : public Screen {
public:
    std::string title;
    std::string nextScreenId;  // empty: no "deeper" button

    // Builds the page under parent with its visibility group and answers it.
    static PageScreen& Build(engine::Node& parent, const std::string& id, const std::string& title,
                             const std::string& nextScreenId, engine::Color background);
};
