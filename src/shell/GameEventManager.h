#pragma once

#include <string>

#include "shell/EventManager.h"
#include "shell/SingletonComponent.h"

// The game's event bus. Every id is a constant of the code it belongs to (EventId, declared on
// the bus by its first send or listen): the game's own in board/GameEvents.h, the quest
// conditions' from their table, the navigator's in shell/ScreenManager.h. Object data travels as
// plain non-const pointers of the exact class (EventObject: which class is the receiver's check);
// texts as std::string; numbers as int; points as engine::Vec2.
class GameEventManager : public EventManager {
public:
    // The running bus, or null.
    [[nodiscard]] static GameEventManager* Instance();
    [[nodiscard]] static bool Exists();
    // Sends through the running bus; does nothing when there is none.
    template <class... T>
    static void Send(const EventId<T...>& eventId, const EventData& data = {}) {
        if (auto* bus = Instance()) bus->SendEvent(eventId, data);
    }
    static void Send(const std::string& eventId, const EventData& data = {});
    // Registers with the running bus; does nothing when there is none.
    template <class... T>
    static void Listen(const EventId<T...>& eventId, EventHandler handler) {
        if (auto* bus = Instance()) bus->RegisterEventHandler(eventId, std::move(handler));
    }
    static void Listen(const std::string& eventId, EventHandler handler);

    ~GameEventManager() override;

protected:
    void OnAttached() override;

private:
    bool registered = false;
};
