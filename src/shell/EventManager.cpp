/*
 * Checks each event against a table of declared types and calls the handlers registered for its
 * id. SendEvent drops what does not pass, queues what passes before the first frame, and delivers
 * the rest immediately. FrameUpdate opens the bus once and replays the queue through SendEvent.
 */
#include "shell/EventManager.h"

// The bus starts with no handlers, no early events and the early state (the members' defaults);
// the table is read once, here or at the first send, whichever comes first.
void EventManager::Awake() {
    LoadTable();
}

void EventManager::LoadTable() {
    if (tableLoaded) return;
    eventDataTypes = GetEventDataTypes();
    tableLoaded = true;
}

void EventManager::RegisterEventHandler(const std::string& eventId, EventHandler handler) {
    eventHandlers[eventId].push_back(std::move(handler));
}

void EventManager::UnRegisterEventHandler(const std::string& eventId, const EventHandler& handler) {
    auto it = eventHandlers.find(eventId);
    if (it == eventHandlers.end()) return;
    auto& list = it->second;
    for (auto h = list.begin(); h != list.end(); ++h) {
        // Only the first match goes, so a handler registered twice must be removed twice.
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

bool EventManager::Passes(const std::string& eventId, const EventData& data) const {
    // An id whose handlers were all removed keeps its empty list and still passes this test.
    if (eventHandlers.find(eventId) == eventHandlers.end()) return false;
    auto it = eventDataTypes.find(eventId);
    if (it == eventDataTypes.end()) return false;
    const TypeList& types = it->second;
    if (types.size() != data.size()) return false;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (!data[i].ExactType()) return false;
        // An EventObject entry takes a pointer to any class, provided it is non-null and
        // non-const. Other entries need the identical type: an int does not pass for a float,
        // while a string literal matches std::string.
        if (types[i] == std::type_index(typeid(EventObject)) ? !data[i].IsObject()
                                                             : std::type_index(data[i].Type()) != types[i])
            return false;
    }
    return true;
}

void EventManager::SendEvent(const std::string& eventId, const EventData& data) {
    LoadTable();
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
        // Called through a copy, because a handler that registers or removes handlers can move or
        // destroy the list element while it runs.
        EventHandler h = it->second[i];
        if (h.Callable()) h.call(eventId, data);
    }
}

void EventManager::FrameUpdate() {
    if (updateLoopStarted) return;
    // Set before the replay, otherwise SendEvent would queue the events again. Events sent by
    // handlers during the replay are therefore delivered at once, ahead of those still pending.
    updateLoopStarted = true;
    std::vector<EarlyEvent> pending = std::move(earlyEvents);
    earlyEvents.clear();
    for (const auto& e : pending) SendEvent(e.eventId, e.data);
}
