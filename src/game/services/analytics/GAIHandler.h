// Places for other platforms' analytics clients; this build has only the one it ships with.
#pragma once

namespace rc {

class GAIHandler {};
class GoogleAnalyticsMPV3 {};
class GoogleAnalyticsiOSV3 {};

}  // namespace rc
