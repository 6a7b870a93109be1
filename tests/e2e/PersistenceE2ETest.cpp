// The program's own start on a data folder whose stored files were damaged between runs: the
// progress survives (the save files' copies, the previous generation of each file), the damaged
// file is set aside, the player is told, and is not taken for a new one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HeadlessGame.h"
#include "TempFolder.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "economy/PlayerDataManager.h"
#include "engine/App.h"
#include "engine/headless/HeadlessRunner.h"
#include "monetisation/IAPManager.h"
#include "platform/DesktopTestStore.h"
#include "progression/GameManager.h"
#include "server/ItemType.h"
#include "shell/PopupManager.h"
#include "shell/PopupType.h"
#include "shell/SaveManager.h"
#include "shell/ScreenManager.h"
#include "shell/Utilities.h"
#include "tables/Settings.h"

namespace {

CommandLine::Options Headless(const std::filesystem::path& data) {
    auto o = HeadlessGame(data);
    o.offline = true;
    return o;
}

// pack id -> last completed level index, as written in the "game" save file.
std::map<std::string, int> MarksInFile(const std::filesystem::path& data) {
    std::map<std::string, int> marks;
    auto text = Utilities::ReadWholeFile(data / "SaveFiles" / "game.json");
    if (!text) return marks;
    auto root = nlohmann::json::parse(*text, nullptr, false);
    if (!root.is_object() || !root.contains("last_completed")) return marks;
    for (const auto& e : root["last_completed"])
        marks[e["pack_id"].get<std::string>()] = e["last_completed_level"].get<int>();
    return marks;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct StoreDamage {
    const char* name;
    std::function<void(const std::filesystem::path&)> apply;
    bool setAside;  // a damaged file is kept as prefs.sqlite.bad
};

}  // namespace

TEST(PersistenceE2E, ADestroyedPreferencesStoreKeepsEveryCompletedLevel) {
    const StoreDamage cases[] = {
        {"random bytes",
         [](const std::filesystem::path& f) {
             std::mt19937 rnd(11);
             std::string bytes(16384, '\0');
             for (auto& c : bytes) c = static_cast<char>(rnd());
             std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
         },
         true},
        {"truncated",
         [](const std::filesystem::path& f) {
             std::string bytes = ReadAll(f);
             std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 3);
         },
         true},
        {"deleted", [](const std::filesystem::path& f) { std::filesystem::remove(f); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const auto data = tmp.path / "data";  // a new player's: not made yet
        testing::internal::CaptureStdout();
        ASSERT_EQ(Game::Run([&] {
                      auto o = Headless(data);
                      o.autoplay = 6;
                      return o;
                  }()),
                  0);
        const std::string played = testing::internal::GetCapturedStdout();
        int solved = 0;
        for (std::size_t at = played.find(" solved in "); at != std::string::npos;
             at = played.find(" solved in ", at + 1))
            ++solved;
        EXPECT_EQ(solved, 6) << played;
        EXPECT_NE(played.find("completed levels 6,"), std::string::npos) << played;
        const auto before = MarksInFile(data);
        ASSERT_FALSE(before.empty());

        ASSERT_TRUE(std::filesystem::exists(data / "prefs.sqlite"));
        c.apply(data / "prefs.sqlite");
        testing::internal::CaptureStderr();
        {
            auto app = Game::CreateApp(Headless(data));
            engine::HeadlessRunner runner(*app);
            ASSERT_TRUE(runner.StepUntil(
                [] {
                    return ScreenManager::Instance() &&
                           ScreenManager::Instance()->CurrentScreenId() == "main";
                },
                600));
            runner.Step(30);
            GameManager* game = GameManager::Instance();
            ASSERT_NE(game, nullptr);
            for (const auto& [pack, mark] : before) {
                ASSERT_TRUE(game->packLastCompletedLevel.count(pack)) << pack;
                EXPECT_EQ(game->packLastCompletedLevel.at(pack), mark) << pack;
            }
            // A player whose preferences were lost, not a new one: no first-run detour.
            EXPECT_FALSE(PlayerDataManager::Instance().IsFirstAppInstall);
            EXPECT_TRUE(app->GetPrefs().Persistent());
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::filesystem::exists(data / "prefs.sqlite.bad"), c.setAside);
        if (c.setAside) {
            EXPECT_NE(err.find("prefs.sqlite was damaged"), std::string::npos) << err;
        }
        // The file written on the way out still holds every mark.
        EXPECT_EQ(MarksInFile(data), before);

        // And the next run plays on from there.
        testing::internal::CaptureStdout();
        auto o = Headless(data);
        o.autoplay = 2;
        ASSERT_EQ(Game::Run(o), 0);
        (void)testing::internal::GetCapturedStdout();
        int total = 0, totalBefore = 0;
        for (const auto& [p, m] : MarksInFile(data)) total += m + 1;
        for (const auto& [p, m] : before) totalBefore += m + 1;
        EXPECT_EQ(total, totalBefore + 2);
    }
}

namespace {

namespace fs = std::filesystem;

constexpr const char* SUBSCRIPTION = "qz_pack_subscribe";
constexpr const char* WAITING = "qz_coin_02";
constexpr std::uintmax_t BOUND = 1u << 20;

void Overwrite(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The settings the whole test runs under: purchases wait for approval (so the waiting one stays
// waiting), and every size bound is small enough for the oversized case to pass it cheaply.
void WriteSettings(const fs::path& data, bool purchasesWait = true) {
    nlohmann::json s = {{"store_fail", purchasesWait ? "pending" : ""},
                        {Utilities::MAX_FILE_BYTES_SETTING, std::to_string(BOUND)},
                        {"store_file_max_bytes", std::to_string(BOUND)},
                        {"prefs_file_max_bytes", std::to_string(BOUND)}};
    Overwrite(data / "settings.json", s.dump());
}

// What the player has earned, as the running game holds it.
struct Earned {
    std::map<std::string, int> marks;
    int coins = 0;
    int hints = 0;
    std::set<std::string> claims;  // quest and mission rewards taken
    std::string ledger;
    std::vector<std::string> waiting;  // order ids of waiting purchases
    bool subscribed = false;

    bool operator==(const Earned&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Earned& e) {
    o << "coins " << e.coins << ", hints " << e.hints << ", marks " << e.marks.size() << ", claims "
      << e.claims.size() << ", ledger " << e.ledger << ", waiting " << e.waiting.size() << ", subscribed "
      << e.subscribed;
    return o;
}

Earned Read(engine::App& app) {
    Earned e;
    for (const auto& [pack, mark] : GameManager::Instance()->packLastCompletedLevel) e.marks[pack] = mark;
    e.coins = PlayerDataManager::Instance().Coin();
    e.hints = PlayerDataManager::Instance().GetItemAmount(ItemType::Hint);
    for (const auto& [k, v] : app.GetPrefs().StoredRows(1 << 20))
        if (k.starts_with("quest_rewarded_") || k.starts_with("daily_mission")) e.claims.insert(k + "=" + v);
    e.ledger = app.GetPrefs().GetString("iap_credited_orders");
    if (auto* store = dynamic_cast<platform::DesktopTestStore*>(IAPManager::Instance().Store())) {
        if (auto info = store->GetSubscriptionInfo(SUBSCRIPTION)) e.subscribed = info->subscribed;
        e.waiting.assign(store->DeferredCount(), WAITING);
    }
    return e;
}

struct Outcome {
    Earned earned;
    std::string notice;  // the message shown to the player
    bool messageOpen = false;
    std::string err;
};

// Starts the game on the folder, waits for the home screen and the store, reads what is earned.
Outcome Start(const fs::path& data) {
    Outcome out;
    testing::internal::CaptureStderr();
    {
        auto o = HeadlessGame(data);
        o.offline = true;
        auto app = Game::CreateApp(o);
        engine::HeadlessRunner runner(*app);
        const bool home = runner.StepUntil(
            [] {
                auto* screens = ScreenManager::Instance();
                return screens && screens->CurrentScreenId() == "main" &&
                       (IAPManager::Instance().IsStoreInitialized ||
                        IAPManager::Instance().IsStoreInitFailed);
            },
            600);
        runner.Step(5);
        EXPECT_TRUE(home);
        if (home) {
            out.earned = Read(*app);
            if (SaveManager* saves = SaveManager::Instance()) out.notice = saves->ShownNotice();
            out.messageOpen = Plover::PopupManager::Instance().IsOpendPopupObject(PopupType::PopupCommonInfo);
        }
    }
    out.err = testing::internal::GetCapturedStderr();
    return out;
}

// The subscription, bought straight from the store of the folder (its sheet needs no tap).
void Subscribe(const fs::path& data) {
    struct Listener : platform::IStoreListener {
        platform::IStore* store = nullptr;
        void OnInitialized() override {}
        void OnInitializeFailed(platform::StoreInitFailure) override {}
        void ProcessPurchase(const platform::StorePurchase& p) override {
            store->ConfirmPendingPurchase(p.orderId);
        }
        void OnPurchaseFailed(const std::string&, platform::PurchaseFailureReason) override {}
    } listener;
    std::vector<platform::StoreProductDefinition> products;
    auto catalogue = nlohmann::json::parse(ReadAll(data / platform::DesktopTestStore::PRODUCTS_FILE));
    for (const auto& p : catalogue["products"])
        products.push_back({p["id"],
                            p["type"] == "subscription" ? platform::StoreProductType::Subscription
                                                        : platform::StoreProductType::Consumable,
                            "", "0.99"});
    tables::Settings::Install(tables::Settings());
    platform::DesktopTestStore store({data, {}, {}});
    listener.store = &store;
    store.Initialize(products, listener);
    store.Purchase(SUBSCRIPTION, "");
}

// A folder as a player leaves it: levels, coins, hints, claimed quests, a paid purchase, the
// subscription and a purchase waiting for approval; then one quiet start, so that both copies
// of every file hold the last state.
void Play(const fs::path& data) {
    auto o = HeadlessGame(data);
    o.offline = true;
    o.autoplay = 6;
    o.buy = "qz_coin_01";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(Game::Run(o), 0);
    Subscribe(data);
    WriteSettings(data);
    o.autoplay = 1;
    o.buy = WAITING;
    (void)Game::Run(o);  // the purchase waits: "did not complete"
    (void)testing::internal::GetCapturedStdout();
    (void)testing::internal::GetCapturedStderr();
}

// --- the nine kinds of damage ----------------------------------------------------------------

bool SetImmutable(const fs::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

struct Damage {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& outside)> apply;
    bool harmless;  // the file can still be read as it was: nothing to restore
};

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> all = {
        {"truncated", [](const fs::path& f, const fs::path&) { Overwrite(f, ReadAll(f).substr(0, 7)); },
         false},
        {"half",
         [](const fs::path& f, const fs::path&) {
             const std::string b = ReadAll(f);
             Overwrite(f, b.substr(0, b.size() / 2));
         },
         false},
        {"random bytes",
         [](const fs::path& f, const fs::path&) {
             std::mt19937 rnd(7);
             std::string b(ReadAll(f).size(), '\0');
             for (auto& c : b) c = static_cast<char>(rnd());
             Overwrite(f, b);
         },
         false},
        {"flipped bit",
         [](const fs::path& f, const fs::path&) {
             std::string b = ReadAll(f);
             b[b.size() / 2] ^= 0x04;
             Overwrite(f, b);
         },
         false},
        {"valid JSON of the wrong shape",
         [](const fs::path& f, const fs::path&) { Overwrite(f, R"({"unexpected":[1,2,3]})"); }, false},
        {"oversized",
         [](const fs::path& f, const fs::path&) {
             std::ofstream(f, std::ios::binary | std::ios::app) << std::string(BOUND, ' ');
         },
         false},
        {"symlink",
         [](const fs::path& f, const fs::path& outside) {
             fs::copy_file(f, outside);
             fs::remove(f);
             fs::create_symlink(outside, f);
         },
         false},
        {"unwritable",
         [](const fs::path& f, const fs::path&) {
             if (!SetImmutable(f, true)) fs::permissions(f, fs::perms::owner_read);
         },
         true},
        {"folder in its place",
         [](const fs::path& f, const fs::path&) {
             fs::remove(f);
             fs::create_directories(f / "inner");
         },
         false},
    };
    return all;
}

// Files the game keeps for the player; the rest (logs, caches, the catalogue) cost nothing
// earned when lost and need no word.
bool HoldsEarnings(const std::string& name) {
    for (const char* f : {"prefs.sqlite", "SaveFiles/game.json", "store_state.json"})
        if (name == f) return true;
    return false;
}

// The loop starts the game well over a hundred times, each start and exit syncing a dozen files:
// on a memory file system, where there is one, syncing costs nothing.
struct MemoryFolder {
    MemoryFolder() {
        std::error_code ec;
        fs::path base = "/dev/shm";
        if (!fs::is_directory(base, ec) || ::access(base.c_str(), W_OK) != 0)
            base = fs::temp_directory_path();
        std::random_device rd;
        path = base / ("tessara-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~MemoryFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

}  // namespace

TEST(DamageLoop, EveryStoredFileDamagedEveryWayKeepsWhatThePlayerEarned) {
    MemoryFolder tmp;
    const fs::path played = tmp.path / "played";
    Play(played);
    const Outcome control = Start(played);
    ASSERT_FALSE(control.earned.marks.empty());
    ASSERT_GT(control.earned.coins, 0);
    ASSERT_FALSE(control.earned.claims.empty());
    ASSERT_FALSE(control.earned.ledger.empty());
    ASSERT_EQ(control.earned.waiting.size(), 1u);
    ASSERT_TRUE(control.earned.subscribed);
    EXPECT_EQ(control.notice, "");
    EXPECT_FALSE(control.messageOpen);

    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(played))
        if (e.is_regular_file() && e.path().filename() != "settings.json")
            files.push_back(e.path().lexically_relative(played).generic_string());
    ASSERT_GE(files.size(), 10u);

    // Each kind of damage is done to every newest copy at once, then to every previous copy at
    // once: one start each keeps the loop to a few seconds, and a newest copy's restore never
    // leans on another file's newest copy (the preferences come back from their copy's previous
    // generation).
    std::vector<std::string> newest, previous;
    for (const auto& name : files) (name.ends_with(".prev") ? previous : newest).push_back(name);
    ASSERT_FALSE(previous.empty());
    for (const Damage& damage : Damages()) {
        for (const auto* group : {&newest, &previous}) {
            const bool newestCopies = group == &newest;
            SCOPED_TRACE(std::string(damage.name) + (newestCopies ? ", newest copies" : ", previous copies"));
            const fs::path data = tmp.path / "case";
            const fs::path outside = tmp.path / "outside";
            fs::remove_all(data);
            fs::remove_all(outside);
            fs::create_directories(outside);
            fs::copy(played, data, fs::copy_options::recursive);
            for (std::size_t i = 0; i < group->size(); ++i)
                damage.apply(data / (*group)[i], outside / std::to_string(i));

            const Outcome run = Start(data);
            EXPECT_EQ(run.earned, control.earned) << run.err;
            if (newestCopies && !damage.harmless) {
                EXPECT_NE(run.notice.find("Your progress was restored from a backup of "), std::string::npos)
                    << run.notice << "\n"
                    << run.err;
                EXPECT_TRUE(run.messageOpen);
                for (const auto& name : *group) {
                    if (!HoldsEarnings(name)) continue;
                    // A flipped bit may land in the store's free space, which no check sees and
                    // which loses nothing (the earnings are compared above): no word is owed.
                    if (std::string(damage.name) == "flipped bit" && fs::path(name).extension() == ".sqlite") continue;
                    EXPECT_NE(run.err.find(fs::path(name).filename().string()), std::string::npos)
                        << name << "\n"
                        << run.err;
                }
            }
            for (std::size_t i = 0; i < group->size(); ++i) {
                const fs::path copy = outside / std::to_string(i);
                if (fs::exists(copy)) {
                    EXPECT_EQ(ReadAll(copy), ReadAll(played / (*group)[i])) << "written through a link";
                }
                (void)SetImmutable(data / (*group)[i], false);
                std::error_code ec;
                fs::permissions(data / (*group)[i], fs::perms::owner_all, ec);
            }
        }
    }
}

// A purchase waiting for approval in a store file that cannot be written (immutable), stored as
// earlier builds wrote it (no order id, no digest): approved at the next start, it is owed under
// an id made from what is stored, so three starts on the same unchanged file credit it once.
TEST(DamageLoop, AWaitingPurchaseInAnUnwritableStoreFileIsCreditedOnce) {
    MemoryFolder tmp;
    const fs::path data = tmp.path / "played";
    Play(data);
    const Outcome before = Start(data);
    ASSERT_EQ(before.earned.waiting.size(), 1u);
    nlohmann::json legacy = {{"owed", nlohmann::json::array()},
                             {"deferred", {{{"product_id", WAITING}, {"payload", ""}}}},
                             {"subscriptions", nlohmann::json::object()}};
    fs::remove(data / "store_state.json.prev");
    Overwrite(data / "store_state.json", legacy.dump(2));
    WriteSettings(data, false);
    if (!SetImmutable(data / "store_state.json", true)) GTEST_SKIP() << "no immutable files here";
    std::vector<Outcome> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(Start(data));
    (void)SetImmutable(data / "store_state.json", false);
    ASSERT_GT(runs[0].earned.coins, before.earned.coins);
    EXPECT_NE(runs[0].earned.ledger, before.earned.ledger);
    for (const Outcome& run : runs) {
        EXPECT_EQ(run.earned.coins, runs[0].earned.coins);
        EXPECT_EQ(run.earned.ledger, runs[0].earned.ledger);
    }
    EXPECT_NE(runs[0].err.find("cannot write store_state.json"), std::string::npos) << runs[0].err;
}

// A purchase the store cannot record could never be delivered again after a crash: it is refused,
// and nothing is paid or credited, now or at a later start.
TEST(DamageLoop, APurchaseTheStoreCannotRecordIsNotMade) {
    MemoryFolder tmp;
    const fs::path data = tmp.path / "played";
    Play(data);
    WriteSettings(data, false);
    const Outcome settled = Start(data);  // the waiting purchase is delivered here
    if (!SetImmutable(data / "store_state.json", true)) GTEST_SKIP() << "no immutable files here";
    auto o = HeadlessGame(data);
    o.offline = true;
    o.autoplay = 1;
    o.buy = "qz_coin_01";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_NE(Game::Run(o), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    (void)SetImmutable(data / "store_state.json", false);
    EXPECT_EQ(out.find("bought"), std::string::npos) << out;
    EXPECT_NE(err.find("the purchase did not complete"), std::string::npos) << err;
    const Outcome after = Start(data);
    EXPECT_EQ(after.earned.ledger, settled.earned.ledger);
    EXPECT_TRUE(after.earned.waiting.empty());
}
