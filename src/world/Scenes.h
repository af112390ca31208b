// The scenes "Menu", "Garage" and "FreeFlight".
#pragma once

namespace rc::world {
void RegisterScenes();
}
