/*
 * Feeds screen views, events and errors to two analytics trackers, the game's own and the OVO one.
 * The constructor reads the settings, and Awake then claims Instance, settles the persistent
 * device id and builds both trackers. Update drives them with unscaled time, while the Log calls
 * build a hit and pass it to one tracker each. A component that finds Instance already taken stays
 * without trackers, so its Log calls send nothing.
 */
#include "game/services/analytics/GoogleAnalytics.h"

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"

namespace rc {

namespace {

// Tick count as the platform's clock gives it: 100-nanosecond steps since the year 1.
uint64_t LocalTicks() {
    using namespace std::chrono;
    // Dividing nanoseconds by 100 gives ticks since 1970; the constant added below moves the
    // origin back to year 1.
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return static_cast<uint64_t>(since1970) + 621355968000000000ull;
}

// Makes a tracking code usable as a file name: letters, digits and '-' stay, the rest become '_',
// so "UA/1.2" gives "UA_1_2". The cast matters because std::isalnum is undefined for negative char
// values.
std::string FileSafe(const std::string& code) {
    std::string out;
    for (char c : code) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    return out.empty() ? "_" : out;
}

}  // namespace

GoogleAnalytics::GoogleAnalytics()
    : AppName(Settings::GetString("services.analytics.appName", "App Name Here")),
      PropertyID(Settings::GetString("services.analytics.propertyId", "UA-000000000")),
      BundleID(Settings::GetString("services.analytics.bundleId", Application::identifier)),
      AppVersion(Settings::GetString("services.analytics.appVersion", "1.00")),
      collectorUrl(Settings::GetString("services.analytics.collector", "")),
      seedRandomFromClock(Settings::GetBool("services.analytics.seedRandomFromClock", true)) {
    // Assigned in the body rather than the initializer list, so the default given in the class is
    // already in place to serve as the fallback.
    OVOPropertyID = Settings::GetString("services.analytics.ovoPropertyId", OVOPropertyID);
}

GoogleAnalytics::~GoogleAnalytics() = default;

// Takes the first non-empty variable in the usual locale precedence and looks up its first two
// characters: "en_US.UTF-8" gives "en", then "english". An unset locale, "C" or a language outside
// the table gives "unknown".
std::string GoogleAnalytics::SystemLanguageName() {
    static constexpr std::pair<const char*, const char*> kNames[] = {
        {"en", "english"},    {"fr", "french"}, {"de", "german"},  {"es", "spanish"}, {"it", "italian"},
        {"pt", "portuguese"}, {"nl", "dutch"},  {"ru", "russian"}, {"pl", "polish"},  {"tr", "turkish"},
        {"ja", "japanese"},   {"ko", "korean"}, {"zh", "chinese"}, {"ar", "arabic"},  {"sv", "swedish"},
    };
    std::string locale;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) {
            locale = v;
            break;
        }
    const std::string code = locale.substr(0, 2);
    for (const auto& [c, name] : kNames)
        if (code == c) return name;
    return "unknown";
}

std::unique_ptr<analytics::Tracker> GoogleAnalytics::MakeTracker(const std::string& trackingCode) const {
    analytics::TrackerSettings s{trackingCode, AppName, BundleID, AppVersion, DispatchPeriod, SampleFrequency};
    std::filesystem::path queue;
    // Each tracking code gets its own queue file, so the two trackers don't share one unless their
    // codes map to the same name. Without a data path the queue path stays empty.
    if (!Application::persistentDataPath.empty())
        queue = Application::persistentDataPath / "analytics" / (FileSafe(trackingCode) + ".queue.jsonl");
    return std::make_unique<analytics::Tracker>(std::move(s), std::move(queue), collectorUrl);
}

void GoogleAnalytics::Awake() {
    // The first component to wake wins. A later one leaves here with null trackers, which is why
    // Start and Update compare against Instance.
    if (Instance) return;
    Instance = this;
    // Seeding must come before the device id is drawn, or the id would come from the generator's
    // earlier state. A fixed random seed takes precedence over the clock.
    if (seedRandomFromClock && !Application::fixedRandomSeed) Random::InitState(static_cast<uint32_t>(LocalTicks() & 0xFFFFFFFFu));
    // The id is drawn once and saved at once, so later runs read the same one back.
    if (!PlayerPrefs::HasKey("DeviceID")) {
        PlayerPrefs::SetString("DeviceID", std::to_string(Random::Range(INT_MIN, INT_MAX)));
        PlayerPrefs::Save();
    }
    clientID = PlayerPrefs::GetString("DeviceID");
    userLanguage = SystemLanguageName();
    OVOMobileTracker = MakeTracker(OVOPropertyID);
    MobileTracker = MakeTracker(PropertyID);
    // Needs both trackers built, since SetOnTracker skips a null one without a word.
    SetOnTracker(Field::USER_ID(), clientID);
}

void GoogleAnalytics::Start() {
    if (Instance == this) LogScreen("Start");
}

void GoogleAnalytics::Update() {
    // This test also guards the dereferences below: the component that holds Instance has built
    // both trackers in Awake.
    if (Instance != this) return;
    OVOMobileTracker->Update(Time::unscaledTimeD);
    MobileTracker->Update(Time::unscaledTimeD);
}

void GoogleAnalytics::OnDestroy() {
    // A duplicate being destroyed must not clear the reference to the active component.
    if (Instance == this) Instance.reset();
}

namespace {
void SendScreen(analytics::Tracker* t, const GoogleAnalytics::Text& title) {
    if (!t) return;
    analytics::Hit hit;
    hit.type = analytics::Hit::Type::ScreenView;
    hit.screenName = title;
    t->Send(hit);
}
void SendEvent(analytics::Tracker* t, const GoogleAnalytics::Text& cat, const GoogleAnalytics::Text& action,
               const GoogleAnalytics::Text& label, std::optional<int64_t> value) {
    if (!t) return;
    analytics::Hit hit;
    hit.type = analytics::Hit::Type::Event;
    hit.category = cat;
    hit.action = action;
    hit.label = label;
    hit.value = value;
    t->Send(hit);
}
void SendException(analytics::Tracker* t, const GoogleAnalytics::Text& description, bool isFatal) {
    if (!t) return;
    analytics::Hit hit;
    hit.type = analytics::Hit::Type::Exception;
    hit.description = description;
    hit.fatal = isFatal;
    t->Send(hit);
}
}  // namespace

void GoogleAnalytics::LogScreen(const Text& title) { SendScreen(MobileTracker.get(), title); }
void GoogleAnalytics::OVOLogScreen(const Text& title) { SendScreen(OVOMobileTracker.get(), title); }
void GoogleAnalytics::LogEvent(const Text& c, const Text& a, const Text& l, std::optional<int64_t> v) {
    SendEvent(MobileTracker.get(), c, a, l, v);
}
void GoogleAnalytics::OVOLogEvent(const Text& c, const Text& a, const Text& l, std::optional<int64_t> v) {
    SendEvent(OVOMobileTracker.get(), c, a, l, v);
}
void GoogleAnalytics::LogError(const Text& d, bool f) { SendException(MobileTracker.get(), d, f); }
void GoogleAnalytics::OVOLogError(const Text& d, bool f) { SendException(OVOMobileTracker.get(), d, f); }

void GoogleAnalytics::SetOnTracker(const Field& FieldName, const std::string& Value) {
    if (OVOMobileTracker) OVOMobileTracker->Set(FieldName.parameter, Value);
    if (MobileTracker) MobileTracker->Set(FieldName.parameter, Value);
}

}  // namespace rc
