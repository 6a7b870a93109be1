/*
 * Gives static access to one running bus, kept in ServiceRegistry. A bus enters itself when
 * attached if the place is free; otherwise Instance looks for a live one and enters it on first
 * use.
 */
#include "shell/GameEventManager.h"

GameEventManager* GameEventManager::Instance() {
    if (auto* bus = ServiceRegistry::Get<GameEventManager>()) return bus;
    if (auto* found = FindLiveComponent<GameEventManager>()) {
        ServiceRegistry::Set<GameEventManager>(found);
        found->registered = true;
        return found;
    }
    return nullptr;
}

bool GameEventManager::Exists() {
    // Asks the registry without searching, so a live bus not yet entered counts as absent.
    return ServiceRegistry::Get<GameEventManager>() != nullptr;
}

void GameEventManager::Send(const std::string& eventId, const EventData& data) {
    if (auto* bus = Instance()) bus->SendEvent(eventId, data);
}

void GameEventManager::Listen(const std::string& eventId, EventHandler handler) {
    if (auto* bus = Instance()) bus->RegisterEventHandler(eventId, std::move(handler));
}

void GameEventManager::OnAttached() {
    if (!ServiceRegistry::Get<GameEventManager>()) {
        ServiceRegistry::Set<GameEventManager>(this);
        registered = true;
    }
}

GameEventManager::~GameEventManager() {
    // Only the bus that was entered clears the entry.
    if (registered) ServiceRegistry::Clear<GameEventManager>(this);
}
