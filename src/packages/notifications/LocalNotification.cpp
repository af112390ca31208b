/*
 * Keeps timed messages in one process-wide state mirrored to a JSON file, and hands out those
 * whose time has come. Both senders build an entry and pass it to Add, which replaces an entry of
 * the same id, sorts by due time and rewrites the file. Nothing runs in the background: DeliverDue
 * must be called for a message to appear. It takes the due entries out, stores the rest, then
 * gives each to the deliverer or to the desktop's notify-send. The state has no lock, so calls
 * must not overlap between threads.
 */
#include "packages/notifications/LocalNotification.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

// Handed to the spawned notifier so that it inherits this process's environment, the session bus
// address included.
extern char** environ;

namespace rc {

namespace {

struct State {
    std::filesystem::path file;
    // Stays set even when no path was available, so the default file is looked for once and not
    // again until Reset.
    bool opened = false;
    std::vector<ScheduledNotification> items;
    LocalNotification::Clock clock;
    LocalNotification::Deliverer deliverer;
    std::vector<pid_t> children;  // desktop notifier processes not yet reaped
    int nextNativeId = -1;
};

// Built on first use, so a call made while other globals are still being initialised finds it
// ready.
State& S() {
    static State s;
    return s;
}

double SystemNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

int ModeNumber(NotificationExecuteMode m) { return static_cast<int>(m); }

// The keys must match those FromJson reads; a key renamed on one side only loses that value at the
// next load.
nlohmann::json ToJson(const ScheduledNotification& n) {
    return {{"id", n.id},
            {"name", n.name},
            {"title", n.title},
            {"message", n.message},
            {"colour", {n.colour.r, n.colour.g, n.colour.b, n.colour.a}},
            {"sound", n.sound},
            {"vibrate", n.vibrate},
            {"lights", n.lights},
            {"bigIcon", n.bigIcon},
            {"mode", ModeNumber(n.mode)},
            {"dueAt", n.dueAt}};
}

// Returns false without touching `n` when the integer id or numeric due time is absent, as the
// entry could then be neither addressed nor timed. Other absent keys take the defaults given here.
bool FromJson(const nlohmann::json& j, ScheduledNotification& n) {
    if (!j.is_object() || !j.contains("id") || !j["id"].is_number_integer() || !j.contains("dueAt") ||
        !j["dueAt"].is_number())
        return false;
    n.id = j["id"].get<int>();
    n.dueAt = j["dueAt"].get<double>();
    n.name = j.value("name", std::string());
    n.title = j.value("title", std::string());
    n.message = j.value("message", std::string());
    if (auto c = j.find("colour"); c != j.end() && c->is_array() && c->size() == 4 && (*c)[0].is_number())
        n.colour = {(*c)[0].get<float>(), (*c)[1].get<float>(), (*c)[2].get<float>(), (*c)[3].get<float>()};
    n.sound = j.value("sound", true);
    n.vibrate = j.value("vibrate", true);
    n.lights = j.value("lights", true);
    n.bigIcon = j.value("bigIcon", std::string());
    // Keeps the cast within the declared modes: a stored 7 becomes 2 and a -1 becomes 0.
    n.mode = static_cast<NotificationExecuteMode>(std::clamp(j.value("mode", 0), 0, 2));
    return true;
}

// Replaces what memory holds, so a missing file gives an empty schedule. One unusable entry is
// skipped without losing its neighbours.
void Load() {
    State& s = S();
    s.items.clear();
    std::error_code ec;
    if (s.file.empty() || !std::filesystem::exists(s.file, ec)) return;
    std::ifstream in(s.file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The final false turns off parse exceptions; bad text comes back as a discarded value, tested
    // next.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) {
        // A damaged schedule only costs reminders; start a fresh one rather than fail.
        Log::Warning(s.file.string() + ": not a notification schedule; starting an empty one");
        return;
    }
    for (const auto& j : doc) {
        ScheduledNotification n;
        if (FromJson(j, n)) s.items.push_back(std::move(n));
    }
}

void EnsureOpen() {
    State& s = S();
    if (s.opened) return;
    // Raised before loading, so later calls return at once and do not overwrite newer entries with
    // the file's.
    s.opened = true;
    if (s.file.empty() && !Application::persistentDataPath.empty())
        s.file = Application::persistentDataPath / "notifications.json";
    Load();
}

// Rewrites the whole schedule at each change. Failures are only logged and the entries stay in
// memory, to be tried again with the next change.
void Store() {
    State& s = S();
    if (s.file.empty()) return;
    nlohmann::json doc = nlohmann::json::array();
    for (const auto& n : s.items) doc.push_back(ToJson(n));
    std::error_code ec;
    if (s.file.has_parent_path()) std::filesystem::create_directories(s.file.parent_path(), ec);
    // Written beside and renamed over, so a crash mid-write leaves the old schedule whole.
    const std::filesystem::path tmp = s.file.string() + ".tmp";
    {
        // The enclosing braces close the stream before the rename, so its buffer is flushed into
        // the temporary file first.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << doc.dump();
        if (!out) {
            Log::Warning(tmp.string() + ": cannot write the notification schedule");
            return;
        }
    }
    std::filesystem::rename(tmp, s.file, ec);
    if (ec) Log::Warning(s.file.string() + ": cannot replace the notification schedule: " + ec.message());
}

// Needs both a session bus to talk to and an executable notify-send in one of the PATH
// directories.
bool HaveDesktopNotifier() {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((dir + "/notify-send").c_str(), X_OK) == 0) return true;
    return false;
}

void ReapChildren() {
    auto& kids = S().children;
    kids.erase(std::remove_if(kids.begin(), kids.end(),
                              [](pid_t pid) {
                                  int status = 0;
                                  // With WNOHANG, 0 means the child is still running and its pid
                                  // is kept. A pid (finished) or -1 (nothing to wait for) removes
                                  // it; the exit status is not used.
                                  return ::waitpid(pid, &status, WNOHANG) != 0;
                              }),
               kids.end());
}

// Never waits on the notifier: it is reaped on a later delivery pass.
void DeliverToDesktop(const ScheduledNotification& n) {
    Log::Info("notification " + std::to_string(n.id) + ": " + n.title + " - " + n.message);
    // Looked up once, at the first desktop delivery; later changes to the environment are not
    // noticed.
    static const bool desktop = HaveDesktopNotifier();
    if (!desktop) return;
    // argv wants writable characters, hence local copies, which must outlive the spawn call. No
    // shell takes part, so spaces and quotes arrive as written.
    std::string title = n.title, message = n.message, app = "--app-name=" + Application::productName;
    std::string flag = "notify-send";
    char* argv[] = {flag.data(), app.data(), title.data(), message.data(), nullptr};
    pid_t pid = 0;
    // Returns 0 on success, otherwise an error number. Only a started child has a pid to reap;
    // after a failed start the log line above is all that remains.
    if (::posix_spawnp(&pid, "notify-send", nullptr, nullptr, argv, environ) == 0) S().children.push_back(pid);
}

void SortByDue() {
    auto& items = S().items;
    // Stable, so entries due at the same moment keep their existing relative order.
    std::stable_sort(items.begin(), items.end(),
                     [](const ScheduledNotification& a, const ScheduledNotification& b) { return a.dueAt < b.dueAt; });
}

void Add(ScheduledNotification n) {
    EnsureOpen();
    auto& items = S().items;
    // Sending an id again reschedules it: id 7 due at 100, sent again for 50, leaves one entry due
    // at 50.
    items.erase(std::remove_if(items.begin(), items.end(), [&](const auto& o) { return o.id == n.id; }), items.end());
    items.push_back(std::move(n));
    SortByDue();
    Store();
}

}  // namespace

