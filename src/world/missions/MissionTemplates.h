// The twenty story-mission templates "mission/M1-prefab" .. "mission/M20-prefab", placed in the open world.
#pragma once

namespace rc::world {

// Registers every story mission's content with Resources; each builds a root whose child
// "Mission" carries the mission's controller, with the gates, cars and markers around it.
void RegisterMissionTemplates();

}  // namespace rc::world
