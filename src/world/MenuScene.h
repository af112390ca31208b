// The main menu scene's content: its pages with their buttons and labels, backgrounds, the showcase car.
#pragma once

namespace rc::world {

void BuildMenuScene();

}  // namespace rc::world
