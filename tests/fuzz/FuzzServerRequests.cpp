// The reference server's request bodies: each input is posted over loopback to one of its
// addresses, in one of the body encodings, to a server on a throwaway store with the repository's
// content published. Every answer must come, and no body may reach the server's catch-all error
// (a 5xx): a bad body is refused with the documented 4xx answer.
//
// Input: byte 0 picks the address, byte 1 the content type, the rest is the body.
#include <httplib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "GameServer.h"
#include "Publisher.h"
#include "Receipt.h"
#include "SqliteStore.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* PATHS[] = {
    "/tessara/",
    "/tessara/payment",
    "/tessara/resume",
    "/tessara/game/game_start",
    "/tessara/game/game_end",
    "/tessara/shop/set_user_payment",
    "/tessara/shop/set_user_subscription",
    "/tessara/spec/get_spec_all_data",
    "/tessara/spec/get_spec_data",
    "/tessara/spec/get_spec_data_version",
    "/tessara/load_game",
    "/tessara/save_game",
    "/index.php",
    "/plover_xpm/get_xpm_info",
    "/common/gg_family",
};
constexpr const char* TYPES[] = {
    "application/x-www-form-urlencoded",
    "application/json",
    "multipart/form-data; boundary=b",
    "text/plain",
};

struct Running {
    fs::path folder;
    std::unique_ptr<backend::SqliteStore> store;
    std::unique_ptr<backend::GameServer> server;
    std::unique_ptr<httplib::Client> client;

    Running() {
        folder = fs::temp_directory_path() / ("tessara-fuzz-server-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        backend::SqliteStore::Options options;
        options.path = (folder / "server.sqlite").string();
        options.fullSync = false;
        store = std::make_unique<backend::SqliteStore>(options);
        store->Publish(backend::LoadContent(fs::path(TESSARA_SOURCE_DIR) / "content"));
        backend::ServerSettings settings;
        settings.host = "127.0.0.1";
        settings.port = 0;
        settings.threads = 2;
        settings.accessLog = false;
        settings.fullSync = false;
        settings.receiptKey = "fuzz-store-key";
        settings.adminToken = "fuzz-admin-token";
        // Every input comes from one address: past its limits it would only ever see their answers.
        settings.uploadBurst = 1 << 30;
        settings.uploadsPerMinute = 1e9;
        settings.writeBurst = 1 << 30;
        settings.writesPerMinute = 1e9;
        settings.authFreeFailures = 1 << 30;
        server = std::make_unique<backend::GameServer>(
            *store, settings, std::make_unique<backend::TestStoreReceiptVerifier>("fuzz-store-key"));
        const int port = server->Start();
        if (port <= 0) __builtin_trap();
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        client->set_keep_alive(true);
        // Head and body go out in two writes; without this each request waits out a delayed ack.
        client->set_tcp_nodelay(true);
        client->set_read_timeout(5, 0);
        client->set_decompress(false);
    }
    ~Running() {
        client.reset();
        server->Stop();
        server.reset();
        store.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Running& Server() {
    static Running running;
    return running;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const char* path = PATHS[data[0] % std::size(PATHS)];
    const char* type = TYPES[data[1] % std::size(TYPES)];
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
    auto result = Server().client->Post(path, body, type);
    if (!result) {
        std::fprintf(stderr, "no answer from %s: %s\n", path, httplib::to_string(result.error()).c_str());
        __builtin_trap();
    }
    if (result->status >= 500) {
        std::fprintf(stderr, "%s answered %d: %s\n", path, result->status, result->body.c_str());
        __builtin_trap();
    }
    return 0;
}
