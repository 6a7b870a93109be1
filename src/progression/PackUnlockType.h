#pragma once

// How a pack opens.
enum class PackUnlockType : int {
    None = 0,    // always open
    Rotate = 1,  // open when rotate mode is enabled
    IAP = 2,     // sold in the shop; the lock test treats it as open
    Star = 3,    // opens after a number of completed levels
};
