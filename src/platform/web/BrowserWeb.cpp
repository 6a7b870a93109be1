#include "platform/Browser.h"

#include <emscripten.h>

namespace platform {

// The page opens the address in a new tab, cut off from the game's page (no opener handle). Only
// web addresses are opened: a "javascript:" or "data:" link from outside data would run script.
// The address reaches the script as a string argument, never as script text.
bool Browser::OpenWithSystem(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    const int opened = EM_ASM_INT(
        {
            try {
                window.open(UTF8ToString($0), "_blank", "noopener,noreferrer");
                return 1;
            } catch (e) {
                return 0;
            }
        },
        url.c_str());
    return opened == 1;
}

}  // namespace platform
