#include "analytics/AttributionService.h"

#include "engine/App.h"

AttributionService* AttributionService::Instance() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    if (auto* existing = app->Get<AttributionService>()) return existing;
    return &app->Emplace<AttributionService>();
}
