/*
 * Combines the runtime flag with the offline setting, which defaults to false.
 */
#include "packages/ads/Reachability.h"

#include "engine/core/Settings.h"

namespace rc {

bool Reachability::IsReachable() { return reachable && !Settings::GetBool("services.offline", false); }

}  // namespace rc
