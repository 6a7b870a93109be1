#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Connectivity states, as the store and the transport read them.
enum class NetStatus { Offline = 0, PendingVerification = 1, Error = 2, Mismatch = 3, Verified = 4 };

// Internet reachability of the game server. Offline when no server address is configured, when
// offline is forced, or when the server's host name does not resolve; verified once it does. The
// name is resolved once on a background thread, so the frame never waits for it; Poll() (once a
// frame) takes the answer over on the caller's thread and tells the listeners.
class Reachability {
public:
    using Listener = std::function<void(NetStatus)>;

    Reachability();
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // Begins the check for the host of serverUrl.
    void Start(const std::string& serverUrl, bool forceOffline);
    void Poll();

    [[nodiscard]] NetStatus Status() const { return status; }
    // A host name is still being resolved.
    [[nodiscard]] bool Checking() const { return probe != nullptr; }
    [[nodiscard]] const std::string& LastError() const { return lastError; }
    // Sets the state directly (a finished check, or a test); listeners hear changes only.
    void SetStatus(NetStatus value, std::string error = {});
    void OnChanged(Listener listener) { listeners.push_back(std::move(listener)); }

    // The host part of an http(s) address, or the empty text.
    [[nodiscard]] static std::string HostOf(const std::string& url);

private:
    struct Probe;
    // Begins the platform's check of host; its answer goes into the probe (the desktop resolves the
    // name on a thread of its own, the browser asks the page whether it is online).
    static void Resolve(std::shared_ptr<Probe> probe, std::string host);
    std::shared_ptr<Probe> probe;
    NetStatus status = NetStatus::Offline;
    std::string lastError;
    std::vector<Listener> listeners;
};

}  // namespace platform
