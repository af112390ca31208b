/*
 * Queues analytics hits as encoded query strings, mirrors the queue to a file and delivers it at
 * intervals. Send validates, samples and encodes a hit, then saves the queue; Update polls the
 * transfers and starts a dispatch when the period is over. A hit leaves the queue once its request
 * succeeds, or once it is written to the local log when no collector is set. What remains in the
 * file is loaded by the next run.
 */
#include "packages/analytics/AnalyticsTracker.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/net/Http.h"

namespace rc::analytics {

namespace {

// Applies on loading only: a longer line in the queue file is skipped.
constexpr std::size_t kMaxLineBytes = 16 * 1024;

bool NonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

// A stable per-installation decision, so that sampling keeps whole sessions rather than random hits.
bool SampledIn(const std::string& clientId, int rate) {
    if (rate >= 100) return true;
    if (rate <= 0) return false;
    // 32-bit FNV-1a, written out so that the result for an id is the same in every run. The
    // remainder gives a bucket from 0 to 99; a rate of 25 admits buckets 0 to 24.
    uint32_t h = 2166136261u;
    for (unsigned char c : clientId) h = (h ^ c) * 16777619u;
    return static_cast<int>(h % 100u) < rate;
}

}  // namespace

Tracker::Tracker(TrackerSettings settings, std::filesystem::path queueFile, std::string collectorUrl, Http* http)
    : settings_(std::move(settings)),
      queueFile_(std::move(queueFile)),
      collector_(std::move(collectorUrl)),
      http_(http) {
    if (!queueFile_.empty()) {
        // A queue file "hits.jsonl" gives the log "hits.log.jsonl" beside it. Without a queue file
        // both paths stay empty.
        logFile_ = queueFile_;
        logFile_.replace_extension(".log.jsonl");
    }
    Load();
}

Tracker::~Tracker() {
    // Hits in flight stay in the file: they are sent again by the next run.
    for (auto& q : queue_)
        if (q.request) q.request->Cancel();
}

Http& Tracker::http() {
    if (http_) return *http_;
    if (Http* def = Http::Default()) return *def;
    if (!ownHttp_) ownHttp_ = std::make_unique<Http>();
    return *ownHttp_;
}

void Tracker::Set(const std::string& parameter, const std::string& value) { params_[parameter] = value; }

std::string Tracker::Get(const std::string& parameter) const {
    auto it = params_.find(parameter);
    return it == params_.end() ? std::string() : it->second;
}

bool Tracker::IsValid(const Hit& hit) {
    switch (hit.type) {
        case Hit::Type::ScreenView:
            return NonEmpty(hit.screenName);
        case Hit::Type::Event:
            // The label is optional and so is the value, but a value that is given must not be
            // negative; zero passes.
            return NonEmpty(hit.category) && NonEmpty(hit.action) && (!hit.value || *hit.value >= 0);
        case Hit::Type::Exception:
            return true;
    }
    return false;
}

std::string Tracker::Encode(const Hit& hit) const {
    std::string q = "v=1&tid=" + Http::UrlEncode(settings_.trackingCode);
    const auto add = [&q](std::string_view key, const std::string& value) {
        q += '&';
        q += key;
        q += '=';
        q += Http::UrlEncode(value);
    };
    add("an", settings_.appName);
    add("aid", settings_.bundleId);
    add("av", settings_.appVersion);
    // One leading '&' is taken off the name, since add writes its own separator: "&uid" becomes
    // "uid".
    for (const auto& [key, value] : params_) add(key.size() > 1 && key[0] == '&' ? key.substr(1) : key, value);
    switch (hit.type) {
        case Hit::Type::ScreenView:
            add("t", "screenview");
            if (hit.screenName) add("cd", *hit.screenName);
            break;
        case Hit::Type::Event:
            add("t", "event");
            if (hit.category) add("ec", *hit.category);
            if (hit.action) add("ea", *hit.action);
            if (hit.label) add("el", *hit.label);
            if (hit.value) add("ev", std::to_string(*hit.value));
            break;
        case Hit::Type::Exception:
            add("t", "exception");
            if (hit.description) add("exd", *hit.description);
            if (hit.fatal) add("exf", *hit.fatal ? "1" : "0");
            break;
    }
    return q;
}

bool Tracker::Send(const Hit& hit) {
    if (settings_.trackingCode.empty() || !IsValid(hit)) return false;
    // Both ids feed the decision, so changing either of them can move the installation in or out
    // of the sample.
    if (!SampledIn(Get(Fields::USER_ID) + Get(Fields::CLIENT_ID), settings_.sampleRate)) return false;
    // Encoded now, so a later Set does not alter hits already waiting.
    queue_.push_back({Encode(hit), nullptr});
    // A full queue drops its oldest hit that is not on its way.
    if (queue_.size() > kMaxQueuedHits) {
        // With every hit in flight nothing is dropped, and the queue stays over its limit for a
        // while.
        auto oldest = std::find_if(queue_.begin(), queue_.end(), [](const Queued& q) { return !q.request; });
        if (oldest != queue_.end()) queue_.erase(oldest);
    }
    Persist();
    return true;
}

std::size_t Tracker::inFlightCount() const {
    return static_cast<std::size_t>(
        std::count_if(queue_.begin(), queue_.end(), [](const Queued& q) { return q.request != nullptr; }));
}

void Tracker::Update(double now) {
    // Polling runs on every call, even between dispatches, so answers are handled promptly; it is
    // skipped while there is no client, as http() would create one.
    if (http_ || ownHttp_ || Http::Default()) http().Poll();
    if (now >= nextDispatch_) {
        // A negative period counts as 0, which makes each call dispatch.
        nextDispatch_ = now + std::max(0, settings_.dispatchPeriod);
        if (!queue_.empty()) Dispatch();
    }
}

void Tracker::Dispatch() {
    if (queue_.empty()) return;
    if (collector_.empty()) {
        // Without a data directory there is nowhere to keep them: a tool or test run.
        if (logFile_.empty()) {
            queue_.clear();
            return;
        }
        std::error_code ec;
        std::filesystem::create_directories(logFile_.parent_path(), ec);
        std::ofstream log(logFile_, std::ios::app);
        for (const auto& q : queue_)
            log << nlohmann::json{{"tid", settings_.trackingCode}, {"hit", q.query}}.dump() << '\n';
        // The queue is kept after a failed write and tried again next period.
        if (!log) {
            Log::Warning("analytics: cannot write " + logFile_.string());
            return;
        }
        queue_.clear();
        Persist();
        return;
    }
    // Transfers from earlier periods count too, so a new batch only fills the room left below
    // kMaxBatch.
    std::size_t started = inFlightCount();
    for (auto& q : queue_) {
        if (started >= kMaxBatch) break;
        if (q.request) continue;
        HttpOptions opts;
        opts.timeout = std::chrono::seconds(10);
        opts.maxBodyBytes = 64 * 1024;
        q.request = http().Get(collector_ + (collector_.find('?') == std::string::npos ? "?" : "&") + q.query, opts);
        q.request->onComplete([this](HttpRequest& r) { Finished(r); });
        ++started;
    }
}

void Tracker::Finished(const HttpRequest& request) {
    // Matched by request identity because positions shift as other hits finish or are dropped.
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Queued& q) { return q.request.get() == &request; });
    if (it == queue_.end()) return;
    if (request.ok()) {
        queue_.erase(it);
        Persist();
    } else {
        // Kept for the next period; offline play must not lose hits.
        it->request.reset();
    }
}

