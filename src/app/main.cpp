/*
 * Starts the program: the browser build hands over to the page's start; other builds parse the
 * arguments, returning 2 on a parse error, 0 after printing help, or else the game's own result.
 */
#include <cstdio>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/PageStart.h"

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    // The page's link is its command line.
    (void)argc;
    (void)argv;
    return PageStart::Main();
#endif
    const auto parsed = CommandLine::Parse(argc, argv);
    if (!parsed.Ok()) {
        std::fprintf(stderr, "tessara: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(CommandLine::Usage().c_str(), stdout);
        return 0;
    }
    return Game::Run(parsed.options);
}
