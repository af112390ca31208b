// Whether the device believes it can reach the network; services gate their retries on it.
#pragma once

namespace rc {

struct Reachability {
    // Set by the front end (and by tests for an offline device). The settings key
    // "services.offline" forces it off for a whole run.
    static inline bool reachable = true;
    static bool IsReachable();
};

}  // namespace rc
