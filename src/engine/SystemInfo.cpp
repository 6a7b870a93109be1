/*
 * Takes the language from the first two letters of SDL's first preferred locale, or else of the
 * first usable locale variable.
 */
#include "engine/SystemInfo.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>

namespace engine {

std::string SystemLanguage() {
    std::string code;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) code = locales[0].language;
        SDL_free(locales);
    }
    if (code.empty()) {
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(var);
            // "C" and "POSIX" name no language, so the search moves on.
            if (v && *v && std::string(v) != "C" && std::string(v) != "POSIX") {
                code = v;
                break;
            }
        }
    }
    // "ko_KR.UTF-8" becomes "ko".
    code = code.substr(0, 2);
    for (auto& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (code.size() != 2 || !std::isalpha(static_cast<unsigned char>(code[0]))) return "en";
    return code;
}

}  // namespace engine
