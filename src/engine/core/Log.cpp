/*
 * Filters messages by one process-wide level and hands those that pass either to the installed
 * sink or, without one, to stderr.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace rc {
namespace {
LogLevel gLevel = LogLevel::Warning;
Log::Sink& sink() {
    // A function-local static is built on first use, so the sink is ready even for calls made
    // during static initialisation.
    static Log::Sink s;
    return s;
}
const char* prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Error: return "error";
        case LogLevel::Warning: return "warning";
        case LogLevel::Info: return "info";
        case LogLevel::Debug: return "debug";
    }
    return "?";
}
}  // namespace

void Log::SetLevel(LogLevel level) { gLevel = level; }
LogLevel Log::Level() { return gLevel; }

// Matching is case-sensitive, and out keeps its value when the name is unknown.
bool Log::ParseLevel(std::string_view name, LogLevel& out) {
    if (name == "error") out = LogLevel::Error;
    else if (name == "warning") out = LogLevel::Warning;
    else if (name == "info") out = LogLevel::Info;
    else if (name == "debug") out = LogLevel::Debug;
    else return false;
    return true;
}

void Log::Write(LogLevel level, std::string_view message) {
    if (!Enabled(level)) return;
    if (sink()) {
        sink()(level, message);
        return;
    }
    // A string_view need not end in a null, so its length is passed as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", prefix(level), static_cast<int>(message.size()), message.data());
}

void Log::SetSink(Sink s) { sink() = std::move(s); }

}  // namespace rc
