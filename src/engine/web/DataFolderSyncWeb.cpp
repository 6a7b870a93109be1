#include <emscripten.h>

#include "engine/DataFolderSync.h"

namespace engine {

// One copy to IndexedDB at a time; a save during a copy asks for one more after it, so the last
// save is always in the store once the copies are done. Run on the main thread, which owns the
// file system, whichever thread saved.
void SyncDataFolder() {
    MAIN_THREAD_ASYNC_EM_ASM({
        const state = Module.tessaraStore = Module.tessaraStore || ({busy : false, again : false, copies : 0});
        if (state.busy) {
            state.again = true;
            return;
        }
        const copy = function() {
            state.busy = true;
            FS.syncfs(false, function(err) {
                if (err) console.warn("tessara: the saved data could not be stored: " + err);
                state.copies++;
                if (state.again) {
                    state.again = false;
                    copy();
                } else {
                    state.busy = false;
                }
            });
        };
        copy();
    });
}

}  // namespace engine
