// Connects the mission flow's and the menus' service calls to the running service objects.
#pragma once

namespace rc {

// Installs, once, the calls through which the mission flow and the menus reach the ad manager,
// the cross-promotion manager and analytics. Each call looks the service up when it is made, so a
// service object that is missing (or not yet created) is skipped, as the game expects.
void InstallServiceLinks();

}  // namespace rc
