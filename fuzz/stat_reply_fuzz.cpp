// The statistics server's answer is untrusted text: parsing must never fail, and what it keeps
// must be what the text says.
#include <climits>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/menus/StatReply.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    __builtin_printf("stat_reply: %s\n", what);
    std::abort();
}

// A second, deliberately plain reading of one line to compare against: optional white space,
// an optional minus, decimal digits that fit an int, optional white space.
std::optional<int> Reference(std::string_view line) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t i = 0, j = line.size();
    while (i < j && space(line[i])) ++i;
    while (j > i && space(line[j - 1])) --j;
    const bool negative = i < j && line[i] == '-';
    if (negative) ++i;
    if (i == j) return std::nullopt;
    long long value = 0;
    for (; i < j; ++i) {
        if (line[i] < '0' || line[i] > '9') return std::nullopt;
        value = value * 10 + (line[i] - '0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const rc::StatReply reply = rc::StatReply::Parse(body);
    if (reply.frequency && !reply.provider) Fail("frequency without a provider");
    if (reply.frequency && (*reply.frequency < 1 || *reply.frequency > 4)) Fail("frequency outside 1..4");
    const std::size_t lf = body.find('\n');
    const std::optional<int> provider = body.empty() ? std::nullopt : Reference(body.substr(0, lf));
    if (reply.provider != provider) Fail("provider differs from the plain reading of line 1");
    std::optional<int> frequency;
    if (provider && lf != std::string_view::npos) {
        const std::string_view rest = body.substr(lf + 1);
        frequency = Reference(rest.substr(0, rest.find('\n')));
        if (frequency && (*frequency < 1 || *frequency > 4)) frequency.reset();
    }
    if (reply.frequency != frequency) Fail("frequency differs from the plain reading of line 2");
    // The address builder sees hosts from the settings file; any bytes must give a well-formed tail.
    for (bool first : {true, false}) {
        const std::string url = rc::StatUrl(body, first);
        if (body.empty() != url.empty()) Fail("address empty for a host, or not for an empty host");
        if (!url.empty() && url.find("://") == std::string::npos) Fail("address without a scheme");
    }
    return 0;
}
