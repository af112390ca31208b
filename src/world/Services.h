// Templates of the service objects that live across scenes: click sound, cross-promotion, analytics, adverts.
#pragma once

namespace rc::world {
void RegisterServices();
}
