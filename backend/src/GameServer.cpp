#include "GameServer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>

#include "Funnel.h"
#include "Leaderboard.h"
#include "Sqlite.h"
#include "StoreClock.h"
#include "level/LevelData.h"
#include "tables/BoundedJson.h"

namespace backend {

namespace {

// network_result of an answer: 0 when the request was done, one of these when it was refused.
enum ResultCode {
    OK = 0,
    BAD_REQUEST = 1,
    UNAUTHORIZED = 2,
    TOO_MANY = 3,
    NOT_FOUND = 4,
    CONFLICT = 5,
    TOO_LARGE = 6,
    SERVER_ERROR = 7,
};

// A refusal: the HTTP status, the answer's network_result, a short code and a sentence, and for a
// refusal that passes the seconds to wait for it. Messages name fields, never their values.
struct Refusal {
    int status;
    int code;
    std::string error;
    std::string message;
    int retryAfter = 0;  // seconds until a refused request may be sent again; 0: not said
};

[[noreturn]] void Refuse(std::string error, std::string message, int status = 400, int code = BAD_REQUEST) {
    throw Refusal{status, code, std::move(error), std::move(message)};
}

[[noreturn]] void RefuseForNow(int seconds, std::string message) {
    throw Refusal{429, TOO_MANY, "too_many", std::move(message), seconds};
}

constexpr std::size_t SHORT_TEXT = 128;
constexpr std::size_t RECEIPT_TEXT = 16 * 1024;
constexpr std::size_t MAP_TEXT = 16 * 1024;

// The whole text must be one number that fits 64 bits: "-3" gives -3, while "", "+5", " 5", "12a"
// and an overflowing value give nullopt.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

// The fields of one request, from a form (URL-encoded or multipart) or from a JSON object body.
class GameServer::Fields {
public:
    static Fields Form(const httplib::Request& req) {
        Fields f;
        f.req = &req;
        f.origin = &req;
        return f;
    }
    static Fields Json(const httplib::Request& req, int depthLimit) {
        Fields f;
        f.origin = &req;
        f.json = ParseJsonField(req.body, depthLimit, "the body");
        if (!f.json.is_object()) Refuse("bad_body", "the body must be one JSON object");
        return f;
    }
    // A JSON text from outside, refused when it nests deeper than the limit.
    static SpecJson ParseJsonField(std::string_view text, int depthLimit, const std::string& what) {
        auto j = tables::ParseBoundedJson<SpecJson>(text, depthLimit);
        if (j.is_discarded() && !tables::JsonDepthWithin(text, depthLimit))
            Refuse("too_deep", what + " nests deeper than " + std::to_string(depthLimit) + " levels");
        return j;
    }

    [[nodiscard]] const httplib::Request& Request() const { return *origin; }
    // A member of a JSON body, or null.
    [[nodiscard]] const SpecJson* Member(const std::string& name) const {
        auto it = json.find(name);
        return it == json.end() ? nullptr : &*it;
    }

    [[nodiscard]] std::optional<std::string> Text(const std::string& name) const {
        // A set req marks the form case; otherwise the parsed json is the source. Form values are
        // looked up among the parameters first, then among the multipart parts.
        if (req) {
            if (req->has_param(name)) return req->get_param_value(name);
            if (req->has_file(name)) return req->get_file_value(name).content;
            return std::nullopt;
        }
        auto it = json.find(name);
        if (it == json.end() || it->is_null()) return std::nullopt;
        if (it->is_string()) return it->get<std::string>();
        // Integers become their decimal text, so 5 and "5" read the same in every getter.
        // Fractions, booleans, arrays and objects are refused, and a null counts as absent.
        if (it->is_number_integer()) return it->dump();
        Refuse("bad_field", "field \"" + name + "\" has the wrong kind");
    }

