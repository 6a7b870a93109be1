/*
 * Carries the spec tables from their packaged and stored copies, through the server's answers,
 * into the game's parsed data. The work is gathered in localSpec and localSpecVersion, which have
 * to stay in step: the packaged copy fills them first, stored tables with a higher version replace
 * theirs, and table answers overwrite what is left. networkTask is the shared count of awaited
 * answers; Run polls it until it is empty or the time limit passes. Both ways lead to
 * OnGameSpecInitialized, which sets finished, and from then on late answers are dropped before
 * they touch the tables.
 */
#include "server/FirstLoadObject.h"

#include <iostream>
#include <iterator>

#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/Text.h"
#include "engine/Tweens.h"
#include "engine/World.h"
#include "server/GameDataLoader.h"
#include "server/IRVManager.h"
#include "server/NetworkManager.h"
#include "server/ServerProtocolEncryption.h"
#include "server/SpecMaintenance.h"
#include "shell/UiBuild.h"

namespace {

// Null when no application is running; the callers then skip reading and storing the device copy.
engine::Prefs* StoredPrefs() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? &app->GetPrefs() : nullptr;
}

std::optional<std::string> PackagedText(const char* name) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return std::nullopt;
    return app->GetResources().LoadText(name);
}

bool Offline() {
    return IRVManager::Instance().CurrentNetStatus() == platform::NetStatus::Offline;
}

}  // namespace

FirstLoadObject& FirstLoadObject::Build(engine::Node& parent, StartupHooks startupHooks) {
    engine::Node& screen = UiBuild::FullScreen(parent, "LoadingScreen", UiBuild::BACKGROUND);
    // Awake comes with activation: the hooks go in while the screen is still inactive.
    const bool wasActive = screen.ActiveSelf();
    screen.SetActive(false);
    auto& first = screen.AddComponent<FirstLoadObject>();
    first.hooks = std::move(startupHooks);
    // The backdrop is the Image on the screen's own node, the node that also carries this
    // component. Hiding that node at the end of the fade therefore hides the whole loading screen.
    first.loadingScreen = screen.GetComponent<engine::Image>();
    first.loadingImage = &UiBuild::Icon(screen, "hex_button", {180, 156}, {0, 90}, UiBuild::ACCENT);
    first.loadingText =
        &UiBuild::Label(screen, "Loading...", 40, {600, 80}, {0, -60}, UiBuild::TEXT_LIGHT, true);
    screen.SetActive(wasActive);
    return first;
}

void FirstLoadObject::Awake() {
    if (hooks.initAnalytics) hooks.initAnalytics();
}

void FirstLoadObject::Start() {
    if (hooks.setFrameRate) hooks.setFrameRate();
    timer = 0.0;
    if (editMode)
        RequestTableVersionWithoutSave();
    else
        RequestTableVersion();
    // Nothing is awaited when the device is offline, so the start-up finishes within this call and
    // no routine is started.
    if (networkTask.empty()) {
        OnGameSpecInitialized();
        return;
    }
    StartRoutine(Run());
}

engine::Routine FirstLoadObject::Run() {
    // The limit is tested before each step, so the wait can run over it by up to one step. Leaving
    // on the limit keeps whatever has been merged so far; tables still on their way are given up
    // for this run.
    while (!networkTask.empty() && timer < WAIT_LIMIT_SECONDS) {
        timer += GetWorld()->GetClock().DeltaTime();
        co_await engine::NextFixedStep();
    }
    OnGameSpecInitialized();
}

// Undoes the file encoding first and the cipher second. An empty result stands for a broken copy,
// and the callers go on without it.
std::optional<std::string> FirstLoadObject::Decipher(std::string_view fileText) {
    return ServerProtocolEncryption::TryDecryptString(SpecText::DecodeFileText(fileText));
}

