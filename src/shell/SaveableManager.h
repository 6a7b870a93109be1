#pragma once

#include <nlohmann/json.hpp>

#include "shell/ISaveable.h"
#include "shell/SaveManager.h"
#include "shell/SingletonComponent.h"

// Base of a single-instance service with its own save file. When it is registered it hands
// itself to the save service and loads its file: LoadSaveData(true, root) with the stored state,
// or LoadSaveData(false, {}) to start from defaults. When it is destroyed it is saved once more.
// Subclasses that override OnInitialize or OnDestroy call the base version.
template <class T>
class SaveableManager : public SingletonComponent<T>, public ISaveable {
public:
    [[nodiscard]] bool ShouldSave() const override { return true; }

    void InitSave() {
        nlohmann::ordered_json empty;
        if (SaveManager* saves = SaveManager::Instance()) {
            saves->Register(this);
            if (auto json = saves->LoadSave(this)) {
                LoadSaveData(true, *json);
                return;
            }
        }
        LoadSaveData(false, empty);
    }

    // Only the registry is asked here: the scene may be half torn down.
    void OnDestroy() override {
        if (SaveManager* saves = ServiceRegistry::Get<SaveManager>()) saves->Unregister(this);
    }
    ~SaveableManager() override {
        if (SaveManager* saves = ServiceRegistry::Get<SaveManager>()) saves->Forget(this);
    }

protected:
    virtual void LoadSaveData(bool exists, const nlohmann::ordered_json& saveData) = 0;
    void OnInitialize() override { InitSave(); }
};
