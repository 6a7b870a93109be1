/*
 * Routes events by string id from senders to registered handlers, after checking their data
 * against the types declared for the id. SendEvent asks Passes first, then either holds the event
 * or hands it to Deliver. The first FrameUpdate opens the bus and sends the held events through
 * the same check again. An id therefore needs both a declaration and a registered handler before
 * its event is sent, even for an early one.
 */
#include "shell/EventManager.h"

#include <cstdio>

// The bus starts with no declarations, no handlers, no early events and the early state.
void EventManager::Declare(const std::string& eventId, TypeList types) {
    // try_emplace leaves types unmoved when the id already exists, so the comparison below still
    // sees the new list.
    auto [it, inserted] = eventDataTypes.try_emplace(eventId, std::move(types));
    if (!inserted && it->second != types) Report(eventId, "is declared again with other data types");
}

const EventManager::TypeList* EventManager::DeclaredTypes(const std::string& eventId) const {
    auto it = eventDataTypes.find(eventId);
    return it == eventDataTypes.end() ? nullptr : &it->second;
}

void EventManager::Report(const std::string& eventId, const char* fault) {
    // The key joins id and fault, so two different faults of one id are each printed once.
    if (reported.insert(eventId + fault).second)
        std::fprintf(stderr, "tessara: event \"%s\" %s\n", eventId.c_str(), fault);
}

void EventManager::RegisterEventHandler(const std::string& eventId, EventHandler handler) {
    eventHandlers[eventId].push_back(std::move(handler));
}

void EventManager::UnRegisterEventHandler(const std::string& eventId, const EventHandler& handler) {
    auto it = eventHandlers.find(eventId);
    if (it == eventHandlers.end()) return;
    auto& list = it->second;
    for (auto h = list.begin(); h != list.end(); ++h) {
        // Removes the first match only: a pair registered twice needs two removals.
        if (h->SameAs(handler)) {
            list.erase(h);
            return;
        }
    }
}

std::size_t EventManager::HandlerCount(const std::string& eventId) const {
    auto it = eventHandlers.find(eventId);
    return it == eventHandlers.end() ? 0 : it->second.size();
}

bool EventManager::Passes(const std::string& eventId, const EventData& data) {
    const TypeList* types = DeclaredTypes(eventId);
    if (!types) {
        Report(eventId, "is not declared: dropped");
        return false;
    }
    // The count must agree before elements are compared, which also keeps data[i] in range. Types
    // match exactly, without conversion: an id declared with float refuses an int. A null pointer
    // fails ExactType, so it cannot pass as an EventObject.
    bool matches = types->size() == data.size();
    for (std::size_t i = 0; matches && i < types->size(); ++i) {
        const std::type_index type = (*types)[i];
        matches = data[i].ExactType() && (type == std::type_index(typeid(EventObject))
                                              ? data[i].IsObject()
                                              : std::type_index(data[i].Type()) == type);
    }
    if (!matches) {
        Report(eventId, "was sent with data of other types: dropped");
        return false;
    }
    // An id whose handlers were all removed keeps its empty list and still passes; Deliver then
    // calls nothing.
    return eventHandlers.find(eventId) != eventHandlers.end();
}

void EventManager::SendEvent(const std::string& eventId, const EventData& data) {
    if (!Passes(eventId, data)) return;
    if (!updateLoopStarted) {
        earlyEvents.push_back({eventId, data});
        return;
    }
    Deliver(eventId, data);
}

void EventManager::Deliver(const std::string& eventId, const EventData& data) {
    // Indexes, not iterators: a handler may register more handlers while we run, and those are
    // called too.
    for (std::size_t i = 0;; ++i) {
        auto it = eventHandlers.find(eventId);
        if (it == eventHandlers.end() || i >= it->second.size()) break;
        // Works on a copy, because a handler that registers another may make the vector reallocate
        // during the call.
        EventHandler h = it->second[i];
        if (h.Callable()) h.call(eventId, data);
    }
}

void EventManager::FrameUpdate() {
    if (updateLoopStarted) return;
    // Set before the release, or SendEvent would put the held events back in the queue. Events
    // sent by handlers during the release go out at once, ahead of those still pending.
    updateLoopStarted = true;
    std::vector<EarlyEvent> pending = std::move(earlyEvents);
    earlyEvents.clear();
    for (const auto& e : pending) SendEvent(e.eventId, e.data);
}
