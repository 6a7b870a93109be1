#pragma once

#include "engine/Behaviour.h"
#include "engine/Routine.h"

// The root component of a scene. When created it becomes the scene manager's current scene.
class SceneClass : public engine::Behaviour {
public:
    // When the scene is left: deactivate it instead of destroying it.
    bool DontDestroyAtSceneChange = false;

    // Runs when the scene has been loaded and made current; the base waits one frame.
    virtual engine::Routine OnSceneShow();
    virtual void OnSceneHideStart() {}
    virtual void OnSceneHideEnd() {}

protected:
    void OnAttached() override;
};

// The start scene's root: sets the frame rate and loads "FirstLoad" without a fade.
class SceneFirstLoadTemplate : public SceneClass {
public:
    void Start() override;

protected:
    void OnAttached() override;
};

// The root of "FirstLoad", the scene that holds every service and screen for the rest of the run.
class SceneFirstLoad : public SceneClass {};

// The root of the lobby scene (the game never asks for it; kept for scene changes that do).
class SceneLobby : public SceneClass {};
