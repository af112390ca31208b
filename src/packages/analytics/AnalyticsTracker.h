// Analytics client: trackers that validate hits, keep them in a bounded queue on disk and send them in batches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rc {
class Http;
class HttpRequest;
}  // namespace rc

namespace rc::analytics {

// Parameter codes a tracker understands; a hit carries every parameter set on its tracker.
namespace Fields {
inline constexpr const char* USER_ID = "&uid";
inline constexpr const char* CLIENT_ID = "&cid";
inline constexpr const char* SCREEN_NAME = "&cd";
inline constexpr const char* LANGUAGE = "&ul";
inline constexpr const char* APP_NAME = "&an";
inline constexpr const char* APP_ID = "&aid";
inline constexpr const char* APP_VERSION = "&av";
}  // namespace Fields

// What a tracker is made from.
struct TrackerSettings {
    std::string trackingCode;
    std::string appName;
    std::string bundleId;
    std::string appVersion;
    int dispatchPeriod = 5;  // seconds between batches; 0 or less sends at every Update
    int sampleRate = 100;    // percent of installations whose hits are kept
};

// A null part is left out of the hit; an empty one is sent empty.
struct Hit {
    enum class Type { ScreenView, Event, Exception };
    Type type = Type::Event;
    std::optional<std::string> screenName;
    std::optional<std::string> category, action, label;
    std::optional<int64_t> value;
    std::optional<std::string> description;
    std::optional<bool> fatal;
};

// One tracker. Main thread only; Update once a frame. Hits survive the process: the queue is
// written to `queueFile` whenever it changes and read back when the next tracker opens it.
// With no collector address hits are appended to a JSON-lines log beside the queue instead.
class Tracker {
public:
    static constexpr std::size_t kMaxQueuedHits = 500;
    static constexpr std::size_t kMaxBatch = 20;

    // `http` may be null: the app's default instance is used, or one of the tracker's own.
    Tracker(TrackerSettings settings, std::filesystem::path queueFile, std::string collectorUrl, Http* http = nullptr);
    ~Tracker();
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    void Set(const std::string& parameter, const std::string& value);
    std::string Get(const std::string& parameter) const;

    // False when the hit is invalid (and dropped) or sampled out.
    bool Send(const Hit& hit);

    // Moves transfers along and starts a batch when the dispatch period has passed. `now` is real
    // time in seconds.
    void Update(double now);
    // Starts a batch now (or writes the log, with no collector).
    void Dispatch();

    std::size_t queuedCount() const { return queue_.size(); }
    std::size_t inFlightCount() const;
    const TrackerSettings& settings() const { return settings_; }
    const std::filesystem::path& logFile() const { return logFile_; }

    // The hit as collector query text (without '?'); exposed for tests and state dumps.
    std::string Encode(const Hit& hit) const;
    static bool IsValid(const Hit& hit);

private:
    struct Queued {
        std::string query;
        std::shared_ptr<HttpRequest> request;  // while it is being sent
    };
    Http& http();
    void Load();
    void Persist() const;
    void Finished(const HttpRequest& request);

    TrackerSettings settings_;
    std::filesystem::path queueFile_;
    std::filesystem::path logFile_;
    std::string collector_;
    std::map<std::string, std::string> params_;
    std::vector<Queued> queue_;
    Http* http_ = nullptr;
    std::unique_ptr<Http> ownHttp_;
    double nextDispatch_ = -1;
};

}  // namespace rc::analytics
