/*
 * Keeps one clipboard per app in the app's state and builds the SDL one on first use. The SDL
 * backend checks for the video subsystem on each call, so it starts working once video is up.
 */
#include "platform/Clipboard.h"

#include <SDL.h>

#include "engine/App.h"

namespace platform {

namespace {
struct InstalledClipboard {
    std::unique_ptr<Clipboard> clipboard;
};
// The app's clipboard: one a test installs goes with its app.
std::unique_ptr<Clipboard>& Installed() {
    return engine::AppState<InstalledClipboard>().clipboard;
}
}  // namespace

Clipboard& Clipboard::Instance() {
    auto& installed = Installed();
    if (!installed) installed = std::make_unique<SdlClipboard>();
    return *installed;
}

void Clipboard::Install(std::unique_ptr<Clipboard> clipboard) {
    // Destroys the previous clipboard, so references from Instance must not be kept across this
    // call.
    Installed() = std::move(clipboard);
}

bool SdlClipboard::SetText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::optional<std::string> SdlClipboard::GetText() const {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text) return std::nullopt;
    std::string out(text);
    // SDL allocated the string, so SDL frees it, after the copy.
    SDL_free(text);
    return out;
}

}  // namespace platform