    // An empty value is refused like a missing one. The length limit counts bytes, not characters.
    [[nodiscard]] std::string Required(const std::string& name, std::size_t maxLength = SHORT_TEXT) const {
        auto v = Text(name);
        if (!v || v->empty()) Refuse("missing_field", "field \"" + name + "\" is required");
        return Checked(name, *v, maxLength);
    }
    [[nodiscard]] std::string Optional(const std::string& name, std::size_t maxLength = SHORT_TEXT) const {
        auto v = Text(name);
        return v ? Checked(name, *v, maxLength) : std::string();
    }
    // The default applies only when the field is absent: a field that is present but empty or not
    // a number is refused even if a default was given.
    [[nodiscard]] int Int(const std::string& name, int min, int max, std::optional<int> absent = std::nullopt) const {
        auto v = Text(name);
        if (!v) {
            if (absent) return *absent;
            Refuse("missing_field", "field \"" + name + "\" is required");
        }
        auto n = ParseInteger(*v);
        // The range is checked on the 64-bit value before it is narrowed, so 3000000000 is refused
        // instead of wrapping into an int.
        if (!n || *n < min || *n > max)
            Refuse("bad_field", "field \"" + name + "\" must be a whole number from " + std::to_string(min) + " to " +
                                    std::to_string(max));
        return static_cast<int>(*n);
    }
    // The request's own "order", echoed in the answer; a bad one answers as 0.
    [[nodiscard]] int Order() const {
        // Order must not throw, because the form routes call it before Serve can catch a Refusal;
        // a bad number must not fail a request that is otherwise good.
        try {
            return Int("order", -2147483647, 2147483647, 0);
        } catch (const Refusal&) {
            return 0;
        }
    }

private:
    static std::string Checked(const std::string& name, std::string value, std::size_t maxLength) {
        if (value.size() > maxLength)
            Refuse("bad_field", "field \"" + name + "\" is longer than " + std::to_string(maxLength) + " bytes");
        // A NUL would end the text early in some stores: the rest would be lost without a word.
        if (value.find('\0') != std::string::npos)
            Refuse("bad_field", "field \"" + name + "\" holds a NUL character");
        // Stored texts must be valid UTF-8: they go back out inside JSON answers.
        try {
            (void)SpecJson(value).dump();
        } catch (const SpecJson::exception&) {
            Refuse("bad_field", "field \"" + name + "\" is not valid UTF-8");
        }
        return value;
    }

