#pragma once

#include <functional>
#include <map>

#include "engine/Color.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "shell/MonoSingleton.h"
#include "shell/SceneClass.h"
#include "shell/SceneType.h"

class UISceneLoading;

// Switches scenes, optionally behind a full-screen fade, and tells each scene's root when it is
// shown and hidden. Scenes are built by loaders registered per type; a scene is "loaded
// additively" by running its loader, whose root SceneClass makes itself current.
class SceneControlManager : public MonoSingleton<SceneControlManager> {
public:
    using SceneLoader = std::function<void()>;

    engine::Weak<SceneClass> CurrentScene;
    SceneType CurrentSceneType = SceneType::None;
    std::map<SceneType, engine::Weak<SceneClass>> dicAllSceneClass;
    bool IsLoadingScene = false;
    // Whether input was on before the change switched it off.
    bool MainEventSystem = false;
    engine::Weak<SceneClass> OldScene;
    SceneType OldSceneType = SceneType::None;
    engine::Weak<UISceneLoading> sceneChangeLoading;
    std::map<SceneType, SceneLoader> sceneLoaders;

    void LoadScene(SceneType newSceneType, SceneChangeEffect sceneChangeEffect, engine::Color fadeColor);
    void RemoveCurrentScene();

private:
    engine::Routine ChangeScene(SceneType newSceneType, SceneChangeEffect effect, engine::Color color);
};
