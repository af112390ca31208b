#include "engine/net/Http.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/net/CurlLibrary.h"

#ifndef RC_GAME_VERSION
#define RC_GAME_VERSION "0"
#endif

namespace rc {

static_assert(CURL_ERROR_SIZE <= 256, "HttpRequest::curlError_ is too small for curl's error buffer");

namespace {

Http* gDefault = nullptr;

// Headers are kept in memory too, so a server streaming endless header lines must be stopped as
// surely as one streaming an endless body. Real responses stay far below this.
constexpr std::size_t kMaxHeaderBytes = 256u * 1024u;

// libcurl, loaded and set up by the process's first request, so that a run that never downloads never
// maps it. Null, with the reason, when it cannot be loaded: that is logged once, and every request
// then fails as it would offline.
const CurlApi* ReadyCurl(std::string& why) {
    const CurlApi* curl = LoadCurl(&why);
    static std::once_flag once;
    std::call_once(once, [&] {
        if (!curl) {
            Log::Warning("http: no libcurl (" + why + "); every request will fail");
            return;
        }
        // Never paired with curl_global_cleanup: other statics may still hold curl handles at
        // exit, and the OS reclaims everything anyway.
        if (CURLcode rc = curl->global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
            Log::Error(std::string("http: curl_global_init failed: ") + curl->easy_strerror(rc));
        if (!Http::HasAsyncResolver())
            Log::Warning("http: libcurl resolves host names synchronously; a slow DNS lookup will stall frames");
    });
    return curl;
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

template <typename T>
void swapRemove(std::vector<T>& v, typename std::vector<T>::iterator it) {
    if (it != v.end() - 1) *it = std::move(v.back());
    v.pop_back();
}

}  // namespace

// curl's C callbacks, with access to the request they fill.
struct HttpTransfer {
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto& r = *static_cast<HttpRequest*>(user);
        const size_t n = size * count;
        if (n > r.maxBody_ - r.body_.size()) {
            r.tooLarge_ = true;
            return 0;  // anything but n makes curl abort with a write error
        }
        if (r.body_.capacity() == 0) {
            // One allocation for the whole body when the length is announced; the claim was
            // already checked against maxBody_ by CURLOPT_MAXFILESIZE, and is capped here anyway.
            curl_off_t length = -1;
            if (r.owner_->curl_->easy_getinfo(static_cast<CURL*>(r.easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                                              &length) == CURLE_OK &&
                length > 0)
                r.body_.reserve(std::min(static_cast<std::size_t>(length), r.maxBody_));
        }
        r.body_.append(data, n);
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto& r = *static_cast<HttpRequest*>(user);
        const size_t n = size * count;
        std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            // A new response begins (after a redirect or a 100 Continue): only the last one counts.
            r.headers_.clear();
            r.headerBytes_ = 0;
            return n;
        }
        r.headerBytes_ += n;
        if (r.headerBytes_ > kMaxHeaderBytes) return 0;
        if (auto colon = line.find(':'); colon != std::string_view::npos) {
            r.headers_.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
        }
        return n;
    }

    // Applies every option; false (with the reason) if libcurl refuses one.
    static bool configure(const CurlApi& curl, CURL* e, HttpRequest& r, const HttpOptions& o, std::string& why) {
        // Zero means "no limit" to curl; a game request always has one.
        const long timeoutMs = std::max<long>(1, static_cast<long>(o.timeout.count()));
        const long connectMs = std::max<long>(1, static_cast<long>(o.connectTimeout.count()));
        CURLcode rc = CURLE_OK;
        auto set = [&](CURLoption opt, auto value) {
            if (rc == CURLE_OK) rc = curl.easy_setopt(e, opt, value);
        };
        set(CURLOPT_URL, r.url_.c_str());
        set(CURLOPT_PRIVATE, static_cast<void*>(&r));
        set(CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&r));
        set(CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(&r));
        set(CURLOPT_ERRORBUFFER, r.curlError_.data());
        set(CURLOPT_NOSIGNAL, 1L);  // no SIGALRM-based DNS timeouts behind the game's back
        set(CURLOPT_TIMEOUT_MS, timeoutMs);
        set(CURLOPT_CONNECTTIMEOUT_MS, connectMs);
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<std::size_t>(o.maxBodyBytes, static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max()))));
        set(CURLOPT_FOLLOWLOCATION, o.followRedirects ? 1L : 0L);
        set(CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, o.maxRedirects)));
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85: protocol lists by name
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, o.requireHttpsRedirects ? "https" : "http,https");
#else
        set(CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
        set(CURLOPT_REDIR_PROTOCOLS,
            static_cast<long>(o.requireHttpsRedirects ? CURLPROTO_HTTPS : (CURLPROTO_HTTP | CURLPROTO_HTTPS)));
#endif
        set(CURLOPT_USERAGENT, Http::UserAgent().c_str());
        set(CURLOPT_ACCEPT_ENCODING, "");  // whatever this libcurl decodes; the body cap counts decoded bytes
#if LIBCURL_VERSION_NUM >= 0x075700  // 7.87
        // Removing a handle whose threaded DNS lookup is still running otherwise joins the
        // resolver thread, i.e. a Cancel() during a stuck lookup would freeze the frame. With
        // this, the thread is detached and frees itself when getaddrinfo returns.
        set(CURLOPT_QUICK_EXIT, 1L);
#endif
        if (rc != CURLE_OK) why = std::string("cannot configure request: ") + curl.easy_strerror(rc);
        return rc == CURLE_OK;
    }

    static std::string describe(const CurlApi& curl, const HttpRequest& r, CURLcode result) {
        if (r.tooLarge_ || result == CURLE_FILESIZE_EXCEEDED)
            return "response body larger than " + std::to_string(r.maxBody_) + " bytes";
        if (r.headerBytes_ > kMaxHeaderBytes) return "response headers too large";
        if (r.curlError_[0] != '\0') return std::string(r.curlError_.data());
        return curl.easy_strerror(result);
    }
};