    const httplib::Request* req = nullptr;     // the form's request; null for a JSON body
    const httplib::Request* origin = nullptr;  // the request either way
    SpecJson json;
};

namespace {

// The data text is pasted in unescaped, so it must already be valid JSON. Answer(7, "{}") gives
// {"crypt_fail":0,"network_result":0,"order":7,"data":{}}.
std::string Answer(int order, std::string_view data, int code = OK) {
    std::string out = R"({"crypt_fail":0,"network_result":)";
    out += std::to_string(code);
    out += R"(,"order":)";
    out += std::to_string(order);
    out += R"(,"data":)";
    out += data;
    out += '}';
    return out;
}

std::string RefusalText(const Refusal& r, int order) {
    SpecJson data = {{"error", r.error}, {"message", r.message}};
    if (r.retryAfter > 0) data["retry_after"] = r.retryAfter;
    return Answer(order, data.dump(), r.code);
}

// Runs one handler: the body's answer on success, an error object with nothing stored otherwise.
void Serve(httplib::Response& res, int order, const std::function<std::string()>& body,
           const char* contentType = "application/json") {
    try {
        res.set_content(body(), contentType);
    } catch (const Refusal& r) {
        res.status = r.status;
        if (r.retryAfter > 0) res.set_header("Retry-After", std::to_string(r.retryAfter));
        res.set_content(RefusalText(r, order), "application/json");
    } catch (const std::exception&) {
        res.status = 500;
        res.set_content(RefusalText({500, SERVER_ERROR, "server_error", "the request could not be completed"}, order),
                        "application/json");
    }
}

// Where the values after the first n of a comma list begin, or npos when there are none.
std::size_t AfterValues(std::string_view text, long long n) {
    std::size_t at = 0;
    for (; n > 0; --n) {
        at = text.find(',', at);
        if (at == std::string_view::npos) return at;
        ++at;
    }
    return at;
}

// Why a row's map_data is no level the game can read, or none. The rules are the game's own: the
// board's level text, then maybe an obstacle text over the same board, each parsed by the level
// model with its pieces numbered without gaps. The reasons name no value of the text.
std::optional<std::string> MapDataProblem(const std::string& mapData) {
    LevelData board(mapData, "", 0);
    if (!board.ParseLevelFile() || board.YCells() < 1 || board.XCells() < 1) return "its level text does not parse";
    if (!board.IsValid()) return "its pieces are not numbered without gaps";
    const auto at = AfterValues(mapData, static_cast<long long>(board.YCells()) * board.XCells() + 2);
    if (at == std::string_view::npos || at == mapData.size()) return std::nullopt;
    LevelData obstacle(mapData.substr(at), "", 0);
    if (!obstacle.ParseLevelFile()) return "its obstacle text does not parse";
    if (!obstacle.IsValid()) return "its obstacle pieces are not numbered without gaps";
    return std::nullopt;
}

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// A JSON object member as text, or empty.
std::string MemberText(const SpecJson& j, const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Replaces a receipt member by its digest: a stored log must not be a usable receipt.
void DigestReceipt(SpecJson& j) {
    // Only a string member directly under the object is replaced, in place; a nested receipt is
    // not searched for. Callers must do this before they dump the object for storage.
    if (!j.is_object()) return;
    auto it = j.find("receipt");
    if (it != j.end() && it->is_string()) *it = "sha256:" + Sha256Hex(it->get<std::string>());
}

bool IsPictureName(std::string_view name) {
    // Slashes fail the character test below and a leading dot fails here, so neither ".." nor a
    // path with folders passes. The cast to unsigned char is needed because isalnum is undefined
    // for negative values.
    if (name.empty() || name.size() > 100 || name.front() == '.') return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

// The folder of an embedded store's file, whose disk keeps the reserve; none for a database server.
std::string StoreFolder(const std::string& db) {
    if (db.rfind("postgresql:", 0) == 0 || db.rfind("postgres:", 0) == 0) return {};
    auto folder = std::filesystem::path(db).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string BearerToken(const httplib::Request& req) {
    // X-Admin-Token wins whenever the header is present, even if it is empty. Otherwise the
    // Authorization value must start with exactly "Bearer ", whose 7 characters are cut off.
    if (req.has_header("X-Admin-Token")) return req.get_header_value("X-Admin-Token");
    auto auth = req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) == 0) return auth.substr(7);
    return {};
}

}  // namespace

GameServer::GameServer(Store& sharedStore, ServerSettings given, std::unique_ptr<ReceiptVerifier> verifier)
    : store(sharedStore),
      settings(std::move(given)),
      receipts(std::move(verifier)),
      uploads(settings.uploadBurst, settings.uploadsPerMinute),
      anonymousWrites(settings.writeBurst, settings.writesPerMinute),
      failedSecrets(settings.authFreeFailures, std::chrono::seconds(settings.authFirstWaitSeconds),
                    std::chrono::seconds(settings.authLongestWaitSeconds)),
      disk(StoreFolder(settings.db), settings.diskReserveBytes),
      http(settings.bodyLimit, std::chrono::milliseconds(settings.requestDeadlineMs)) {
    uploadsOpen = TakesUploads(settings);
    if (!uploadsOpen)
        std::fprintf(stderr, "tessara-server: uploads are refused until an upload password of the server's own "
                             "is set (upload_password or TESSARA_UPLOAD_PASSWORD)\n");
    geo.SetDefault(settings.countryCode);
    for (const auto& [range, country] : settings.countryRanges) (void)geo.Add(range, country);
    int threads = settings.threads;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(100'000);
    http.set_read_timeout(10);
    http.set_write_timeout(10);
    Routes();
}

bool GameServer::TakesUploads(const ServerSettings& s) {
    // The game ships with the default upload password, so anyone can read it: a server that others
    // can reach takes uploads only under a password of its own. An empty one closes uploads.
    if (s.uploadPassword.empty()) return false;
    return s.uploadPassword != ServerSettings().uploadPassword || IsLoopbackHost(s.host);
}

GameServer::~GameServer() {
    // The handlers use this object's members, so the server thread must be finished before those
    // are destroyed; destroying a thread that is still joinable would also end the program.
    Stop();
}

// Returns the port in use, or -1 if binding failed. With port 0 the system picks a free one, so
// callers must use the returned number. It returns only once the library reports that it is
// running, because the library's stop has an effect only on a running server.
int GameServer::Start() {
    port = settings.port == 0 ? http.bind_to_any_port(settings.host)
                              : (http.bind_to_port(settings.host, settings.port) ? settings.port : -1);
    if (port < 0) return -1;
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

// Blocks the calling thread while the server listens, so Stop has to come from another thread.
// Returns false at once if the port cannot be bound.
bool GameServer::Run() {
    port = settings.port == 0 ? http.bind_to_any_port(settings.host)
                              : (http.bind_to_port(settings.host, settings.port) ? settings.port : -1);
    if (port < 0) return false;
    return http.listen_after_bind();
}

void GameServer::Stop() {
    http.stop();
    // After Run, or after an earlier Stop, there is no thread to join, so repeated calls are
    // allowed. Do not call this from a handler: the server thread waits for its workers, and the
    // worker would be waiting for the server thread.
    if (thread.joinable()) thread.join();
}

void GameServer::RefuseWhenDiskLow() {
    if (disk.Low()) throw Refusal{503, SERVER_ERROR, "disk_low", "the server is short of disk space; try again later", 60};
}

std::optional<std::string> GameServer::SecretDigest(const std::string& device) {
    {
        std::lock_guard lock(digestMutex);
        if (const auto* known = digests.Use(device)) return *known;
    }
    auto digest = store.PlayerSecretDigest(device);
    if (digest) {
        std::lock_guard lock(digestMutex);
        digests.Touch(device, [&] { return *digest; });
    }
    return digest;
}

std::int64_t GameServer::LevelCount() {
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(levelCountMutex);
    if (!levelCountRead || now - levelCountAt >= std::chrono::seconds(1)) {
        levelCount = store.Count("level");
        levelCountAt = now;
        levelCountRead = true;
    }
    return levelCount;
}


void GameServer::Routes() {
    Hooks();
    PostForm("/tessara/game/game_start", [this](const Fields& f) { return LevelReport(f, "start"); });
    PostForm("/tessara/game/game_end", [this](const Fields& f) { return LevelReport(f, "end"); });
    PostForm("/tessara/resume", [this](const Fields& f) { return Resume(f); });
    PostForm("/tessara/spec/get_spec_data_version", [this](const Fields& f) { return SpecDataVersion(f); });
    PostForm("/tessara/spec/get_spec_data", [this](const Fields& f) { return SpecData(f); });
    PostForm("/tessara/spec/get_spec_all_data", [this](const Fields& f) { return SpecAllData(f); });
    PostForm("/tessara/shop/set_user_payment", [this](const Fields& f) { return Payment(f, false); });
    PostForm("/tessara/shop/set_user_subscription", [this](const Fields& f) { return Payment(f, true); });
    PostJson("/tessara/load_game", [this](const Fields& f) { return LoadGame(f); });
    PostJson("/tessara/save_game", [this](const Fields& f) { return SaveGame(f); });
    PostForm("/tessara/leaderboard/sign_in", [this](const Fields& f) { return SignIn(f); });
    PostForm("/tessara/leaderboard/submit", [this](const Fields& f) { return SubmitScore(f); });
    PostForm("/tessara/leaderboard/top", [this](const Fields& f) { return TopScores(f); });
    PostForm("/tessara/", [this](const Fields& f) { return LogChannel(f, "session"); });
    PostForm("/tessara/payment", [this](const Fields& f) { return LogChannel(f, "payment"); });

    using Handler = void (GameServer::*)(const httplib::Request&, httplib::Response&);
    auto bound = [this](Handler handler) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); };
    };
    http.Post("/index.php", bound(&GameServer::Analytics));
    http.Post("/plover_xpm/get_xpm_info", bound(&GameServer::PromotionInfo));
    http.Get(R"(/plover_xpm/images/([^/]+))", bound(&GameServer::PromotionPicture));
    http.Post("/common/gg_family", bound(&GameServer::FamilyGate));
    http.Get("/json/", bound(&GameServer::Geolocation));
    http.Get("/admin/funnel", bound(&GameServer::AdminFunnel));
    http.Get("/healthz", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok\n", "text/plain"); });
}

void GameServer::Hooks() {
    // Answers are never compressed: the game reads plain text.
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        // The request object is the server's own (non-const) one; dropping the header here keeps the
        // library from choosing a compressed answer.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Every answer says when it was made, so that the game keeps its days and cool-downs on the
    // server's clock once it has heard from it, not on a device clock a player can move.
    http.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char date[40];
        std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
        res.set_header("Date", date);
    });
    // Refusals made by the library itself (body too large, unknown path) get the same error object.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        Refusal r = res.status == 413   ? Refusal{413, TOO_LARGE, "too_large", "the body is larger than allowed"}
                    : res.status == 404 ? Refusal{404, NOT_FOUND, "not_found", "no such address"}
                                        : Refusal{res.status, BAD_REQUEST, "bad_request", "the request was refused"};
        res.set_content(RefusalText(r, 0), "application/json");
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(RefusalText({500, SERVER_ERROR, "server_error", "the request could not be completed"}, 0),
                        "application/json");
    });
    if (settings.accessLog) {
        // Method, path, status and size only: no field, query or header can carry a device id,
        // receipt or secret into the log.
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "%s %s %d %zu\n", req.method.c_str(), req.path.c_str(), res.status, res.body.size());
        });
    }
}