void FirstLoadObject::LoadPackaged() {
    // A text that was set beforehand wins over the packaged resource, so a caller can supply its
    // own tables before the start.
    if (!localSpecText) localSpecText = PackagedText("LocalSpec");
    if (!localSpecVersionText) localSpecVersionText = PackagedText("TableVersions");
    std::optional<GameSpec> spec;
    std::optional<PacketSpecDataVersion> versions;
    if (localSpecText) {
        if (auto plain = Decipher(*localSpecText)) {
            spec = GameSpec::FromJsonText(*plain);
            // The plain text is kept only when it parsed, so packagedSpecPlain matches the content
            // of localSpec until the merge changes it.
            if (spec) packagedSpecPlain = std::move(*plain);
        }
    }
    if (localSpecVersionText)
        if (auto plain = Decipher(*localSpecVersionText))
            versions = PacketSpecDataVersion::FromJsonText(*plain);
    // One unusable half marks the pair as broken, because rows without versions cannot be compared
    // with another copy. Empty defaults stand in for a missing half.
    packagedBroken = !spec || !versions;
    localSpec = spec.value_or(GameSpec());
    localSpecVersion = versions.value_or(PacketSpecDataVersion());
}

void FirstLoadObject::MergeByPosition(GameSpec& spec, PacketSpecDataVersion& versions,
                                      const GameSpec& storedSpec,
                                      const PacketSpecDataVersion& storedVersions) {
    // Only positions present in both lists are compared, so the two lists must name their tables
    // in the same order. With local versions 3, 5 and stored versions 4, 5, the first table is
    // taken from the stored copy and the second stays, since equal versions keep the local rows.
    size_t common = std::min(versions.spec_data_version.size(), storedVersions.spec_data_version.size());
    for (size_t k = 0; k < common; ++k) {
        const auto& stored = storedVersions.spec_data_version[k];
        if (versions.spec_data_version[k].table_version < stored.table_version) {
            versions.spec_data_version[k] = stored;
            spec.CopyTableFrom(storedSpec, stored.table_name);
        }
    }
}

void FirstLoadObject::RequestTableVersion() {
    LoadPackaged();

    std::optional<PacketSpecDataVersion> storedVersions;
    std::optional<GameSpec> storedSpec;
    if (auto* prefs = StoredPrefs()) {
        auto versionText = prefs->GetString(keyVersion);
        auto specText = prefs->GetString(keySpecData);
        if (!versionText.empty()) {
            if (auto plain = Decipher(versionText)) {
                storedVersions = PacketSpecDataVersion::FromJsonText(*plain);
                if (storedVersions) storedVersionPlain = std::move(*plain);
            }
        }
        // A copy no run of today could have stored (an earlier one took answers of any size) is
        // not even deciphered: it would cost every start its time and memory. Each table came in
        // one answer; the cipher's Base64 adds a third.
        const auto limits = SpecLimits::FromSettings();
        // The division comes before the multiplication, giving one and a half times the plain
        // size, which leaves room above the Base64 growth. With seven tables and an answer limit
        // of 1000 bytes: 7000 / 2 * 3 = 10500, while Base64 needs about 9334.
        const std::size_t storedLimit = std::size(tableNames) * NetworkManager::MaxAnswerBytes() / 2 * 3;
        if (specText.size() > storedLimit || versionText.size() > storedLimit) {
            std::cerr << "tessara: the stored tables are larger than any table answer; the packaged ones are used\n";
            // Clearing the spec text alone is enough to drop the pair, as the check further down
            // demands both halves.
            specText.clear();
        }
        if (!specText.empty()) {
            if (auto plain = Decipher(specText)) {
                // Usually the device holds exactly the packaged tables: no need to parse them again.
                if (!packagedBroken && *plain == packagedSpecPlain)
                    storedSpec = localSpec;
                else
                    storedSpec = GameSpec::FromJsonText(*plain);
                if (storedSpec && !storedSpec->WithinLimits(limits)) {
                    std::cerr << "tessara: the stored tables exceed the table bounds; the packaged ones are used\n";
                    storedSpec.reset();
                }
                // Remembered only after the parse and the bounds check, for the comparison that
                // decides whether the copy must be written again.
                if (storedSpec) storedSpecPlain = std::move(*plain);
            }
        }
    }
    // A stored copy is used only when both of its parts are sound.
    if (!storedVersions || !storedSpec) {
        // With the remembered texts emptied, the comparison in OnGameSpecInitialized finds a
        // difference and the unusable copy is overwritten.
        storedVersionPlain.clear();
        storedSpecPlain.clear();
    } else {
        // Without a sound packaged pair there are no versions to compare against, so the stored
        // pair is taken whole.
        if (packagedBroken) {
            localSpec = std::move(*storedSpec);
            localSpecVersion = std::move(*storedVersions);
        } else {
            MergeByPosition(localSpec, localSpecVersion, *storedSpec, *storedVersions);
        }
    }
    SendVersionRequest("TABLE_VERSION");
}

