/*
 * Moves from one scene to another as a routine spread over several frames. LoadScene turns input
 * off, remembers the scene being left and starts ChangeScene, which covers the screen, hides the
 * old scene, reuses or loads the new one, shows it, uncovers the screen and turns input back on.
 * Scenes are held by weak handles in a table by type, so each is checked for being alive before
 * use.
 */
#include "shell/SceneControlManager.h"

#include "engine/Node.h"
#include "engine/World.h"
#include "shell/PopupManager.h"
#include "shell/SoundManager.h"
#include "shell/UISceneLoading.h"

void SceneControlManager::LoadScene(SceneType newSceneType, SceneChangeEffect sceneChangeEffect,
                                    engine::Color fadeColor) {
    // Asking for the current scene returns before input is touched, since no routine would follow
    // to turn it on again.
    if (newSceneType == CurrentSceneType) return;
    if (engine::World* world = GetWorld(); world && world->InputEnabled()) {
        MainEventSystem = true;
        world->SetInputEnabled(false);
    }
    // Remembered now, because the new scene's root overwrites CurrentScene as soon as it is
    // attached.
    OldScene = CurrentScene;
    OldSceneType = CurrentSceneType;
    StartRoutine(ChangeScene(newSceneType, sceneChangeEffect, fadeColor));
}

engine::Routine SceneControlManager::ChangeScene(SceneType newSceneType, SceneChangeEffect effect,
                                                 engine::Color color) {
    IsLoadingScene = true;
    UISceneLoading* fade = sceneChangeLoading.Get();
    if (CurrentSceneType != SceneType::FirstLoad) {
        Plover::PopupManager::Instance().CloseAllPopup(false);
        // Fully clear black stands for "no colour given" and becomes opaque black.
        if (color == engine::Color(0, 0, 0, 0)) color.a = 1;
        if (effect != SceneChangeEffect::None && fade) {
            fade->FadeIn(newSceneType, effect, {}, color);
            // Held weakly across the frames of the wait: if the fader is destroyed meanwhile, the
            // wait ends instead of hanging.
            engine::Weak<UISceneLoading> weakFade(fade);
            // The wait is named first: a lambda temporary inside co_await is destroyed twice by
            // this compiler.
            engine::RoutineWait fadedIn = engine::Until([weakFade] {
                return !weakFade.Get() || weakFade->CurFadeState != UISceneLoading::FadeState::FadeIn;
            });
            co_await fadedIn;
        }
        co_await engine::NextFrame();
        if (SceneClass* old = OldScene.Get()) old->OnSceneHideStart();
    }
    if (SceneClass* old = OldScene.Get()) {
        old->OnSceneHideEnd();
        if (old->DontDestroyAtSceneChange) {
            old->GetNode().SetActive(false);
        } else {
            // A destroyed scene leaves the table, so the next visit runs its loader; a kept one
            // stays listed and is only reactivated.
            dicAllSceneClass.erase(OldSceneType);
            if (CurrentScene.Get() == old) CurrentScene.Reset();
            old->GetNode().Destroy();
            OldScene.Reset();
        }
    }
    if (effect != SceneChangeEffect::None) co_await engine::NextFrame();
    auto known = dicAllSceneClass.find(newSceneType);
    if (known != dicAllSceneClass.end() && known->second.Get()) {
        CurrentScene = known->second;
        CurrentSceneType = newSceneType;
        known->second->GetNode().SetActive(true);
    } else {
        if (newSceneType == SceneType::Lobby)
            if (SoundManager* sound = SoundManager::Instance()) sound->StopAllSoundEffects();
        if (auto loader = sceneLoaders.find(newSceneType); loader != sceneLoaders.end() && loader->second)
            loader->second();
        // The loader hands nothing back: the new root sets CurrentScene when attached, and that is
        // read after these frames.
        co_await engine::NextFrame();
    }
    co_await engine::NextFrame();
    if (SceneClass* scene = CurrentScene.Get()) {
        // Files a freshly loaded root under its type, replacing a missing or dead entry; a reused
        // scene is already there.
        if (!dicAllSceneClass.count(newSceneType) || !dicAllSceneClass[newSceneType].Get())
            dicAllSceneClass[newSceneType] = scene;
        CurrentSceneType = newSceneType;
        co_await scene->OnSceneShow();
    }
    // Fetched again, because frames have passed and the earlier pointer may be stale.
    if (effect != SceneChangeEffect::None && (fade = sceneChangeLoading.Get())) {
        fade->FadeOut({});
        engine::Weak<UISceneLoading> weakFade(fade);
        engine::RoutineWait fadedOut = engine::Until([weakFade] {
            return !weakFade.Get() || weakFade->CurFadeState != UISceneLoading::FadeState::FadeOut;
        });
        co_await fadedOut;
    }
    if (MainEventSystem)
        if (engine::World* world = GetWorld()) world->SetInputEnabled(true);
    IsLoadingScene = false;
}

void SceneControlManager::RemoveCurrentScene() {
    if (SceneClass* scene = CurrentScene.Get()) {
        scene->OnSceneHideStart();
        scene->OnSceneHideEnd();
        if (scene->DontDestroyAtSceneChange) {
            scene->GetNode().SetActive(false);
        } else {
            dicAllSceneClass.erase(CurrentSceneType);
            scene->GetNode().Destroy();
        }
    }
    // Falls back to the scene remembered by the last LoadScene; if that change destroyed it,
    // OldScene is empty and so CurrentScene becomes empty.
    CurrentScene = OldScene;
    CurrentSceneType = OldSceneType;
}
