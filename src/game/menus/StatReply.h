// The statistics endpoint's plain-text answer and the address of the ping.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rc {

struct StatReply {
    std::optional<int> provider;   // advert provider number
    std::optional<int> frequency;  // interstitial frequency, only when 1..4

    // Lines split at line feeds; line 1 the provider, line 2 (optional) the frequency. Each line is
    // a decimal integer with white space around it allowed; the first line that is not one ends
    // the reading and keeps what came before.
    static StatReply Parse(std::string_view body);
};

// "<host>/heli/version.php?do=new&type=ridgecrawl" (firstLaunch) or "...do=visit...". A host
// without a scheme is reached over http. Empty when the host is empty.
std::string StatUrl(std::string_view host, bool firstLaunch);

}  // namespace rc
