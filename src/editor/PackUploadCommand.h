#pragma once

#include <cstdio>
#include <string>

namespace engine {
class App;
}

// The command-line upload of one pack (`tessara --editor --headless --upload-pack ID`): the app
// starts as the editor without a window, uploads that pack of the editor's packs to the server in
// use once the tables are read, prints one line per refused level and then
// "uploaded A of T, refused R", and answers the exit status: 0 only when every level was accepted.
namespace PackUploadCommand {

// Frames are paced at the given rate, so the server's waits are waited in real time.
int Run(engine::App& app, const std::string& packId, int framesPerSecond, std::FILE* out = stdout,
        std::FILE* err = stderr);

}  // namespace PackUploadCommand