// A file that cannot be opened ends the loop at once and leaves the queue empty. Lines that do not
// parse or lack a string "q" are passed over one by one.
void Tracker::Load() {
    std::ifstream in(queueFile_);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.size() > kMaxLineBytes) continue;
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("q") && j["q"].is_string())
            queue_.push_back({j["q"].get<std::string>(), nullptr});
    }
    // Erases from the front, so the newest hits survive.
    if (queue_.size() > kMaxQueuedHits) queue_.erase(queue_.begin(), queue_.end() - kMaxQueuedHits);
}

// Writes everything to a temporary file and renames it over the old one, so a failed write leaves
// the previous queue in place. Hits in flight are included, which means one can be sent twice if
// the run ends before its answer.
void Tracker::Persist() const {
    if (queueFile_.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(queueFile_.parent_path(), ec);
    std::filesystem::path tmp = queueFile_;
    tmp += ".tmp";
    {
        // The inner scope closes the stream, flushing its buffer, before the rename.
        std::ofstream out(tmp, std::ios::trunc);
        for (const auto& q : queue_) out << nlohmann::json{{"q", q.query}}.dump() << '\n';
        if (!out) {
            Log::Warning("analytics: cannot write " + tmp.string());
            return;
        }
    }
    std::filesystem::rename(tmp, queueFile_, ec);
    if (ec) Log::Warning("analytics: cannot replace " + queueFile_.string() + ": " + ec.message());
}

}  // namespace rc::analytics
