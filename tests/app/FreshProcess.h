// Every in-process run of the game starts from the state a new process would have.
#pragma once

#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/core/Config.h"

namespace rc::test {

inline void FreshProcess() {
    Config::Reset();
    Application::Reset();
    Screen::Reset();
    AudioListener::pause = false;
    Time::Reset();
    Input::Reset();
    SceneManager::Reset();
    SceneManager::ClearRegistry();
    Resources::Clear();
    Settings::Reset();
}

}  // namespace rc::test
