// Local notifications: scheduled by id, kept in the data directory, delivered at a later start once due.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace rc {

// How strictly the platform keeps the time: inexact lets it batch deliveries to save power.
enum class NotificationExecuteMode { Inexact, Exact, ExactAndAllowWhileIdle };

struct ScheduledNotification {
    int id = 0;
    std::string name;  // set by the plain notifier only
    std::string title;
    std::string message;
    Color colour = Color::white();
    bool sound = true;
    bool vibrate = true;
    bool lights = true;
    std::string bigIcon;
    NotificationExecuteMode mode = NotificationExecuteMode::Inexact;
    double dueAt = 0;  // seconds since the Unix epoch
};

class LocalNotification {
public:
    // Seconds since the Unix epoch; replaceable for tests.
    using Clock = std::function<double()>;
    using Deliverer = std::function<void(const ScheduledNotification&)>;

    // Uses this file for the schedule and loads what it holds. Without a call, the first use
    // opens "notifications.json" in the data directory (memory only when that is not set).
    static void Open(const std::filesystem::path& file);

    static void SendNotification(int id, double delaySeconds, const std::string& title, const std::string& message,
                                 const Color& colour, bool sound = true, bool vibrate = true, bool lights = true,
                                 const std::string& bigIcon = "",
                                 NotificationExecuteMode mode = NotificationExecuteMode::Inexact);
    static void CancelNotification(int id);

    // Delivers, in due order, every notification whose time has come and forgets it.
    // Returns how many were delivered.
    static int DeliverDue();

    // What is still to come, in due order.
    static std::vector<ScheduledNotification> Pending();

    static void SetClock(Clock clock);
    static void SetDeliverer(Deliverer deliverer);
    static double Now();
    // Forgets the schedule in memory (not on disk), the file, the clock and the deliverer.
    static void Reset();
};

// The platform's plain notifier: one message by name after a delay, no id, colour or options.
class NativeNotifier {
public:
    static void SendNotification(const std::string& name, const std::string& title, const std::string& label,
                                 double delaySeconds);
};

}  // namespace rc
