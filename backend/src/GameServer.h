#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ClientAddress.h"
#include "GeoTable.h"
#include "GuardedHttpServer.h"
#include "RateLimiter.h"
#include "Receipt.h"
#include "RecentTable.h"
#include "ServerSettings.h"
#include "Store.h"

namespace backend {

// The HTTP side: the game server's sub-addresses under /tessara/, the analytics, cross-promotion,
// common and geolocation paths beside them, and the operators' page. It keeps nothing between
// requests except the per-address limits (write and upload rates, failed secrets); everything else
// is read from and written to the store.
class GameServer {
public:
    GameServer(Store& store, ServerSettings settings, std::unique_ptr<ReceiptVerifier> receipts);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds the settings' host and port (0 = any free port) and serves on a thread of its own;
    // answers the port, or -1 when it could not bind.
    int Start();
    // Binds and serves on the calling thread until Stop.
    bool Run();
    void Stop();
    [[nodiscard]] int Port() const { return port; }
    // Whether a server with these settings takes level uploads at all.
    [[nodiscard]] static bool TakesUploads(const ServerSettings& settings);

private:
    void Routes();
    // Below the disk reserve only payments and uploads are written; every other write is refused.
    void RefuseWhenDiskLow();
    // How many levels are stored, read again at most once a second: the score bound of every
    // submit, which may lag an upload by that second.
    std::int64_t LevelCount();
    // A device's secret digest. It never changes once registered, so every instance may keep the
    // ones it has read (the idlest forgotten when the table is full).
    std::optional<std::string> SecretDigest(const std::string& device);

    Store& store;
    ServerSettings settings;
    std::unique_ptr<ReceiptVerifier> receipts;
    RateLimiter uploads;
    RateLimiter anonymousWrites;
    FailureBackoff failedSecrets;
    DiskReserve disk;
    // Whether uploads are taken at all.
    bool uploadsOpen = false;
    GeoTable geo;
    GuardedHttpServer http;
    int port = -1;
    std::thread thread;
    std::mutex levelCountMutex;
    std::int64_t levelCount = 0;
    std::chrono::steady_clock::time_point levelCountAt{};
    bool levelCountRead = false;
    std::mutex digestMutex;
    RecentTable<std::string> digests{100'000};
};

}  // namespace backend
