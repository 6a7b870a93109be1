#pragma once

#include <chrono>
#include <functional>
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
    GameServer(Store& sharedStore, ServerSettings given, std::unique_ptr<ReceiptVerifier> verifier);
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
    // The fields of one request, from a form or from a JSON object body.
    class Fields;
    // A handler's body: the fields in, the answer's text out; it throws to refuse.
    using Body = std::function<std::string(const Fields&)>;

    // The table of sub-addresses and their handlers.
    void Routes();
    // What every request goes through: no compression, the Date header, the library's own refusals
    // as error objects, and the access log when it is on.
    void Hooks();
    // A POST whose fields come as a form; the body makes the whole answer.
    void PostForm(const char* path, Body body);
    // A POST whose fields come as one JSON object; the body makes the answer's data.
    void PostJson(const char* path, Body body);

    // Anonymous writes: refused while the disk is short of its reserve, and limited per client address.
    void AdmitWrite(const Fields& f);
    // Passwords, tokens and secrets: an address that keeps failing waits longer before each try.
    void BeforeSecret(const httplib::Request& req);
    void SecretFailed(const httplib::Request& req);
    // A device's secret against the digest stored when it first signed in.
    void CheckSecret(const Fields& f, const std::string& device, const std::string& secret);
    static std::string NameField(const Fields& f);
    static std::string BoardField(const Fields& f);

    std::string LevelReport(const Fields& f, const char* kind);
    std::string Resume(const Fields& f);
    std::string SpecDataVersion(const Fields& f);
    std::string SpecData(const Fields& f);
    std::string SpecAllData(const Fields& f);
    std::string Payment(const Fields& f, bool subscription);
    std::string LoadGame(const Fields& f);
    std::string SaveGame(const Fields& f);
    std::string SignIn(const Fields& f);
    std::string SubmitScore(const Fields& f);
    std::string TopScores(const Fields& f);
    // The log channel: one form field "reqData" holding the record, stored under its kind.
    std::string LogChannel(const Fields& f, const char* kind);
    void Analytics(const httplib::Request& req, httplib::Response& res);
    void PromotionInfo(const httplib::Request& req, httplib::Response& res);
    void PromotionPicture(const httplib::Request& req, httplib::Response& res);
    void FamilyGate(const httplib::Request& req, httplib::Response& res);
    void Geolocation(const httplib::Request& req, httplib::Response& res);
    void AdminFunnel(const httplib::Request& req, httplib::Response& res);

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
