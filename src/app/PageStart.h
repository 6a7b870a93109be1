#pragma once

// The browser build's start. The page has no command line: its link says what to open
// ("#level=<level text>" one level, as --level does; otherwise the game). The data folder is the
// page's stored one, loaded before anything reads it.
namespace PageStart {

// main() in the page: loads the stored data folder and starts the game once it is in; returns at
// once (the page's frame loop runs the game).
int Main();

}  // namespace PageStart
