// The game's analytics component: the game's tracker and the cross-promotion tracker, and the calls that feed them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "game/services/analytics/Field.h"
#include "packages/analytics/AnalyticsTracker.h"

namespace rc {

class GoogleAnalytics : public Component {
public:
    using Text = std::optional<std::string>;

    GoogleAnalytics();
    ~GoogleAnalytics() override;

    std::string AppName;
    std::string PropertyID;
    std::string OVOPropertyID = "UA-864209751-3";
    std::string BundleID;
    std::string AppVersion;
    int DispatchPeriod = 5;
    int SampleFrequency = 100;
    int SessionTimeout = 1800;
    std::string clientID;
    std::string userLanguage;
    std::unique_ptr<analytics::Tracker> OVOMobileTracker;
    std::unique_ptr<analytics::Tracker> MobileTracker;
    // Where hits are sent; empty keeps them in the local log. A setting, read by the constructor.
    std::string collectorUrl;
    // Off for deterministic runs that seed the generator themselves. A setting.
    bool seedRandomFromClock = true;

    static inline Ref<GoogleAnalytics> Instance;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void LogScreen(const Text& title);
    void OVOLogScreen(const Text& title);
    void LogEvent(const Text& titleCat, const Text& titleAction, const Text& titleLabel, std::optional<int64_t> value);
    void OVOLogEvent(const Text& titleCat, const Text& titleAction, const Text& titleLabel,
                     std::optional<int64_t> value);
    void LogError(const Text& description, bool isFatal);
    void OVOLogError(const Text& description, bool isFatal);
    void SetOnTracker(const Field& FieldName, const std::string& Value);

    // The client sends on its own; these stay for callers written against other clients.
    void ForceDispatchHits(bool) {}
    void StartSession() {}
    void OVOStartSession() {}
    void StopSession() {}
    void OVOStopSession() {}

    // The system language's name in lower case ("english"), from the locale environment.
    static std::string SystemLanguageName();

private:
    std::unique_ptr<analytics::Tracker> MakeTracker(const std::string& trackingCode) const;
};

}  // namespace rc
