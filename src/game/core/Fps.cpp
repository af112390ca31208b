#include "game/core/Fps.h"

#include <cmath>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "game/core/Config.h"

namespace rc {

void Fps::Start() {
    countLowFps = 0;
    lastTime = Time::time;
    nbFPS = 0;
}

void Fps::Update() {
    const float now = Time::time;
    if (now - lastTime < 1.0f) {
        ++currentFPS;
        return;
    }
    // The window is complete; the frame that completes it belongs to the next one's start. The
    // count of windows is kept across windows that do not count, so a switch needs four counting
    // seconds since the last switch, not four in a row.
    if (Config::LOW_FPS) {
        if (currentFPS >= Config::constLowFps1 && !Config::forceLOWFPS && ++countLowFps >= 4) {
            countLowFps = 0;
            Config::LOW_FPS = false;
        }
    } else if (currentFPS < Config::constLowFps1 && ++countLowFps >= 4) {
        countLowFps = 0;
        if (currentFPS <= Config::constLowFps2) Config::VERY_LOW_FPS = true;
        Config::LOW_FPS = true;
    }
    lastTime = now;
    nbFPS = currentFPS;
    currentFPS = 0;
}

void Fps::OnGUI() {
    if (Config::guiskin) GUI::skin = Config::guiskin;
    GUIStyle style = GUI::CurrentSkin().GetStyle("Label");
    style.fontSize = static_cast<int>(std::lround(Config::WidthRatio * 10));
    const float w = Config::WidthRatio * 160, h = Config::HeightRatio * 25;
    const Rect rect{static_cast<float>(Screen::width) - w, static_cast<float>(Screen::height) - h, w, h};
    // Rebuilt only when it changes, in the same buffer: the label is drawn every frame.
    if (label_.empty() || labelLowFps_ != Config::LOW_FPS || labelFps_ != nbFPS) {
        labelLowFps_ = Config::LOW_FPS;
        labelFps_ = nbFPS;
        label_.assign("LowFps : ").append(Config::LOW_FPS ? "True" : "False").append(" - ").append(std::to_string(nbFPS));
    }
    GUI::Label(rect, label_, style);
}

}  // namespace rc