void FirstLoadObject::RequestTableVersionWithoutSave() {
    LoadPackaged();
    SendVersionRequest("REQ_TABLE");
}

void FirstLoadObject::SendVersionRequest(const char* label) {
    // No label is pushed here, which is how Start learns that there is nothing to wait for.
    if (Offline()) return;
    // The label goes in before the request, so that an answer always finds one to pop.
    networkTask.emplace_back(label);
    NetRequestTableVersion::Request([this](const ResPacketTableVersion* res) { OnReceiveTableVersion(res); },
                                    this);
}

void FirstLoadObject::PopTask() {
    // Answers may arrive in any order and the last label is removed whichever one came, so the
    // size of the stack is what counts, not which labels remain.
    if (!networkTask.empty()) networkTask.pop_back();
}

void FirstLoadObject::OnReceiveTableVersion(const ResPacketTableVersion* res) {
    // A null answer returns without popping its label, so Run then waits until its limit.
    if (finished || !res || !res->data) return;
    // Kept because a table answer brings rows only; OnReceiveSpecData looks up the matching
    // version here.
    tempSpecVersion = *res;
    for (const auto& entry : res->data->spec_data_version) {
        if (localSpecVersion.GetTableByName(entry.table_name).table_version < entry.table_version) {
            networkTask.push_back("REQ_TABLE_" + entry.table_name);
            RequestSpecTable(entry.table_name);
        }
    }
    // The version request's own label is popped last. With three newer tables the stack goes from
    // 1 to 4 and then to 3, so it does not look finished while tables are being requested.
    PopTask();
}

void FirstLoadObject::RequestSpecTable(std::string_view tableName) {
    // The row type selects both the request and the handler instance, so a table name must be
    // paired with its own row type below.
    auto send = [&]<typename Row>() {
        NetRequestSpecTable::Request<Row>(
            [this](const ResPacketSpecTableOf<Row>* res) { OnReceiveSpecData<Row>(res); },
            std::string(tableName), this);
    };
    if (tableName == "bundle")
        send.template operator()<PacketDataSpecLevelBundle>();
    else if (tableName == "game")
        send.template operator()<GameTableData>();
    else if (tableName == "lang")
        send.template operator()<PacketDataSpecLocalizedText>();
    else if (tableName == "option")
        send.template operator()<PacketDataSpecOption>();
    else if (tableName == "pack")
        send.template operator()<PacketDataSpecLevelPack>();
    else if (tableName == "shop")
        send.template operator()<PacketDataSpecShop>();
    else if (tableName == "quest")
        send.template operator()<PacketDataQuest>();
}