// ---------------------------------------------------------------------------------------------

HttpRequest::HttpRequest(Key, std::string url) : url_(std::move(url)) {}

HttpRequest::~HttpRequest() {
    // Only reached once no Http holds the request, so it cannot still be in a multi handle.
    assert(easy_ == nullptr);
}

std::string_view HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers_)
        if (iequals(key, name)) return value;
    return {};
}

void HttpRequest::Cancel() {
    if (done_) return;
    auto keep = shared_from_this();  // the owner's reference goes away in detach()
    if (owner_) owner_->detach(*this);
    callbackSpent_ = true;
    Callback dropped = std::move(callback_);
    callback_ = nullptr;
    finish(0, "cancelled");
}

void HttpRequest::onComplete(Callback callback) {
    if (!done_) {
        callback_ = std::move(callback);
        return;
    }
    if (callbackSpent_ || !callback) return;
    callbackSpent_ = true;
    callback(*this);
}

void HttpRequest::finish(int status, std::string error) {
    done_ = true;
    status_ = status;
    error_ = std::move(error);
    owner_ = nullptr;
    // A partial body is not data the caller can use; give the memory back now.
    if (!error_.empty()) std::string().swap(body_);
}

// ---------------------------------------------------------------------------------------------

Http::Http() = default;

Http::~Http() {
    CancelAll();
    if (gDefault == this) gDefault = nullptr;
    if (multi_) curl_->multi_cleanup(static_cast<CURLM*>(multi_));
}

bool Http::open(std::string& why) {
    if (!curl_ && !(curl_ = ReadyCurl(why))) {
        why = "no HTTP library (" + why + ")";
        return false;
    }
    if (!multi_ && !multiFailed_) {
        multi_ = curl_->multi_init();
        multiFailed_ = !multi_;
        if (multiFailed_) Log::Error("http: curl_multi_init failed; every request will fail");
    }
    if (!multi_) why = "cannot create a transfer";
    return multi_ != nullptr;
}

Http* Http::Default() { return gDefault; }
void Http::SetDefault(Http* http) { gDefault = http; }

const std::string& Http::UserAgent() {
    static const std::string agent = std::string("RidgecrawlRally/") + RC_GAME_VERSION;
    return agent;
}

bool Http::HasAsyncResolver() {
    const CurlApi* curl = LoadCurl();
    const curl_version_info_data* info = curl ? curl->version_info(CURLVERSION_NOW) : nullptr;
    return info && (info->features & CURL_VERSION_ASYNCHDNS) != 0;
}

