#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "server/SpecRequests.h"
#include "tables/GameSpec.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

// What the start-up hands over to once the tables are parsed. The application wires these to the
// services of the first scene; an empty hook is skipped.
struct StartupHooks {
    std::function<void()> initAnalytics;            // when the component is created
    std::function<void()> setFrameRate;             // when it starts (60 frames per second)
    std::function<void()> levelCreatorInit;         // editor mode, instead of everything below
    std::function<void()> reportAnalyticsProgress;  // progress 0
    std::function<void()> gameManagerInit;
    std::function<void()> screenManagerInit;
    // After the loading screen starts to fade: attribution, push notifications, cross-promotion.
    std::function<void()> startServices;
};

// The start-up component of the first scene: merges the packaged spec tables with the copy kept on
// the device, asks the server for newer tables (waiting at most 5 seconds), stores the result
// enciphered, parses it into GameDataLoader, GameOptions and the localised texts, and then starts
// the game (or the level editor).
//
// Broken copies never stop the start-up: a stored copy that cannot be deciphered or parsed is
// ignored in favour of the packaged one; a broken packaged copy gives way to a sound stored copy,
// and with neither the game starts on empty tables.
class FirstLoadObject : public engine::Behaviour {
public:
    static constexpr const char* keyVersion = "version";
    static constexpr const char* keySpecData = "spec";
    static constexpr double WAIT_LIMIT_SECONDS = 5.0;
    static constexpr std::string_view tableNames[] = {"bundle", "game", "lang", "option",
                                                      "pack",   "shop", "quest"};

    // A stack of the labels of the answers still awaited.
    std::vector<std::string> networkTask;
    engine::Weak<engine::Image> loadingImage;
    engine::Weak<engine::Text> loadingText;
    engine::Weak<engine::Image> loadingScreen;

    PacketSpecDataVersion localSpecVersion;
    GameSpec localSpec;
    // The packaged resources "LocalSpec" and "TableVersions" (read from the app's resources when
    // left empty).
    std::optional<std::string> localSpecText;
    std::optional<std::string> localSpecVersionText;
    bool saveTableVersion = false;
    bool saveGameSpec = false;
    ResPacketTableVersion tempSpecVersion;

    // Start the level editor instead of the game.
    bool editMode = false;
    StartupHooks hooks;

    // Adds the start-up object with its loading screen (backdrop, picture and text, drawn above
    // what parent already holds) to parent. The hooks are in place before the component wakes, so
    // initAnalytics runs as it is created.
    static FirstLoadObject& Build(engine::Node& parent, StartupHooks startupHooks = {});

    void Awake() override;
    void Start() override;

    // True once the tables are stored and parsed; later answers change nothing.
    [[nodiscard]] bool Finished() const { return finished; }
    // Seconds waited for the server.
    [[nodiscard]] double WaitedSeconds() const { return timer; }

    // --- the steps, public for the maintenance controls and for tests --------------------------
    // Loads the packaged copy, merges the stored one and asks the server for its versions.
    void RequestTableVersion();
    // Editor mode: the packaged copy only, then the version request.
    void RequestTableVersionWithoutSave();
    void OnReceiveTableVersion(const ResPacketTableVersion* res);
    // Requests one table by name; any other name sends nothing.
    void RequestSpecTable(std::string_view tableName);
    template <typename Row>
    void OnReceiveSpecData(const ResPacketSpecTableOf<Row>* res);
    void OnGameSpecInitialized();

    // The developer controls' maintenance operations (see SpecMaintenance).
    void SaveTableVersionToLocal();
    void SaveGameSpecToLocal();

    // Decodes and deciphers a packaged or stored copy; none when it is broken.
    [[nodiscard]] static std::optional<std::string> Decipher(std::string_view fileText);
    // Takes, position by position, each table whose stored version is higher than the local one.
    static void MergeByPosition(GameSpec& spec, PacketSpecDataVersion& versions, const GameSpec& storedSpec,
                                const PacketSpecDataVersion& storedVersions);

private:
    engine::Routine Run();
    void LoadPackaged();
    void SendVersionRequest(const char* label);
    void PopTask();
    void FadeOutLoadingScreen();

    double timer = 0.0;
    bool finished = false;
    bool packagedBroken = false;
    // Plain texts of the packaged and the stored copies, to skip work the start-up would redo
    // identically (parsing the same text twice, rewriting an unchanged stored copy).
    std::string packagedSpecPlain;
    std::string storedSpecPlain;
    std::string storedVersionPlain;
};
