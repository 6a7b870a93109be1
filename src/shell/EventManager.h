#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "shell/EventArg.h"

// A handler of the event bus: a receiver and one of its methods (or a callable with a name), so
// that the same pair can be registered twice and removed again. A handler whose receiver is an
// engine object is skipped once that object is gone.
struct EventHandler {
    using Function = std::function<void(const std::string& eventId, const EventData& data)>;

    const void* receiver = nullptr;
    std::string method;  // identity of the method within the receiver
    Function call;
    std::weak_ptr<char> alive;
    bool guarded = false;

    // receiver->method(eventId, data)
    template <class R>
    static EventHandler Bind(R* receiver, void (R::*fn)(const std::string&, const EventData&)) {
        EventHandler h;
        h.receiver = receiver;
        h.method.assign(reinterpret_cast<const char*>(&fn), sizeof(fn));
        h.call = [receiver, fn](const std::string& id, const EventData& d) { (receiver->*fn)(id, d); };
        h.Guard(receiver);
        return h;
    }
    // A callable registered under a name of the receiver's choosing.
    template <class R>
    static EventHandler Of(R* receiver, std::string name, Function fn) {
        EventHandler h;
        h.receiver = receiver;
        h.method = std::move(name);
        h.call = std::move(fn);
        h.Guard(receiver);
        return h;
    }

    [[nodiscard]] bool SameAs(const EventHandler& o) const {
        return receiver == o.receiver && method == o.method;
    }
    [[nodiscard]] bool Callable() const { return call && (!guarded || !alive.expired()); }

private:
    template <class R>
    void Guard(R* r) {
        if constexpr (std::is_base_of_v<engine::Object, R>) {
            if (r) {
                alive = r->AliveToken();
                guarded = true;
            }
        }
    }
};

// The string-keyed event bus. Each id declares the exact list of data types it carries; sends
// that do not match, or that nobody listens to, are dropped silently. Until the bus has seen its
// first frame, events are held back and delivered, in order, on that first frame.
class EventManager : public engine::Behaviour {
public:
    using TypeList = std::vector<std::type_index>;

    struct EarlyEvent {
        std::string eventId;
        EventData data;
    };

    EventManager() = default;

    void RegisterEventHandler(const std::string& eventId, EventHandler handler);
    void UnRegisterEventHandler(const std::string& eventId, const EventHandler& handler);
    void SendEvent(const std::string& eventId, const EventData& data = {});

    // The bus's first frame: releases the early events. Later calls do nothing.
    void FrameUpdate();
    [[nodiscard]] bool UpdateLoopStarted() const { return updateLoopStarted; }
    [[nodiscard]] std::size_t HandlerCount(const std::string& eventId) const;

    void Awake() override;
    void Update() override { FrameUpdate(); }

protected:
    [[nodiscard]] virtual std::map<std::string, TypeList> GetEventDataTypes() const { return {}; }

private:
    void LoadTable();
    [[nodiscard]] bool Passes(const std::string& eventId, const EventData& data) const;
    void Deliver(const std::string& eventId, const EventData& data);

    std::map<std::string, TypeList> eventDataTypes;
    std::map<std::string, std::vector<EventHandler>> eventHandlers;
    std::vector<EarlyEvent> earlyEvents;
    bool updateLoopStarted = false;
    bool tableLoaded = false;
};
