// The GUI skin "MainGui": the named text styles of the HUD, dialogs and menus.
#pragma once

namespace rc::world {
void RegisterSkin();
}
