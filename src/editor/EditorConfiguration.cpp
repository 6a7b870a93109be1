/*
 * Reads the configuration resource once per application and overlays the "editor" setting on it.
 * Instance fills a cache owned by the running app, Reload empties it, and the pack-lock switch
 * goes through Instance on each call.
 */
#include "editor/EditorConfiguration.h"

#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/Resources.h"
#include "progression/PackLocks.h"
#include "tables/BoundedJson.h"
#include "tables/Settings.h"

namespace {
struct Cache {
    // Separate from value, so finding no configuration is remembered too and not looked up again.
    bool loaded = false;
    std::optional<EditorConfiguration> value;
};
// Kept by the running application, so each application reads its own resources once.
Cache& Kept() {
    return engine::App::Current().GetOrEmplace<Cache>();
}
}  // namespace

std::optional<EditorConfiguration> EditorConfiguration::Parse(std::string_view text) {
    auto j = tables::ParseBoundedJson<nlohmann::json>(text);
    if (!j.is_object()) return std::nullopt;
    EditorConfiguration c;
    // A missing or non-boolean entry keeps its default: {"IsEditMode": 1} leaves it false.
    if (auto it = j.find("IsEditMode"); it != j.end() && it->is_boolean()) c.IsEditMode = it->get<bool>();
    if (auto it = j.find("OpenAll"); it != j.end() && it->is_boolean()) c.OpenAll = it->get<bool>();
    return c;
}

const std::optional<EditorConfiguration>& EditorConfiguration::Instance() {
    Cache& cache = Kept();
    if (cache.loaded) return cache.value;
    cache.loaded = true;
    if (auto text = engine::App::Current().GetResources().LoadText("EditorConfiguration"))
        cache.value = Parse(*text);
    if (tables::Settings::Instance().GetBool("editor")) {
        // With no usable resource, the setting alone still yields a configuration, with OpenAll
        // false.
        if (!cache.value) cache.value = EditorConfiguration{};
        cache.value->IsEditMode = true;
    }
    return cache.value;
}

void EditorConfiguration::Reload() {
    Kept() = Cache{};
}

void EditorConfiguration::InstallPackLockSwitch() {
    PackLocks::OpenAll() = [] {
        const auto& configuration = Instance();
        return configuration && configuration->OpenAll;
    };
}
