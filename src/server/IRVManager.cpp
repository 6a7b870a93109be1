/*
 * Runs the reachability check of the game server and passes its state changes on to the log and
 * the store.
 */
#include "server/IRVManager.h"

#include <iostream>

#include "server/NetworkManager.h"
#include "tables/Settings.h"

void IRVManager::Awake() {
    StartChecking(NetworkManager::Instance().URL, tables::Settings::Instance().GetBool("offline"));
}

void IRVManager::StartChecking(const std::string& serverUrl, bool forceOffline) {
    if (!subscribed) {
        // Registered once however often checking restarts, and before Start, so that a change
        // reported during the start is not missed.
        checker.OnChanged([this](platform::NetStatus status) { OnStatusChanged(status); });
        subscribed = true;
    }
    checker.Start(serverUrl, forceOffline);
}

void IRVManager::Update() {
    checker.Poll();
}

void IRVManager::OnStatusChanged(platform::NetStatus status) {
    // The debug line names the state and the checker's reason, never an address or a key.
    std::clog << "IRVManager: net status " << static_cast<int>(status);
    if (status == platform::NetStatus::Error || status == platform::NetStatus::Offline) {
        if (!checker.LastError().empty()) std::clog << " (" << checker.LastError() << ")";
    }
    std::clog << '\n';
    // The hook is optional: until the store installs one, a verified state is only logged.
    if (status == platform::NetStatus::Verified && storeReconnect) storeReconnect();
}
