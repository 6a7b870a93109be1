/*
 * Keeps one attribution service per running application and forwards the user id and the start to
 * a platform layer that exists only if an application was running at construction.
 */
#include "analytics/AttributionService.h"

#include "analytics/FBAppEvent.h"
#include "engine/App.h"
#include "platform/AttributionDesktop.h"

AttributionService::AttributionService() {
    if (engine::App* app = engine::App::CurrentOrNull())
        sdk = std::make_unique<platform::AttributionDesktop>(app->DataDir(), &app->GetPrefs());
}

AttributionService::~AttributionService() = default;

void AttributionService::SetCustomUserId(std::string id) {
    customUserId = std::move(id);
    // The field keeps the plain id, so CustomUserId() returns it unhashed; only the hash goes to
    // the layer.
    if (sdk) sdk->SetCustomUserId(platform::Attribution::HashedUserId(customUserId));
}

void AttributionService::Init() {
    initialized = true;
    // The install and first-open records go to the app-events log, so it is started first.
    FBAppEvent::InitSdk();
    if (sdk) sdk->Init();
}

AttributionService* AttributionService::Instance() {
    engine::App* app = engine::App::CurrentOrNull();
    if (!app) return nullptr;
    if (auto* existing = app->Get<AttributionService>()) return existing;
    return &app->Emplace<AttributionService>();
}
