/*
 * Reads the statistics answer into two optional numbers and builds the address that asks for it.
 * Text that cannot be read leaves its number empty instead of raising an error.
 */
#include "game/menus/StatReply.h"

#include <charconv>

namespace rc {

namespace {

std::optional<int> ParseLine(std::string_view line) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!line.empty() && space(line.front())) line.remove_prefix(1);
    while (!line.empty() && space(line.back())) line.remove_suffix(1);
    if (line.empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    // Trailing characters or an overflow reject the whole line, so "12x" gives nothing rather than
    // 12.
    if (ec != std::errc() || end != line.data() + line.size()) return std::nullopt;
    return value;
}

}  // namespace

StatReply StatReply::Parse(std::string_view body) {
    StatReply reply;
    if (body.empty()) return reply;
    const size_t lf = body.find('\n');
    // Without a line feed lf is npos, and substr then takes the whole body as the first line.
    reply.provider = ParseLine(body.substr(0, lf));
    if (!reply.provider || lf == std::string_view::npos) return reply;
    std::string_view rest = body.substr(lf + 1);
    const std::optional<int> hz = ParseLine(rest.substr(0, rest.find('\n')));
    // A frequency outside the range is dropped alone; the provider already read stays in the
    // reply.
    if (hz && *hz >= 1 && *hz <= 4) reply.frequency = hz;
    return reply;
}

std::string StatUrl(std::string_view host, bool firstLaunch) {
    if (host.empty()) return {};
    std::string url(host);
    while (!url.empty() && url.back() == '/') url.pop_back();
    if (url.find("://") == std::string::npos) url = "http://" + url;
    url += "/heli/version.php?do=";
    url += firstLaunch ? "new" : "visit";
    url += "&type=ridgecrawl";
    return url;
}

}  // namespace rc
