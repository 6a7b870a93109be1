/*
 * Opens the home screen through ScreenManager, if there is one.
 */
#include "app/FirstLoadStart.h"

#include "shell/ScreenManager.h"

void FirstLoadStart::Start() {
    if (ScreenManager* screens = ScreenManager::Instance()) screens->Init();
}
