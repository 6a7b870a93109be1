/*
 * Scene roots announce themselves to the scene manager when attached, which is how a change learns
 * of the scene it loaded.
 */
#include "shell/SceneClass.h"

#include "engine/Color.h"
#include "shell/TargetFrameRate.h"
#include "shell/SceneControlManager.h"

engine::Routine SceneClass::OnSceneShow() {
    co_await engine::NextFrame();
}

void SceneClass::OnAttached() {
    SceneControlManager::Instance().CurrentScene = this;
}

void SceneFirstLoadTemplate::OnAttached() {
    auto& scenes = SceneControlManager::Instance();
    scenes.CurrentScene = this;
    // Set before Start, because LoadScene remembers this type as the old one and ChangeScene
    // erases the entry under it.
    scenes.CurrentSceneType = SceneType::FirstLoadTemplate;
    scenes.dicAllSceneClass[SceneType::FirstLoadTemplate] = this;
}

void SceneFirstLoadTemplate::Start() {
    TargetFrameRate::Set(TargetFrameRate::DEFAULT);
    SceneControlManager::Instance().LoadScene(SceneType::FirstLoad, SceneChangeEffect::None,
                                              engine::Color(0, 0, 0, 0));
}