// Entries that were only in memory are dropped, not merged into the new file. Setting `opened`
// here keeps EnsureOpen from loading a second time.
void LocalNotification::Open(const std::filesystem::path& file) {
    S().file = file;
    S().opened = true;
    Load();
    SortByDue();
}

void LocalNotification::SendNotification(int id, double delaySeconds, const std::string& title,
                                         const std::string& message, const Color& colour, bool sound, bool vibrate,
                                         bool lights, const std::string& bigIcon, NotificationExecuteMode mode) {
    ScheduledNotification n;
    n.id = id;
    n.title = title;
    n.message = message;
    n.colour = colour;
    n.sound = sound;
    n.vibrate = vibrate;
    n.lights = lights;
    n.bigIcon = bigIcon;
    n.mode = mode;
    // Stored as an absolute time, so the wait goes on while the program is closed. At 1000, a
    // delay of 60 gives 1060, and -5 gives 1000, due at the next delivery pass.
    n.dueAt = Now() + std::max(0.0, delaySeconds);
    Add(std::move(n));
}

void LocalNotification::CancelNotification(int id) {
    EnsureOpen();
    auto& items = S().items;
    const auto before = items.size();
    items.erase(std::remove_if(items.begin(), items.end(), [&](const auto& o) { return o.id == id; }), items.end());
    // An unknown id changes nothing, so the file is left alone.
    if (items.size() != before) Store();
}

int LocalNotification::DeliverDue() {
    EnsureOpen();
    State& s = S();
    // Comes before the early returns, so finished notifiers are collected even when nothing is
    // scheduled.
    if (!s.children.empty()) ReapChildren();
    if (s.items.empty()) return 0;
    // Read once, so the whole pass judges entries against the same moment.
    const double now = Now();
    std::vector<ScheduledNotification> due;
    for (auto it = s.items.begin(); it != s.items.end();) {
        if (it->dueAt <= now) {
            due.push_back(std::move(*it));
            it = s.items.erase(it);
        } else {
            ++it;
        }
    }
    if (due.empty()) return 0;
    // Forgotten before delivery: a crash while showing one must not show it again at every start.
    Store();
    // Walks a separate list, so a deliverer may schedule or cancel without disturbing the loop;
    // what it adds waits for the next call, even with no delay.
    for (const auto& n : due) {
        if (s.deliverer)
            s.deliverer(n);
        else
            DeliverToDesktop(n);
    }
    return static_cast<int>(due.size());
}

std::vector<ScheduledNotification> LocalNotification::Pending() {
    EnsureOpen();
    return S().items;
}

// An empty function brings the system clock back. Entries already scheduled keep their absolute
// due times.
void LocalNotification::SetClock(Clock clock) { S().clock = std::move(clock); }
void LocalNotification::SetDeliverer(Deliverer deliverer) { S().deliverer = std::move(deliverer); }
double LocalNotification::Now() { return S().clock ? S().clock() : SystemNow(); }

// Leaves `children` alone, so notifiers already started are still reaped by later passes.
void LocalNotification::Reset() {
    State& s = S();
    s.items.clear();
    s.file.clear();
    s.opened = false;
    s.clock = nullptr;
    s.deliverer = nullptr;
    s.nextNativeId = -1;
}

void NativeNotifier::SendNotification(const std::string& name, const std::string& title, const std::string& label,
                                      double delaySeconds) {
    // The plain notifier has no ids; negative ones keep it clear of the game's own schedule.
    ScheduledNotification n;
    n.id = S().nextNativeId--;
    n.name = name;
    n.title = title;
    n.message = label;
    n.dueAt = LocalNotification::Now() + std::max(0.0, delaySeconds);
    Add(std::move(n));
}

}  // namespace rc
