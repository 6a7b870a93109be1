#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

#include "GeoTable.h"
#include "RateLimiter.h"
#include "Receipt.h"
#include "ServerSettings.h"
#include "Store.h"

namespace backend {

// The HTTP side: the game server's sub-addresses under /tessara/, the analytics, cross-promotion,
// common and geolocation paths beside them, and the operators' page. It keeps nothing between
// requests except the upload rate buckets; everything else is read from and written to the store.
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

    Store& store;
    ServerSettings settings;
    std::unique_ptr<ReceiptVerifier> receipts;
    RateLimiter uploads;
    // Whether uploads are taken at all, and the wait a refused upload is told to keep.
    bool uploadsOpen = false;
    int uploadRetrySeconds = 1;
    GeoTable geo;
    httplib::Server http;
    int port = -1;
    std::thread thread;
};

}  // namespace backend
