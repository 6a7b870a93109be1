#include <deque>

#include "engine/App.h"
#include "engine/CivilTime.h"
#include "engine/DataFolderFile.h"
#include "platform/AppEvents.h"
#include "platform/HttpClient.h"

namespace platform {

namespace {

// Cuts a text to at most max bytes without splitting a UTF-8 sequence.
std::string Cut(const std::string& text, std::size_t max) {
    if (text.size() <= max) return text;
    // text[end] is the first byte to be dropped. While it is a continuation byte, the cut lies
    // inside a character, so end steps back to the lead byte and the whole character goes. With
    // "aé" (61 C3 A9) and max 2, end moves from A9 to C3 and "a" remains.
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Only plain values reach the file and the wire; a text that is not valid UTF-8 is repaired
// when written.
AppEvents::Params CleanParams(const AppEvents::Params& in) {
    // Starting from an object makes an event without parameters write {} and not null.
    AppEvents::Params out = AppEvents::Params::object();
    if (!in.is_object()) return out;
    for (const auto& [key, value] : in.items()) {
        // Names that become equal once cut share one entry, and the later value wins.
        const std::string name = Cut(key, AppEvents::MAX_NAME_LENGTH);
        if (name.empty()) continue;
        if (value.is_string())
            out[name] = Cut(value.get<std::string>(), AppEvents::MAX_TEXT_LENGTH);
        else if (value.is_boolean() || value.is_number())
            out[name] = value;
    }
    return out;
}

// An indent of -1 keeps the output compact, and line breaks inside texts are escaped, so an event
// takes exactly one line. The replace handler substitutes invalid UTF-8 where the default one
// would throw.
std::string Dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

struct AppEvents::Impl {
    std::deque<std::string> queue;  // request bodies waiting for upload
    // Start of a partial batch's wait: when the queue last stopped being empty, or when the last
    // batch left.
    double firstQueuedAt = 0.0;
    // The time last given to Poll; LogAppEvent and Flush take no time of their own and use this.
    double now = 0.0;
    // Stays set across Polls until the queue is empty, because one Poll starts at most one batch.
    bool flushing = false;
    HttpClient client;
    std::vector<std::shared_ptr<HttpTransfer>> inFlight;
};

AppEvents* AppEvents::Initialize(const Options& options) {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    // The options of a later call are ignored.
    if (auto* existing = app->Get<AppEvents>()) return existing;
    return &app->Emplace<AppEvents>(options);
}

AppEvents* AppEvents::Instance() {
    engine::App* app = engine::App::CurrentOrNull();
    return app ? app->Get<AppEvents>() : nullptr;
}

AppEvents::AppEvents(Options opts) : options(std::move(opts)), impl(std::make_unique<Impl>()) {
    if (options.batchSize == 0) options.batchSize = 1;
}

AppEvents::~AppEvents() {
    // What is still queued gets one short chance to go out as the application ends.
    try {
        // An exception leaving a destructor would end the program, hence the try around all of
        // this.
        if (!options.uploadUrl.empty() && !impl->queue.empty()) {
            Flush();
            impl->client.RunUntilIdle(1.0);
        }
    } catch (...) {
    }
}

void AppEvents::LogAppEvent(const std::string& eventName, double valueToSum, const Params& parameters) {
    try {
        const std::string name = Cut(eventName, MAX_NAME_LENGTH);
        if (name.empty()) return;
        Params params = CleanParams(parameters);

        std::string time;
        if (engine::App* app = engine::App::CurrentOrNull())
            time = engine::CivilTime::From(app->GetClock().UtcNow()).ToString();
        nlohmann::ordered_json line;
        line["time"] = time;
        line["event"] = name;
        line["value_to_sum"] = valueToSum;
        line["params"] = params;
        const std::string text = Dump(line) + "\n";

        // Appended without following a link in the log's place; rotated before it passes its cap.
        if (!options.folder.empty())
            engine::DataFolderFile::AppendLine(options.folder / FILE_NAME, options.folder / ROTATED_FILE_NAME,
                                               text, options.maxFileBytes);

        if (options.uploadUrl.empty()) return;
        nlohmann::ordered_json body;
        body["token"] = options.token;
        body["device_id"] = options.deviceId;
        body["custom_user_id"] = "";
        body["event_name"] = name;
        body["event_params"] = params;
        if (impl->queue.empty()) impl->firstQueuedAt = impl->now;
        impl->queue.push_back(Dump(body));
        while (impl->queue.size() > options.maxQueued) impl->queue.pop_front();
    } catch (...) {
        // A full disk or a broken value loses this event and nothing else.
    }
}

void AppEvents::Flush() {
    impl->flushing = true;
    Poll(impl->now);
}

void AppEvents::Poll(double nowSeconds) {
    impl->now = nowSeconds;
    if (!impl->inFlight.empty()) {
        impl->client.Poll();
        // A transfer is dropped once done, whatever its result. Its event left the queue when the
        // request started, so it is not sent again.
        std::erase_if(impl->inFlight, [](const auto& t) { return t->IsDone(); });
    }
    if (options.uploadUrl.empty() || !impl->inFlight.empty()) return;
    if (impl->queue.empty()) {
        impl->flushing = false;
        return;
    }
    // With batchSize 20 and batchSeconds 30, seven events waiting since second 100 go out at
    // second 130, and a twentieth event would send them sooner.
    const bool due = impl->flushing || impl->queue.size() >= options.batchSize ||
                     nowSeconds - impl->firstQueuedAt >= options.batchSeconds;
    if (!due) return;
    // One batch at a time: a slow server never holds more than a batch of requests.
    for (std::size_t i = 0; i < options.batchSize && !impl->queue.empty(); ++i) {
        auto request = HttpRequest::Post(options.uploadUrl);
        request.SetJsonBody(std::move(impl->queue.front()));
        request.SetTimeouts(10.0, 30.0);
        request.maxBodyBytes = 64 * 1024;  // the answer is not read
        impl->queue.pop_front();
        impl->inFlight.push_back(impl->client.Start(request));
    }
    // Events left over start a new wait here, so a remainder of 5 does not inherit the age of the
    // batch before it.
    impl->firstQueuedAt = nowSeconds;
    if (impl->queue.empty()) impl->flushing = false;
}

std::size_t AppEvents::QueuedCount() const {
    return impl->queue.size();
}

std::size_t AppEvents::InFlightCount() const {
    return impl->inFlight.size();
}

}  // namespace platform