void GameServer::PostForm(const char* path, Body body) {
    http.Post(path, [body = std::move(body)](const httplib::Request& req, httplib::Response& res) {
        auto fields = Fields::Form(req);
        Serve(res, fields.Order(), [&] { return body(fields); });
    });
}

void GameServer::PostJson(const char* path, Body body) {
    http.Post(path, [this, body = std::move(body)](const httplib::Request& req, httplib::Response& res) {
        Serve(res, 0, [&] {
            auto fields = Fields::Json(req, settings.jsonDepthLimit);
            return Answer(fields.Order(), body(fields));
        });
    });
}

// A caller picks its device id freely, not its address: the write limit counts per address.
void GameServer::AdmitWrite(const Fields& f) {
    RefuseWhenDiskLow();
    if (auto wait = anonymousWrites.Take(ClientKey(f.Request(), settings.trustedProxy)))
        RefuseForNow(*wait, "too many writes from this address; wait and try again");
}

void GameServer::BeforeSecret(const httplib::Request& req) {
    if (auto wait = failedSecrets.Wait(ClientKey(req, settings.trustedProxy)))
        RefuseForNow(*wait, "too many failed attempts from this address; wait and try again");
}

void GameServer::SecretFailed(const httplib::Request& req) {
    failedSecrets.Failed(ClientKey(req, settings.trustedProxy));
}

