#pragma once

#include <functional>
#include <string>

#include "engine/Behaviour.h"
#include "platform/Reachability.h"
#include "shell/MonoSingleton.h"

// Watches the connectivity of the game server for the transport and the store. When the state
// turns verified it hands over to the store's reconnect hook (which restarts the store connection
// when its last start failed).
class IRVManager : public MonoSingleton<IRVManager> {
public:
    [[nodiscard]] platform::NetStatus CurrentNetStatus() const { return checker.Status(); }
    [[nodiscard]] platform::Reachability& Checker() { return checker; }

    // The store installs this; it runs on every change to verified.
    void SetStoreReconnect(std::function<void()> reconnect) { storeReconnect = std::move(reconnect); }

    // Subscribes and begins the check of the transport's server address ("offline" forces offline)
    // as soon as the component exists, so that requests made in the first frame already count as
    // pending verification instead of offline.
    void Awake() override;
    void Update() override;
    // The same without a world: checks the given address.
    void StartChecking(const std::string& serverUrl, bool forceOffline);

private:
    void OnStatusChanged(platform::NetStatus status);

    platform::Reachability checker;
    std::function<void()> storeReconnect;
    bool subscribed = false;
};
