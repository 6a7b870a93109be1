#pragma once

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameServer.h"
#include "Publisher.h"
#include "SqliteStore.h"
#include "TestStores.h"

namespace backendtest {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using FieldList = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* RECEIPT_KEY = "test-store-key";
inline constexpr const char* ADMIN_TOKEN = "admin-token-for-tests";

// A temporary folder removed at the end.
struct TempFolder {
    TempFolder() {
        static std::atomic<int> n{0};
        path = fs::temp_directory_path() / ("tessara-backend-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// The repository's content folder, copied so a test may change it.
inline fs::path CopyContent(const fs::path& to) {
    fs::copy(fs::path(TESSARA_SOURCE_DIR) / "content", to, fs::copy_options::recursive);
    return to;
}

// The version the repository's content gives a table.
inline int ShippedVersion(const std::string& table) {
    std::ifstream in(fs::path(TESSARA_SOURCE_DIR) / "content" / "tables" / "versions.json");
    for (const auto& row : nlohmann::json::parse(in))
        if (row["table_name"] == table) return row["table_version"].get<int>();
    return 0;
}

// A store with the repository's content published and a server on 127.0.0.1 in front of it. On
// PostgreSQL each fixture gets a database of its own.
class ServerFixture {
public:
    explicit ServerFixture(backend::ServerSettings settings = Defaults()) {
        if (OnPostgres()) {
            uri = FreshPostgresDatabase();
            if (uri.empty()) return;  // no cluster: the test skips itself
            store = OpenPostgres(uri);
        } else {
            backend::SqliteStore::Options options;
            options.path = (folder.path / "server.sqlite").string();
            options.fullSync = false;
            store = std::make_unique<backend::SqliteStore>(options);
        }
        store->Publish(backend::LoadContent(fs::path(TESSARA_SOURCE_DIR) / "content"));
        settings.port = 0;
        settings.host = "127.0.0.1";
        server = std::make_unique<backend::GameServer>(
            *store, settings, std::make_unique<backend::TestStoreReceiptVerifier>(RECEIPT_KEY));
        port = server->Start();
    }
    static backend::ServerSettings Defaults() {
        backend::ServerSettings s;
        s.accessLog = false;
        s.threads = 8;
        s.adminToken = ADMIN_TOKEN;
        s.countryCode = "KR";
        return s;
    }

    [[nodiscard]] std::string Base() const { return "http://127.0.0.1:" + std::to_string(port) + "/tessara/"; }
    [[nodiscard]] httplib::Client Client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_decompress(false);
        return c;
    }

    TempFolder folder;
    [[nodiscard]] bool Ready() const { return store != nullptr; }

    std::string uri;  // the PostgreSQL database, when on one
    std::unique_ptr<backend::Store> store;
    std::unique_ptr<backend::GameServer> server;
    int port = -1;
};

// The base fields in wire order, then the command's own.
inline FieldList WireFields(const std::string& device, FieldList extra, int order = 0) {
    FieldList f = {{"platform", "aos"},  {"device_id", device},          {"userversion", "100"},
                   {"signed_key", ""},   {"access_token", ""},           {"onesignal_player_id", "push-1"},
                   {"order", std::to_string(order)}, {"zip", "0"}};
    for (auto& e : extra) f.push_back(std::move(e));
    return f;
}

inline std::string UrlEncoded(const FieldList& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        out += httplib::detail::encode_query_param(k) + "=" + httplib::detail::encode_query_param(v);
    }
    return out;
}

// An answer as the tests read it: the status, the body parsed (a discarded value when it is not
// JSON) and as it came, and its content type.
struct Reply {
    int status = 0;
    Json body;
    std::string raw;
    std::string contentType;
};

inline Reply Parse(const httplib::Result& r) {
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.raw = r->body;
    out.contentType = r->get_header_value("Content-Type");
    out.body = Json::parse(r->body, nullptr, false);
    return out;
}

inline Reply PostForm(ServerFixture& fx, const std::string& path, const FieldList& fields) {
    auto c = fx.Client();
    return Parse(c.Post(path, UrlEncoded(fields), "application/x-www-form-urlencoded"));
}

inline Reply PostJson(ServerFixture& fx, const std::string& path, const std::string& body) {
    auto c = fx.Client();
    return Parse(c.Post(path, body, "application/json"));
}

}  // namespace backendtest