// Level reports.
std::string GameServer::LevelReport(const Fields& f, const char* kind) {
    RefuseWhenDiskLow();
    LevelEvent e{f.Required("device_id"), f.Optional("platform"), f.Optional("userversion"), kind,
                 f.Int("gid", 1, 1'000'000'000)};
    store.RecordLevelEvent(e);
    return Answer(f.Order(), SpecJson{{"gid", e.gid}}.dump());
}

std::string GameServer::Resume(const Fields& f) {
    RefuseWhenDiskLow();
    store.RecordSession({f.Required("device_id"), "resume", "resume", "{}"});
    return Answer(f.Order(), "{}");
}

std::string GameServer::SpecDataVersion(const Fields& f) {
    PacketSpecDataVersion versions{store.Versions()};
    SpecJson data;
    to_json(data, versions);
    return Answer(f.Order(), data.dump());
}

std::string GameServer::SpecData(const Fields& f) {
    auto name = f.Required("data");
    if (!GameSpec::IsTableName(name)) Refuse("unknown_table", "field \"data\" names no table");
    auto rows = store.TableRows(name);
    if (!rows) Refuse("not_published", "that table has not been published", 404, NOT_FOUND);
    return Answer(f.Order(), *rows);
}

std::string GameServer::SpecAllData(const Fields& f) {
    static constexpr std::pair<const char*, const char*> MEMBERS[] = {
        {"spec_shop", "shop"},     {"spec_game", "game"},     {"spec_lang", "lang"},  {"spec_option", "option"},
        {"spec_bundle", "bundle"}, {"spec_pack", "pack"},     {"spec_quest", "quest"}};
    std::string data = "{";
    for (const auto& [member, table] : MEMBERS) {
        if (data.size() > 1) data += ',';
        data += '"';
        data += member;
        data += "\":";
        data += store.TableRows(table).value_or("[]");
    }
    data += '}';
    return Answer(f.Order(), data);
}

std::string GameServer::Payment(const Fields& f, bool subscription) {
    PaymentRecord p;
    p.deviceId = f.Required("device_id");
    p.productId = f.Required("product_id");
    p.price = f.Optional("price", 32);
    p.currencyCode = f.Optional("currency_code", 8);
    p.currencyPrice = f.Optional("currency_price", 32);
    auto receipt = f.Required("receipt", RECEIPT_TEXT);
    if (subscription) p.freeDay = f.Int("free_day", 0, 3650);
    auto verified = receipts->Verify(receipt);
    if (!verified) Refuse("bad_receipt", "the receipt does not verify", 403, UNAUTHORIZED);
    if (verified->productId != p.productId) Refuse("bad_receipt", "the receipt is for another product", 403, UNAUTHORIZED);
    if (subscription && verified->expiryTime <= verified->purchaseTime)
        Refuse("bad_receipt", "a subscription receipt needs an expiry after its purchase time", 403, UNAUTHORIZED);
    p.orderId = verified->orderId;
    p.kind = subscription ? "subscription" : "payment";
    p.purchaseTime = verified->purchaseTime;
    p.expiryTime = subscription ? verified->expiryTime : 0;
    p.receiptDigest = Sha256Hex(receipt);
    // A verified first delivery is always recorded; its replays count as anonymous writes.
    auto wait = anonymousWrites.Take(ClientKey(f.Request(), settings.trustedProxy));
    auto outcome = store.RecordPayment(p, !wait);
    if (outcome == PaymentOutcome::ReplayNotKept)
        RefuseForNow(*wait, "too many repeated deliveries from this address; wait and try again");
    SpecJson data = {{"order_id", p.orderId},
                     {"result", outcome == PaymentOutcome::Recorded ? "recorded" : "replayed"}};
    if (subscription) data["expiry_time"] = p.expiryTime;
    return Answer(f.Order(), data.dump());
}

std::string GameServer::LoadGame(const Fields& f) {
    int gid = f.Int("gid", 0, 1'000'000'000, 0);
    SpecJson rows = SpecJson::array();
    for (const auto& row : store.Levels(gid)) {
        SpecJson one;
        to_json(one, row);
        rows.push_back(std::move(one));
    }
    return SpecJson{{"loadGame", std::move(rows)}}.dump();
}

std::string GameServer::SaveGame(const Fields& f) {
    (void)f.Required("device_id");
    // The limits come before the password, so guessing it is slow as well; both count per
    // client address, as the device id is the caller's to choose.
    if (auto wait = uploads.Take(ClientKey(f.Request(), settings.trustedProxy)))
        RefuseForNow(*wait, "too many uploads from this address; wait a minute");
    // No password setting, or the shipped one on a server others can reach: uploads are closed
    // (an empty password is never let in).
    if (!uploadsOpen)
        Refuse("uploads_closed", "uploads are closed until the server has an upload password of its own", 403,
               UNAUTHORIZED);
    BeforeSecret(f.Request());
    auto password = f.Optional("password", 256);
    if (!SecretsEqual(password, settings.uploadPassword)) {
        SecretFailed(f.Request());
        Refuse("bad_password", "the upload password is wrong", 403, UNAUTHORIZED);
    }
    auto type = f.Required("type", 16);
    if (type != "insert" && type != "update") Refuse("bad_field", "field \"type\" must be insert or update");
    GameTableData row{f.Int("gid", 1, 1'000'000'000), f.Int("pid", 1, 1'000'000), f.Int("lid", 1, 1'000'000),
                      f.Required("map_data", MAP_TEXT)};
    if (auto problem = MapDataProblem(row.map_data))
        Refuse("bad_field", "field \"map_data\" is no level the game can read: " + *problem);
    if (type == "update") {
        // An update changes a level's text, never where the level stands in the game.
        auto stored = store.Levels(row.gid);
        if (!stored.empty() && (stored.front().pid != row.pid || stored.front().lid != row.lid))
            Refuse("gid_elsewhere", "the level with this gid is at another pack or position", 409, CONFLICT);
    }
    auto outcome = store.SaveLevel(row, type == "insert");
    if (outcome == SaveOutcome::AlreadyThere)
        Refuse("gid_exists", "a level with this gid exists; send it as an update", 409, CONFLICT);
    if (outcome == SaveOutcome::NotThere)
        Refuse("gid_missing", "no level has this gid; send it as an insert", 409, CONFLICT);
    return SpecJson{{"gid", row.gid}, {"result", outcome == SaveOutcome::Inserted ? "inserted" : "updated"}}.dump();
}

// Leaderboard. A device signs in under a display name; its first sign-in issues the secret that
// its later sign-ins and score submissions must show, so no device can post another's score.
// Only the secret's digest is stored.
void GameServer::CheckSecret(const Fields& f, const std::string& device, const std::string& secret) {
    BeforeSecret(f.Request());
    auto digest = SecretDigest(device);
    if (!digest) Refuse("not_signed_in", "this device has not signed in", 403, UNAUTHORIZED);
    if (secret.empty() || !SecretsEqual(Sha256Hex(secret), *digest)) {
        SecretFailed(f.Request());
        Refuse("bad_secret", "the device secret is wrong", 403, UNAUTHORIZED);
    }
}

std::string GameServer::NameField(const Fields& f) {
    auto name = f.Required("name", Leaderboard::NAME_LONGEST * 4);
    if (!Leaderboard::IsValidName(name))
        Refuse("bad_name", "field \"name\" must be 3 to 20 letters, digits, spaces, '_', '-' or '.'");
    return name;
}

std::string GameServer::BoardField(const Fields& f) {
    auto board = f.Required("leaderboard_id", Leaderboard::BOARD_MAX);
    if (!Leaderboard::IsValidBoard(board)) Refuse("bad_field", "field \"leaderboard_id\" is not a board id");
    return board;
}

std::string GameServer::SignIn(const Fields& f) {
    RefuseWhenDiskLow();
    auto device = f.Required("device_id");
    auto name = NameField(f);
    auto secret = f.Optional("secret", 256);
    auto taken = [] { Refuse("name_taken", "another player goes by that name", 409, CONFLICT); };
    if (!store.PlayerSecretDigest(device)) {
        auto issued = Leaderboard::IssueSecret();
        auto outcome = store.RegisterPlayer(device, name, Sha256Hex(issued));
        if (outcome == RegisterOutcome::Registered)
            return Answer(f.Order(), SpecJson{{"name", name}, {"secret", issued}, {"registered", true}}.dump());
        if (outcome == RegisterOutcome::NameTaken) taken();
        // Another sign-in of the same device won the race: this one must show its secret.
    }
    CheckSecret(f, device, secret);
    if (!store.RenamePlayer(device, name)) taken();
    return Answer(f.Order(), SpecJson{{"name", name}, {"registered", false}}.dump());
}

std::string GameServer::SubmitScore(const Fields& f) {
    RefuseWhenDiskLow();
    auto device = f.Required("device_id");
    auto secret = f.Required("secret", 256);
    auto board = BoardField(f);
    // A score counts completed levels, so it cannot pass the levels that exist.
    std::int64_t levels = LevelCount();
    int bound = levels > 0 ? static_cast<int>(std::min<std::int64_t>(levels, 1'000'000'000))
                           : settings.leaderboardMaxScore;
    int score = f.Int("score", 0, bound);
    CheckSecret(f, device, secret);
    auto day = Leaderboard::DayText(NowSeconds());
    auto best = store.SubmitScore(board, device, day, score);
    SpecJson data = {{"score", best ? best->score : score}, {"rank", best ? best->rank : 0}};
    return Answer(f.Order(), data.dump());
}

std::string GameServer::TopScores(const Fields& f) {
    auto board = BoardField(f);
    auto period = f.Optional("period", 16);
    if (period.empty()) period = "all";
    if (period != "all" && period != "today") Refuse("bad_field", "field \"period\" must be all or today");
    int count = f.Int("count", 1, Leaderboard::TOP_MAX, Leaderboard::TOP_DEFAULT);
    auto device = f.Optional("device_id");
    std::string day = period == "today" ? Leaderboard::DayText(NowSeconds()) : std::string();
    auto line = [](const LeaderboardEntry& e) {
        return SpecJson{{"rank", e.rank}, {"name", e.name}, {"score", e.score}};
    };
    SpecJson entries = SpecJson::array();
    for (const auto& e : store.TopScores(board, day, count)) entries.push_back(line(e));
    SpecJson own = nullptr;
    if (!device.empty())
        if (auto mine = store.PlayerRank(board, day, device)) own = line(*mine);
    SpecJson data = {{"period", period}, {"day", day}, {"entries", std::move(entries)}, {"own", std::move(own)}};
    return Answer(f.Order(), data.dump());
}

std::string GameServer::LogChannel(const Fields& f, const char* kind) {
    AdmitWrite(f);
    auto body = Fields::ParseJsonField(f.Required("reqData", RECEIPT_TEXT + 4096), settings.jsonDepthLimit,
                                       "field \"reqData\"");
    if (!body.is_object()) Refuse("bad_field", "field \"reqData\" must be a JSON object");
    auto common = body.find("COMMON");
    if (common == body.end() || !common->is_object()) Refuse("bad_field", "reqData needs a COMMON object");
    auto device = MemberText(*common, "deviceId");
    if (device.empty() || device.size() > SHORT_TEXT) Refuse("bad_field", "COMMON.deviceId is required");
    if (auto data = body.find("DATA"); data != body.end()) DigestReceipt(*data);
    auto record = body.dump();
    if (record.size() > settings.storedRecordMax)
        Refuse("too_large", "the record is larger than " + std::to_string(settings.storedRecordMax) + " bytes", 413,
               TOO_LARGE);
    store.RecordSession({device, kind, MemberText(*common, "byEvent").substr(0, SHORT_TEXT), std::move(record)});
    return Answer(f.Order(), "{}");
}

// Analytics: one JSON object per event.
void GameServer::Analytics(const httplib::Request& req, httplib::Response& res) {
    Serve(res, 0, [&] {
        auto f = Fields::Json(req, settings.jsonDepthLimit);
        if (!settings.analyticsToken.empty()) {
            BeforeSecret(req);
            if (!SecretsEqual(f.Optional("token", 256), settings.analyticsToken)) {
                SecretFailed(req);
                Refuse("bad_token", "the analytics token is wrong", 403, UNAUTHORIZED);
            }
        }
        AdmitWrite(f);
        AnalyticsEvent e{f.Required("device_id"), f.Required("event_name", 64), "", std::nullopt};
        const SpecJson* given = f.Member("event_params");
        SpecJson params = given ? *given : SpecJson("");
        if (e.eventName == "progress") {
            auto step = params.is_object() ? params.find("step") : params.end();
            if (!params.is_object() || step == params.end() || !step->is_number_integer() ||
                step->get<std::int64_t>() < 0 || step->get<std::int64_t>() > 10'000)
                Refuse("bad_field", "a progress event needs event_params.step, a whole number from 0 to 10000");
            e.step = step->get<int>();
        }
        DigestReceipt(params);
        e.params = params.dump();
        if (e.params.size() > settings.storedRecordMax)
            Refuse("too_large", "event_params is larger than " + std::to_string(settings.storedRecordMax) + " bytes",
                   413, TOO_LARGE);
        store.RecordAnalytics(e);
        return Answer(0, "{}");
    });
}

// Cross-promotion: the promotion on offer (none unless configured) and its pictures.
void GameServer::PromotionInfo(const httplib::Request& req, httplib::Response& res) {
    auto f = Fields::Form(req);
    Serve(res, 0, [&] {
        (void)f.Required("app_key", 64);
        if (!settings.promotion.empty()) return settings.promotion;
        return std::string(R"({"show_on":0,"data_version":{"table_version":0},"xpm_url":"",)"
                           R"("xpm_image_info":{"app_id":0,"url":"","icon_name":"","front_popup_name":"","banner_name":""}})");
    });
}

void GameServer::PromotionPicture(const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    Serve(res, 0, [&] {
        if (!IsPictureName(name)) Refuse("bad_name", "not a picture name");
        auto bytes = store.Picture(name);
        if (!bytes) Refuse("not_found", "no such picture", 404, NOT_FOUND);
        return *bytes;
    }, name.size() > 4 && name.substr(name.size() - 4) == ".png" ? "image/png" : "image/jpeg");
}

// The common server's age-gate switch.
void GameServer::FamilyGate(const httplib::Request& req, httplib::Response& res) {
    auto f = Fields::Form(req);
    Serve(res, 0, [&] {
        (void)f.Optional("studio_id", 64);
        (void)f.Optional("app_id", 64);
        return SpecJson{{"popup_on_android", settings.familiesPopup}, {"string_en", ""}, {"string_kr", ""}}.dump();
    });
}

// Geolocation: the caller's country from the configured address ranges (loopback callers get
// the default country). An unknown address answers a failure with an empty code.
void GameServer::Geolocation(const httplib::Request& req, httplib::Response& res) {
    auto f = Fields::Form(req);
    Serve(res, 0, [&] {
        (void)f.Int("fields", 0, 1 << 30, 0);
        if (!settings.geoKey.empty()) {
            BeforeSecret(req);
            if (!SecretsEqual(f.Optional("key", 256), settings.geoKey)) {
                SecretFailed(req);
                Refuse("bad_key", "the access key is wrong", 403, UNAUTHORIZED);
            }
        }
        auto country = geo.Lookup(req.remote_addr);
        if (!country) return SpecJson{{"status", "fail"}, {"countryCode", ""}}.dump();
        return SpecJson{{"countryCode", *country}}.dump();
    });
}

// Operators.
void GameServer::AdminFunnel(const httplib::Request& req, httplib::Response& res) {
    Serve(
        res, 0,
        [&] {
            // An empty token setting closes the page, as if it were not there.
            if (settings.adminToken.empty()) Refuse("unauthorized", "an admin token is required", 404, UNAUTHORIZED);
            BeforeSecret(req);
            if (!SecretsEqual(BearerToken(req), settings.adminToken)) {
                SecretFailed(req);
                Refuse("unauthorized", "an admin token is required", 401, UNAUTHORIZED);
            }
            return FunnelHtml(store.Funnel(), store.Days());
        },
        "text/html; charset=utf-8");
}

}  // namespace backend
