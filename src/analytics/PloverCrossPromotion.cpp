#include "analytics/PloverCrossPromotion.h"

#include "engine/App.h"

PloverCrossPromotion* PloverCrossPromotion::Instance() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    if (auto* existing = app->Get<PloverCrossPromotion>()) return existing;
    return &app->Emplace<PloverCrossPromotion>();
}

void PloverCrossPromotion::LoadData() {
    ++loads;
    enabled = false;
    completed = true;
}
