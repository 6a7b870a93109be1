#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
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

using EventTypeList = std::vector<std::type_index>;

// An event id with the exact data types it carries, declared as a constant beside the code the
// event belongs to:
//
//   inline constexpr EventId<EventObject> PACK_SELECTED{"PackSelected"};
//   inline constexpr EventId<int, engine::Vec2> COIN_EFFECT{"CoinEffectEventId"};
//
// Sending or listening through such a constant declares the id on the bus.
template <class... Types>
struct EventId {
    std::string_view name;
    constexpr explicit EventId(std::string_view id) : name(id) {}
    [[nodiscard]] std::string Name() const { return std::string(name); }
    [[nodiscard]] static EventTypeList DataTypes() { return {std::type_index(typeid(Types))...}; }
};

// The string-keyed event bus. Each id is declared with the exact list of data types it carries;
// a send that nobody listens to is dropped, and so is a send of an id nobody declared or with
// data of other types, which is also said once on stderr. Until the bus has seen its first
// frame, events are held back and delivered, in order, on that first frame.
class EventManager : public engine::Behaviour {
public:
    using TypeList = EventTypeList;

    struct EarlyEvent {
        std::string eventId;
        EventData data;
    };

    EventManager() = default;

    // Declares an id with its data types; the same id declared again with other types is said
    // on stderr and keeps its first declaration.
    void Declare(const std::string& eventId, TypeList types);
    template <class... T>
    void Declare(const EventId<T...>& id) {
        Declare(id.Name(), EventId<T...>::DataTypes());
    }
    [[nodiscard]] bool IsDeclared(const std::string& eventId) const { return eventDataTypes.count(eventId) > 0; }
    [[nodiscard]] const TypeList* DeclaredTypes(const std::string& eventId) const;

    void RegisterEventHandler(const std::string& eventId, EventHandler handler);
    void UnRegisterEventHandler(const std::string& eventId, const EventHandler& handler);
    void SendEvent(const std::string& eventId, const EventData& data = {});
    template <class... T>
    void RegisterEventHandler(const EventId<T...>& id, EventHandler handler) {
        Declare(id);
        RegisterEventHandler(id.Name(), std::move(handler));
    }
    template <class... T>
    void UnRegisterEventHandler(const EventId<T...>& id, const EventHandler& handler) {
        UnRegisterEventHandler(id.Name(), handler);
    }
    template <class... T>
    void SendEvent(const EventId<T...>& id, const EventData& data = {}) {
        Declare(id);
        SendEvent(id.Name(), data);
    }

    // The bus's first frame: releases the early events. Later calls do nothing.
    void FrameUpdate();
    [[nodiscard]] bool UpdateLoopStarted() const { return updateLoopStarted; }
    [[nodiscard]] std::size_t HandlerCount(const std::string& eventId) const;

    void Update() override { FrameUpdate(); }

private:
    [[nodiscard]] bool Passes(const std::string& eventId, const EventData& data);
    void Deliver(const std::string& eventId, const EventData& data);
    // Says a fault of one id once.
    void Report(const std::string& eventId, const char* fault);

    std::map<std::string, TypeList> eventDataTypes;
    std::map<std::string, std::vector<EventHandler>> eventHandlers;
    std::vector<EarlyEvent> earlyEvents;
    std::set<std::string> reported;
    bool updateLoopStarted = false;
};
