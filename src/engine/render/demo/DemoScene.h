// A test scene built in code: lit and fogged ground, boxes, effects and a GUI, for looking at the renderer.
#pragma once

namespace rc {

class Runtime;

// Fills the runtime's active scene and sets RenderSettings (sun, fog, sky).
void BuildDemoScene(Runtime& runtime);

}  // namespace rc
