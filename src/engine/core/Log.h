// The engine's one logger: levelled lines to stderr, or to a sink that tests install.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rc {

enum class LogLevel { Error = 0, Warning = 1, Info = 2, Debug = 3 };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void SetLevel(LogLevel level);
    static LogLevel Level();
    static bool Enabled(LogLevel level) { return static_cast<int>(level) <= static_cast<int>(Level()); }
    // Parses "error", "warning", "info" or "debug"; false for anything else.
    static bool ParseLevel(std::string_view name, LogLevel& out);

    static void Write(LogLevel level, std::string_view message);
    static void Error(std::string_view m) { Write(LogLevel::Error, m); }
    static void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
    static void Info(std::string_view m) { Write(LogLevel::Info, m); }
    static void Debug(std::string_view m) { Write(LogLevel::Debug, m); }

    // Replaces the stderr output; an empty sink restores it.
    static void SetSink(Sink sink);
};

}  // namespace rc
