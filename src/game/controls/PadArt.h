// Pictures of the on-screen controls, drawn in code so that the game needs no image files for them.
#pragma once

#include "engine/core/Texture2D.h"

namespace rc {

// Each call makes a fresh picture; ManageGUI makes them once and shares them. White on clear,
// so that the overlays' tint decides the colour and the see-through. A picture's size is set at
// once, its pixels are painted when first used (drawn, read or written), so a run that never
// shows them (headless) never paints them.
struct PadArt {
    // Tall pad: an up arrow above the reverse line, a down arrow below it.
    static TexturePtr Throttle();
    // Wide pad: a left and a right arrow.
    static TexturePtr Steer();
    // A wheel rim with three spokes and a mark at the top, so that its turn shows.
    static TexturePtr Wheel();
    // The brake pedal, released (outline) or pressed (filled).
    static TexturePtr Brake(bool pressed);
    // The HUD's objective arrow, pointing up (the HUD turns it towards the target): a white
    // arrow with a dark rim, so that it reads over sky and road alike.
    static TexturePtr ObjectiveArrow();
    // The HUD gauge's frame, drawn over its fill: a rounded rim in `rim` with a clear inside, so
    // that the fill under it shows.
    static TexturePtr GaugeFrame(const Color& rim, const char* name);
    // The marker that slides along a gauge: an upright bar in `fill` with a dark rim.
    static TexturePtr GaugeMarker(const Color& fill, const char* name);
    // One colour all over (a gauge's fill).
    static TexturePtr Solid(const Color& c, const char* name);
    // A five-pointed star in `fill` with a darker rim, for the dialogs' star results.
    static TexturePtr Star(const Color& fill, const char* name);
};

}  // namespace rc
