// Non-blocking HTTP GET for the main thread: start a download, then Poll() once a frame until it is done.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rc {

class Http;
struct CurlApi;

// Limits for one request. The defaults suit small game downloads (configs, banners, icons).
struct HttpOptions {
    std::chrono::milliseconds timeout{10000};        // whole transfer, connect included
    std::chrono::milliseconds connectTimeout{5000};  // until the TCP (and TLS) handshake is done
    // A claimed Content-Length above this fails before any body is read; a body that grows past it
    // (chunked, compressed, or lying about its length) is aborted as soon as it does.
    std::size_t maxBodyBytes = 8u * 1024u * 1024u;
    bool followRedirects = true;
    int maxRedirects = 5;
    // Off by default so plain-http hosts keep working; on, a redirect may only lead to https.
    bool requireHttpsRedirects = false;
};

// One GET, owned jointly by the caller and, while it runs, by the Http that started it.
// Everything here is main-thread only, like Http itself.
class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
    struct Key {
        explicit Key() = default;
    };

public:
    using Header = std::pair<std::string, std::string>;
    using Callback = std::function<void(HttpRequest&)>;

    HttpRequest(Key, std::string url);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    bool isDone() const { return done_; }
    // True only when the transfer finished and the final response is 2xx.
    bool ok() const { return done_ && error_.empty() && status_ >= 200 && status_ < 300; }
    // HTTP status of the final response; 0 when no response arrived (refused, timed out, cancelled...).
    int status() const { return status_; }
    // Empty on a completed transfer (whatever its status); otherwise why it failed.
    const std::string& error() const { return error_; }
    const std::string& body() const { return body_; }
    // Moves the body out, for callers that keep it (decoders, caches) without a copy.
    std::string takeBody() { return std::move(body_); }
    const std::string& url() const { return url_; }
    // Headers of the final response (redirect hops are dropped), in arrival order.
    const std::vector<Header>& headers() const { return headers_; }
    // Case-insensitive lookup; empty when absent.
    std::string_view header(std::string_view name) const;

    // Stops the transfer at once. The request reads as done with error "cancelled" and its
    // completion callback is dropped without being called. No effect on a finished request.
    void Cancel();

    // Called once, from the Poll() that finishes the request. Set on a request that has
    // already finished (and whose callback has not run), it is called right away instead.
    // Not called for a cancelled request.
    void onComplete(Callback callback);

private:
    friend class Http;
    friend struct HttpTransfer;

    void finish(int status, std::string error);

    std::string url_;
    std::string body_;
    std::vector<Header> headers_;
    std::string error_;
    Callback callback_;
    Http* owner_ = nullptr;   // set while the transfer runs
    void* easy_ = nullptr;    // the curl easy handle, while the transfer runs
    std::size_t maxBody_ = 0;
    std::size_t headerBytes_ = 0;
    int status_ = 0;
    bool done_ = false;
    bool callbackSpent_ = false;  // a callback has run, or may no longer run (cancelled)
    bool tooLarge_ = false;
    std::array<char, 256> curlError_{};
};

// The app's HTTP service: owns the curl multi handle and every transfer in flight.
// Created by the app (one is enough), passed to whoever downloads, and polled once a frame.
// libcurl is loaded by the first Get(), so an Http that never fetches costs nothing.
class Http {
public:
    Http();
    // Cancels whatever is still running; their callbacks are not called.
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // The instance the app registered, or null when there is none (headless tools, tests).
    static Http* Default();
    // Registers the app's instance; an Http clears the registration when destroyed.
    static void SetDefault(Http* http);

    // Starts a GET and returns at once; nothing is sent before the next Poll().
    // Only http and https URLs are fetched; anything else fails on that Poll().
    std::shared_ptr<HttpRequest> Get(std::string url, HttpOptions opts = {});

    // Drives every transfer without waiting, then calls the callbacks of those that finished,
    // on this thread. Cheap (and allocation-free) when nothing is in flight.
    void Poll();

    void CancelAll();

    // Offline, every request fails on the next Poll() with the error "offline", and nothing is
    // sent (nor the HTTP library loaded). For runs that must not depend on any server.
    void SetOffline(bool offline) { offline_ = offline; }
    bool offline() const { return offline_; }

    // Requests started and not yet finished.
    std::size_t pendingCount() const { return active_.size() + failedEarly_.size(); }

    // "RidgecrawlRally/<version>", sent with every request.
    static const std::string& UserAgent();
    // Whether libcurl resolves host names off the calling thread (its threaded resolver). When
    // it does not, a slow DNS lookup would stall a frame; Http logs a warning once in that case.
    // False when libcurl cannot be loaded (then nothing is resolved at all).
    static bool HasAsyncResolver();

    // Percent-encodes everything but RFC 3986 unreserved characters, byte by byte (UTF-8 stays
    // valid once decoded). Safe for both query values and path segments.
    static std::string UrlEncode(std::string_view text);
    // "k1=v1&k2=v2" with keys and values encoded; no leading '?'.
    static std::string BuildQuery(std::initializer_list<std::pair<std::string_view, std::string_view>> params);

private:
    friend class HttpRequest;
    friend struct HttpTransfer;

    using Failed = std::pair<std::shared_ptr<HttpRequest>, std::string>;

    void detach(HttpRequest& request);
    void failEarly(std::shared_ptr<HttpRequest> request, std::string error);
    // Loads libcurl and makes the multi handle, once; false, with the reason, when either cannot be had.
    bool open(std::string& why);

    bool offline_ = false;
    const CurlApi* curl_ = nullptr;  // set by the first Get()
    void* multi_ = nullptr;
    bool multiFailed_ = false;
    std::vector<std::shared_ptr<HttpRequest>> active_;
    // Requests that failed before curl saw them; finished on the next Poll so that every
    // completion, good or bad, reaches its callback the same way.
    std::vector<Failed> failedEarly_;
    std::vector<std::shared_ptr<HttpRequest>> finished_;  // scratch for one Poll, kept to avoid reallocation
    bool polling_ = false;
};

}  // namespace rc
