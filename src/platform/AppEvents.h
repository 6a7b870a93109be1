#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class HttpClient;
class HttpTransfer;

// The app-event analytics layer: the contract of the platform's app-event SDK (initialise, log an
// event with a dictionary of parameters, flush). Every call is fire-and-forget and never throws.
//
// This desktop implementation appends one JSON object a line to "<folder>/events.jsonl" (the file
// moves to "events.1.jsonl" once it would pass its size limit, so at most two files are kept) and,
// when an upload address is set, sends the events in batches, each event one JSON POST in the
// own-analytics wire form. A phone build compiles its SDK binding instead of AppEventsDesktop.cpp
// (see docs/app-events.md).
//
//   platform::AppEvents::Options o;  o.folder = dataDir;
//   auto* events = platform::AppEvents::Initialize(o);
//   events->LogAppEvent("LEVEL_START", 1.0, {{"LEVEL_NUMBER", 3}});
class AppEvents {
public:
    // Parameters by name, in the order they were added: texts, integers, floats and bools.
    using Params = nlohmann::ordered_json;

    struct Options {
        std::filesystem::path folder;             // where events.jsonl lives; empty = memory only
        std::size_t maxFileBytes = 1u << 20;      // events.jsonl is rotated before passing this
        std::string uploadUrl;                    // empty = nothing leaves the device
        std::string token;                        // the application token sent with each event
        std::string deviceId;                     // the device id sent with each event (hashed)
        std::size_t batchSize = 20;               // events per batch
        double batchSeconds = 30.0;               // a partial batch goes out after this long
        std::size_t maxQueued = 500;              // events waiting for upload; the oldest go first
    };

    static constexpr const char* FILE_NAME = "events.jsonl";
    static constexpr const char* ROTATED_FILE_NAME = "events.1.jsonl";
    // The longest event name and parameter text kept; longer ones are cut.
    static constexpr std::size_t MAX_NAME_LENGTH = 64;
    static constexpr std::size_t MAX_TEXT_LENGTH = 256;

    // Initialises the running application's layer (once; later calls answer the same one). Null
    // when no application runs.
    static AppEvents* Initialize(const Options& options);
    // The running application's layer once initialised, else null.
    [[nodiscard]] static AppEvents* Instance();
    [[nodiscard]] static bool IsInitialized() { return Instance() != nullptr; }

    explicit AppEvents(Options options);
    ~AppEvents();
    AppEvents(const AppEvents&) = delete;
    AppEvents& operator=(const AppEvents&) = delete;

    // Logs one event. Parameters that are not texts, numbers or bools are left out.
    void LogAppEvent(const std::string& eventName, double valueToSum, const Params& parameters);
    // Sends every queued event now (as many batches as it takes).
    void Flush();
    // Drives uploads a step (once a frame); never waits. nowSeconds is a monotonic time.
    void Poll(double nowSeconds);

    [[nodiscard]] std::size_t QueuedCount() const;
    [[nodiscard]] std::size_t InFlightCount() const;
    [[nodiscard]] const Options& GetOptions() const { return options; }

private:
    struct Impl;
    Options options;
    std::unique_ptr<Impl> impl;
};

}  // namespace platform
