// A named tracker parameter: the analytics client's parameter code, which is also its text form.
#pragma once

#include <string>

#include "packages/analytics/AnalyticsTracker.h"

namespace rc {

struct Field {
    std::string parameter;
    explicit Field(std::string p) : parameter(std::move(p)) {}
    const std::string& ToString() const { return parameter; }

    static Field USER_ID() { return Field(analytics::Fields::USER_ID); }
};

}  // namespace rc
