// Plain speed read-outs: a centred one for scenes that carry it, and a debug one.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/gui/GUIStyle.h"

namespace rc {

class Rigidbody;

class ToolSpeed : public Component {
public:
    // The bottom margin the on-screen controls keep (their pad margin).
    float pad_32 = 32;
    bool initFont = false;
    Rect rectLabel;
    int tailleTexte = 0;

    void Start() override;
    void OnGUI() override;

private:
    GUIStyle style_;
    std::string text_;
};

class Speed : public Component {
public:
    float speed = 0;
    Ref<Rigidbody> body;

    void Update() override;
    void OnGUI() override;

private:
    std::string text_;
};

// The car model record (CarInfo) is the garage's: game/menus/CarInfo.h.

// Starts a mission scene directly: mission 1 becomes the current one.
class DebugCar : public Component {
public:
    void Awake() override;
};

}  // namespace rc