template <typename Row>
void FirstLoadObject::OnReceiveSpecData(const ResPacketSpecTableOf<Row>* res) {
    if (finished || !res) return;
    // An answer without rows leaves the local table and its version as they were, but still counts
    // as received.
    if (res->data) {
        constexpr std::string_view name = SpecTableName<Row>();
        if constexpr (std::is_same_v<Row, PacketDataSpecLevelBundle>)
            localSpec.spec_bundle = *res->data;
        else if constexpr (std::is_same_v<Row, GameTableData>)
            localSpec.spec_game = *res->data;
        else if constexpr (std::is_same_v<Row, PacketDataSpecLocalizedText>)
            localSpec.spec_lang = *res->data;
        else if constexpr (std::is_same_v<Row, PacketDataSpecOption>)
            localSpec.spec_option = *res->data;
        else if constexpr (std::is_same_v<Row, PacketDataSpecLevelPack>)
            localSpec.spec_pack = *res->data;
        else if constexpr (std::is_same_v<Row, PacketDataSpecShop>)
            localSpec.spec_shop = *res->data;
        else
            localSpec.spec_quest = *res->data;
        int serverVersion = 0;
        if (tempSpecVersion.data) serverVersion = tempSpecVersion.data->GetTableByName(name).table_version;
        // The version moves only together with the rows. If the server has 7 and the device 5, a
        // table that arrives is recorded as 7; one that misses the limit stays at 5 and is asked
        // for again at the next start.
        localSpecVersion.GetTableByName(name).table_version = serverVersion;
    }
    PopTask();
}

void FirstLoadObject::OnGameSpecInitialized() {
    if (finished) return;
    // Set before the work below, so a second call returns at once and the hooks cannot run twice.
    finished = true;
    if (auto* prefs = StoredPrefs()) {
        // The cipher is deterministic, so a copy whose text is unchanged is already stored as it
        // would be written.
        auto versionJson = localSpecVersion.ToJsonText();
        // The texts are made from the merged tables, so any table taken from the package or the
        // server shows up as a difference from the stored text. A missing key forces the write
        // even when the texts are equal.
        auto specJson = localSpec.ToJsonText();
        // A key the cipher refuses gives no text: the stored copy then stays as it was.
        if (versionJson != storedVersionPlain || !prefs->HasKey(keyVersion))
            if (auto text = ServerProtocolEncryption::EncryptString(versionJson); !text.empty())
                prefs->SetString(keyVersion, text);
        if (specJson != storedSpecPlain || !prefs->HasKey(keySpecData))
            if (auto text = ServerProtocolEncryption::EncryptString(specJson); !text.empty())
                prefs->SetString(keySpecData, text);
    }
    // The parsed tables have to be in place before the hooks run, since those start the parts of
    // the game that build on them.
    GameDataLoader::ParseGameSpec(localSpec);
    if (editMode) {
        if (hooks.levelCreatorInit) hooks.levelCreatorInit();
        // The editor path ends here, so the fade and the service start below belong to the game
        // only.
        return;
    }
    if (hooks.reportAnalyticsProgress) hooks.reportAnalyticsProgress();
    if (hooks.gameManagerInit) hooks.gameManagerInit();
    if (hooks.screenManagerInit) hooks.screenManagerInit();
    FadeOutLoadingScreen();
    if (hooks.startServices) hooks.startServices();
}

void FirstLoadObject::FadeOutLoadingScreen() {
    // The home screen is ready underneath: the "Loading..." text and its picture go at once, and
    // only the plain backdrop fades, so nothing of the loading screen is drawn over the home
    // screen's buttons.
    if (auto* image = loadingImage.Get()) image->GetNode().SetActive(false);
    if (auto* text = loadingText.Get()) text->GetNode().SetActive(false);
    if (auto* backdrop = loadingScreen.Get()) {
        engine::Weak<engine::Image> weak = loadingScreen;
        // The fade lasts one second and the screen may be destroyed meanwhile, so the callback
        // holds a weak reference instead of this and does nothing when the backdrop is gone.
        engine::TweenAlpha(*backdrop, 0.0f, 1.0f).OnComplete([weak] {
            if (auto* b = weak.Get()) b->GetNode().SetActive(false);
        });
    }
}

void FirstLoadObject::SaveTableVersionToLocal() {
    SpecMaintenance::SaveTableVersionToLocal({}, this);
}

void FirstLoadObject::SaveGameSpecToLocal() {
    SpecMaintenance::SaveGameSpecToLocal({}, this);
}
