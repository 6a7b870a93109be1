#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/GameSpec.h"

namespace backend {

// One level report ("game/game_start" / "game/game_end").
struct LevelEvent {
    std::string deviceId;
    std::string platform;
    std::string userVersion;
    std::string event;  // "start" or "end"
    int gid = 0;
};

// One message of the log channel or a resume: kind "session", "payment" or "resume".
struct SessionEvent {
    std::string deviceId;
    std::string kind;
    std::string byEvent;
    std::string body;  // the record as it arrived (JSON), receipts left out
};

// One analytics report; step is set for a progress report.
struct AnalyticsEvent {
    std::string deviceId;
    std::string eventName;
    std::string params;  // JSON text of event_params
    std::optional<int> step;
};

// A verified purchase or subscription. The receipt itself is not kept, only its digest.
struct PaymentRecord {
    std::string orderId;
    std::string productId;
    std::string deviceId;
    std::string kind;  // "payment" or "subscription"
    std::string price;
    std::string currencyCode;
    std::string currencyPrice;
    std::string receiptDigest;
    int freeDay = 0;
    std::int64_t purchaseTime = 0;
    std::int64_t expiryTime = 0;  // subscriptions only
};

// A replay that was not kept is still a replay: the order stays counted once.
enum class PaymentOutcome { Recorded, Replayed, ReplayNotKept };
enum class SaveOutcome { Inserted, Updated, AlreadyThere, NotThere };

// One table as published: its name and rows (a JSON array in the wire records' member order).
struct PublishedTable {
    std::string name;
    SpecJson rows;
    int initialVersion = 1;  // the version a table gets when first published
};

struct PublishChange {
    std::string name;
    int version = 0;
    bool changed = false;
};

// One leaderboard line: its place (1 = best), the player's display name and the score.
struct LeaderboardEntry {
    int rank = 0;
    std::string name;
    std::int64_t score = 0;
};

enum class RegisterOutcome { Registered, AlreadyThere, NameTaken };

struct FunnelStep {
    int step = 0;
    std::int64_t devices = 0;
};

// One UTC day (days since 1970-01-01) for operators: devices seen for the first time (by a level
// report or an analytics event), devices seen before that came back, and payments recorded.
struct DayActivity {
    std::int64_t day = 0;
    std::int64_t newDevices = 0;
    std::int64_t returningDevices = 0;
    std::int64_t payments = 0;
};

// What the server keeps. Reads answer from the store every time (no copy is kept in the server,
// so several instances can share one store); each write returns only once it is committed and
// throws when it could not be.
class Store {
public:
    virtual ~Store() = default;

    // The version list in its stable order (seq ascending; new tables are appended).
    [[nodiscard]] virtual std::vector<PacketDataTableVersion> Versions() = 0;
    // The rows of one table as JSON array text; none for a table never published.
    [[nodiscard]] virtual std::optional<std::string> TableRows(std::string_view name) = 0;
    // The level rows in gid order; gid 0 = all of them.
    [[nodiscard]] virtual std::vector<GameTableData> Levels(int gid) = 0;
    [[nodiscard]] virtual std::vector<FunnelStep> Funnel() = 0;
    // The days with any activity, oldest first.
    [[nodiscard]] virtual std::vector<DayActivity> Days() = 0;
    // A stored promotion picture by file name.
    [[nodiscard]] virtual std::optional<std::string> Picture(std::string_view name) = 0;

    virtual void RecordLevelEvent(const LevelEvent& event) = 0;
    virtual void RecordSession(const SessionEvent& event) = 0;
    virtual void RecordAnalytics(const AnalyticsEvent& event) = 0;
    // Each order id is recorded once; a second delivery is kept as a replay (when keepReplay) and
    // not counted.
    virtual PaymentOutcome RecordPayment(const PaymentRecord& payment, bool keepReplay) = 0;
    // An editor upload; an accepted one raises the game table's version in the same commit.
    virtual SaveOutcome SaveLevel(const GameTableData& row, bool insert) = 0;
    // Replaces the published tables; the version of each table whose rows changed goes up by one.
    virtual std::vector<PublishChange> Publish(const std::vector<PublishedTable>& tables) = 0;
    virtual void PutPicture(std::string_view name, std::string_view bytes) = 0;

    // Leaderboard players: a device registers once with the digest of the secret it was issued;
    // only the digest is kept. A display name belongs to one device, whatever its letter case:
    // registering or renaming to another device's name changes nothing.
    [[nodiscard]] virtual std::optional<std::string> PlayerSecretDigest(std::string_view deviceId) = 0;
    virtual RegisterOutcome RegisterPlayer(std::string_view deviceId, std::string_view name,
                                           std::string_view secretDigest) = 0;
    // False when the name is another device's.
    virtual bool RenamePlayer(std::string_view deviceId, std::string_view name) = 0;
    // Keeps the best score of the device on the board, for all time (day "") and for the day given
    // ("YYYY-MM-DD", UTC), both in one commit; answers the device's all-time line as it stood
    // right after the write (none when the device is no registered player).
    virtual std::optional<LeaderboardEntry> SubmitScore(std::string_view board, std::string_view deviceId,
                                                        std::string_view day, std::int64_t score) = 0;
    // The best n of a board for a day ("" = all time): higher score first, an equal score reached
    // earlier first.
    [[nodiscard]] virtual std::vector<LeaderboardEntry> TopScores(std::string_view board, std::string_view day,
                                                                  int n) = 0;
    // The device's own line on that board and day, or none when it has no score there.
    [[nodiscard]] virtual std::optional<LeaderboardEntry> PlayerRank(std::string_view board, std::string_view day,
                                                                     std::string_view deviceId) = 0;

    // Row counts by kind ("level_event", "session_event", "analytics_event", "payment",
    // "payment_replay", "level", "player", "score"), for operators and checks.
    [[nodiscard]] virtual std::int64_t Count(std::string_view kind) = 0;
};

}  // namespace backend