std::shared_ptr<HttpRequest> Http::Get(std::string url, HttpOptions opts) {
    auto request = std::make_shared<HttpRequest>(HttpRequest::Key{}, std::move(url));
    request->owner_ = this;
    request->maxBody_ = opts.maxBodyBytes;

    if (offline_) {
        failEarly(request, "offline");
        return request;
    }
    std::string why;
    if (!open(why)) {
        failEarly(request, std::move(why));
        return request;
    }
    CURL* easy = curl_->easy_init();
    if (!easy) {
        failEarly(request, "cannot create a transfer");
        return request;
    }
    request->easy_ = easy;
    bool added = HttpTransfer::configure(*curl_, easy, *request, opts, why);
    if (added) {
        if (CURLMcode rc = curl_->multi_add_handle(static_cast<CURLM*>(multi_), easy); rc != CURLM_OK) {
            why = std::string("cannot start request: ") + curl_->multi_strerror(rc);
            added = false;
        }
    }
    if (!added) {
        curl_->easy_cleanup(easy);
        request->easy_ = nullptr;
        failEarly(request, std::move(why));
        return request;
    }
    active_.push_back(request);
    return request;
}

void Http::failEarly(std::shared_ptr<HttpRequest> request, std::string error) {
    failedEarly_.emplace_back(std::move(request), std::move(error));
}

void Http::Poll() {
    if (polling_) return;  // a callback polling again would reenter the dispatch below
    if (active_.empty() && failedEarly_.empty()) return;
    polling_ = true;
    struct Reset {
        Http& http;
        ~Reset() {
            http.finished_.clear();
            http.polling_ = false;
        }
    } reset{*this};

    if (!active_.empty()) {
        auto* multi = static_cast<CURLM*>(multi_);
        int running = 0;
        // Never waits: with nothing readable it only checks timers and returns.
        curl_->multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_->multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            const CURLcode result = msg->data.result;
            auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& r) { return r->easy_ == easy; });
            if (it == active_.end()) continue;
            std::shared_ptr<HttpRequest> request = *it;
            swapRemove(active_, it);

            long code = 0;
            curl_->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            std::string error = result == CURLE_OK ? std::string() : HttpTransfer::describe(*curl_, *request, result);
            curl_->multi_remove_handle(multi, easy);
            curl_->easy_cleanup(easy);
            request->easy_ = nullptr;
            if (!error.empty()) Log::Debug("http: GET " + request->url_ + " failed: " + error);
            // The status is worked out first: the by-value error argument may be moved from before
            // the other argument is evaluated.
            const int status = error.empty() ? static_cast<int>(code) : 0;
            request->finish(status, std::move(error));
            finished_.push_back(std::move(request));
        }
    }
    for (auto& [request, error] : failedEarly_) {
        Log::Debug("http: GET " + request->url_ + " failed: " + error);
        request->finish(0, std::move(error));
        finished_.push_back(std::move(request));
    }
    failedEarly_.clear();

    // Callbacks last, once curl's state is settled: they may start or cancel requests freely.
    for (std::size_t i = 0; i < finished_.size(); ++i) {
        HttpRequest& r = *finished_[i];
        if (r.callbackSpent_ || !r.callback_) continue;
        r.callbackSpent_ = true;
        HttpRequest::Callback callback = std::move(r.callback_);
        r.callback_ = nullptr;
        callback(r);
    }
}

void Http::CancelAll() {
    // Each Cancel() detaches its request from active_.
    while (!active_.empty()) active_.back()->Cancel();
    while (!failedEarly_.empty()) failedEarly_.back().first->Cancel();
}

void Http::detach(HttpRequest& request) {
    if (request.easy_) {
        curl_->multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(request.easy_));
        curl_->easy_cleanup(static_cast<CURL*>(request.easy_));
        request.easy_ = nullptr;
    }
    auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& r) { return r.get() == &request; });
    if (it != active_.end()) {
        swapRemove(active_, it);
        return;
    }
    auto early = std::find_if(failedEarly_.begin(), failedEarly_.end(),
                              [&](const auto& f) { return f.first.get() == &request; });
    if (early != failedEarly_.end()) swapRemove(failedEarly_, early);
}

std::string Http::UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0x0F]);
        }
    }
    return out;
}

std::string Http::BuildQuery(std::initializer_list<std::pair<std::string_view, std::string_view>> params) {
    std::string out;
    for (const auto& [key, value] : params) {
        if (!out.empty()) out.push_back('&');
        out += UrlEncode(key);
        out.push_back('=');
        out += UrlEncode(value);
    }
    return out;
}

}  // namespace rc
