#include "engine/net/Http.h"
#include "engine/net/CurlLibrary.h"
#include "packages/LocalServer.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace rc {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A real HTTP server on 127.0.0.1, on a port the OS picks, with one route per behaviour under test.
class LocalServer {
public:
    LocalServer() {
        server_.set_keep_alive_timeout(1);
        server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Test", "yes");
            res.set_content("hello world", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent") + "|" + req.get_param_value("v"), "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Waits far longer than any test timeout, but lets the server stop promptly.
            auto until = Clock::now() + 5s;
            while (!stopping_ && Clock::now() < until) std::this_thread::sleep_for(5ms);
            res.set_content("late", "text/plain");
        });
        server_.Get("/reset", [](const httplib::Request&, httplib::Response& res) {
            // Announces 100000 bytes, sends 1000, then drops the connection.
            res.set_content_provider(100000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset != 0) return false;
                                         std::string part(1000, 'x');
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        server_.Get("/huge", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(size_t{2} << 30, "application/octet-stream",
                                     [this](size_t, size_t, httplib::DataSink& sink) {
                                         if (stopping_) return false;
                                         std::string block(64 * 1024, 'x');
                                         return sink.write(block.data(), block.size());
                                     });
        });
        server_.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            // Chunked, so no length is announced: only the growing body can give it away.
            res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                if (stopping_) return false;
                std::string block(16 * 1024, 'x');
                return sink.write(block.data(), block.size());
            });
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        server_.Get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(url("/ok"));
        });

        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the accept loop is running would be lost and leave the thread blocked in
        // accept forever, so do not hand the server out until it runs.
        while (port_ > 0 && !server_.is_running()) std::this_thread::sleep_for(1ms);
    }

    ~LocalServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }

    bool bound() const { return port_ > 0; }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

private:
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int port_ = -1;
};

using rc::testing::ClosedPort;

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server writes into sockets the client has just closed on purpose.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_TRUE(server.bound());
    }

    // Polls like a frame loop until done() or the deadline; returns whether done() held.
    // Also records the slowest Poll(), which must stay far below a frame's budget.
    bool pollUntil(Http& http, const std::function<bool()>& done, std::chrono::milliseconds deadline = 3000ms) {
        const auto end = Clock::now() + deadline;
        while (Clock::now() < end) {
            const auto before = Clock::now();
            http.Poll();
            slowestPoll = std::max(slowestPoll, Clock::now() - before);
            if (done()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    LocalServer server;
    Clock::duration slowestPoll{};
};

TEST_F(HttpTest, GetDeliversBodyStatusAndHeaders) {
    Http http;
    auto r = http.Get(server.url("/ok"));
    EXPECT_FALSE(r->isDone());
    ASSERT_TRUE(pollUntil(http, [&] { return r->isDone(); }));
    EXPECT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->body(), "hello world");
    EXPECT_EQ(r->url(), server.url("/ok"));
    EXPECT_EQ(r->header("x-TEST"), "yes");
    EXPECT_EQ(r->header("X-Absent"), "");
    EXPECT_EQ(http.pendingCount(), 0u);
    EXPECT_EQ(r->takeBody(), "hello world");
}

TEST_F(HttpTest, SendsUserAgentAndQueryValuesArriveIntact) {
    const std::string value = "a b&c=d/e?f#g+h%20 \xC3\xA9";
    Http http;
    auto r = http.Get(server.url("/echo?" + Http::BuildQuery({{"v", value}, {"other", "1"}})));
    ASSERT_TRUE(pollUntil(http, [&] { return r->isDone(); }));
    ASSERT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->body(), Http::UserAgent() + "|" + value);
    EXPECT_TRUE(Http::UserAgent().starts_with("RidgecrawlRally/")) << Http::UserAgent();
    EXPECT_GT(Http::UserAgent().size(), std::string_view("RidgecrawlRally/").size());
}

TEST(HttpUrl, EncodesEverythingButUnreservedCharacters) {
    struct Case {
        std::string_view in, out;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"&=?#/+%", "%26%3D%3F%23%2F%2B%25"},
        {"\xC3\xA9", "%C3%A9"},
        {std::string_view("\0\n", 2), "%00%0A"},
    };
    for (const auto& c : cases) EXPECT_EQ(Http::UrlEncode(c.in), c.out) << c.in;
    EXPECT_EQ(Http::BuildQuery({}), "");
    EXPECT_EQ(Http::BuildQuery({{"k", "v 1"}, {"a&b", ""}}), "k=v%201&a%26b=");
}

// Every way a request can go wrong ends in a finished request with a reason, never a crash or a hang.
TEST_F(HttpTest, FailuresFinishWithAnError) {
    HttpOptions small;
    small.maxBodyBytes = 64 * 1024;
    HttpOptions httpsOnly;
    httpsOnly.requireHttpsRedirects = true;
    struct Case {
        const char* name;
        std::string url;
        HttpOptions opts;
        int status;           // expected status()
        const char* errorHas; // expected in error(); null when the transfer itself succeeds
    };
    const std::vector<Case> cases = {
        {"404 keeps its status and body", server.url("/missing"), {}, 404, nullptr},
        {"connection refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", {}, 0, ""},
        {"connection reset mid-body", server.url("/reset"), {}, 0, ""},
        {"claimed 2 GiB body", server.url("/huge"), {}, 0, "larger than"},
        {"endless chunked body", server.url("/endless"), small, 0, "larger than"},
        {"redirect loop", server.url("/loop"), {}, 0, ""},
        {"redirect to file://", server.url("/to-file"), {}, 0, ""},
        {"redirect to http when https is required", server.url("/to-http"), httpsOnly, 0, ""},
        {"redirect to http allowed by default", server.url("/to-http"), {}, 200, nullptr},
        {"file:// URL", "file:///etc/hostname", {}, 0, ""},
        {"ftp:// URL", "ftp://127.0.0.1/", {}, 0, ""},
        {"malformed URL", "http://[::1", {}, 0, ""},
        {"empty URL", "", {}, 0, ""},
        {"unresolvable host", "http://host.invalid/", {}, 0, ""},
    };
    Http http;
    std::vector<std::shared_ptr<HttpRequest>> requests;
    for (const auto& c : cases) requests.push_back(http.Get(c.url, c.opts));
    ASSERT_TRUE(pollUntil(http, [&] { return http.pendingCount() == 0; }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const HttpRequest& r = *requests[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(r.isDone());
        EXPECT_EQ(r.status(), c.status) << r.error();
        if (c.errorHas) {
            EXPECT_FALSE(r.ok());
            EXPECT_NE(r.error(), "");
            EXPECT_NE(r.error().find(c.errorHas), std::string::npos) << r.error();
            EXPECT_EQ(r.body(), "");  // a partial or refused body is never handed out
        } else {
            EXPECT_EQ(r.error(), "");
            EXPECT_EQ(r.ok(), c.status == 200);
        }
    }
    EXPECT_EQ(requests[0]->body(), "nope");
    EXPECT_EQ(requests[8]->body(), "hello world");
}

// Faults on some transfers must not hold up the others: a good download started beside every
// kind of failing one arrives whole, and each failure still ends with its own error.
TEST_F(HttpTest, GoodDownloadArrivesWhileOthersFail) {
    HttpOptions opts;
    opts.timeout = 300ms;
    HttpOptions httpsOnly = opts;
    httpsOnly.requireHttpsRedirects = true;
    Http http;
    std::vector<std::shared_ptr<HttpRequest>> faults = {
        http.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", opts),
        http.Get(server.url("/slow"), opts),
        http.Get(server.url("/reset"), opts),
        http.Get(server.url("/huge"), opts),
        http.Get(server.url("/loop"), opts),
        http.Get(server.url("/to-http"), httpsOnly),
    };
    auto good = http.Get(server.url("/ok"), opts);
    ASSERT_TRUE(pollUntil(http, [&] { return good->isDone(); }));
    EXPECT_TRUE(good->ok()) << good->error();
    EXPECT_EQ(good->body(), "hello world");
    ASSERT_TRUE(pollUntil(http, [&] { return http.pendingCount() == 0; }));
    for (const auto& r : faults) {
        SCOPED_TRACE(r->url());
        EXPECT_FALSE(r->ok());
        EXPECT_NE(r->error(), "");
        EXPECT_EQ(r->body(), "");
    }
}

TEST_F(HttpTest, SlowServerTimesOutWhilePollStaysQuick) {
    HttpOptions opts;
    opts.timeout = 300ms;
    Http http;
    const auto start = Clock::now();
    auto r = http.Get(server.url("/slow"), opts);
    ASSERT_TRUE(pollUntil(http, [&] { return r->isDone(); }));
    const auto waited = Clock::now() - start;
    EXPECT_FALSE(r->ok());
    EXPECT_EQ(r->status(), 0);
    EXPECT_NE(r->error().find("timed out"), std::string::npos) << r->error();
    EXPECT_GE(waited, 250ms);  // it did wait for the server, rather than failing for another reason
    EXPECT_LT(slowestPoll, 50ms) << "a Poll() blocked for "
                                 << std::chrono::duration_cast<std::chrono::milliseconds>(slowestPoll).count() << " ms";
}

TEST_F(HttpTest, OnCompleteFiresOnceFromPoll) {
    Http http;
    int okCalls = 0, failCalls = 0, chainedCalls = 0;
    std::shared_ptr<HttpRequest> chained;
    auto good = http.Get(server.url("/ok"));
    good->onComplete([&](HttpRequest& r) {
        ++okCalls;
        EXPECT_TRUE(r.isDone());
        EXPECT_EQ(r.body(), "hello world");
        // Starting a request from a callback is allowed; it runs on later Polls.
        chained = http.Get(server.url("/missing"));
        chained->onComplete([&](HttpRequest& c) {
            ++chainedCalls;
            EXPECT_EQ(c.status(), 404);
        });
    });
    auto bad = http.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
    bad->onComplete([&](HttpRequest& r) {
        ++failCalls;
        EXPECT_NE(r.error(), "");
    });
    EXPECT_EQ(okCalls + failCalls, 0);  // nothing fires inside Get

    ASSERT_TRUE(pollUntil(http, [&] { return chained && chained->isDone(); }));
    for (int i = 0; i < 5; ++i) http.Poll();
    EXPECT_EQ(okCalls, 1);
    EXPECT_EQ(failCalls, 1);
    EXPECT_EQ(chainedCalls, 1);

    // A callback set once the request is finished runs right away, and only the first one.
    int late = 0;
    auto quiet = http.Get(server.url("/ok"));
    ASSERT_TRUE(pollUntil(http, [&] { return quiet->isDone(); }));
    quiet->onComplete([&](HttpRequest&) { ++late; });
    EXPECT_EQ(late, 1);
    quiet->onComplete([&](HttpRequest&) { ++late; });
    http.Poll();
    EXPECT_EQ(late, 1);
    good->onComplete([&](HttpRequest&) { ++late; });
    EXPECT_EQ(late, 1);
}

TEST_F(HttpTest, CancelStopsOneRequestAndDropsItsCallback) {
    Http http;
    bool cancelledFired = false;
    auto slow = http.Get(server.url("/slow"));
    slow->onComplete([&](HttpRequest&) { cancelledFired = true; });
    auto other = http.Get(server.url("/ok"));
    http.Poll();  // the slow request is now connected and waiting
    slow->Cancel();
    EXPECT_TRUE(slow->isDone());
    EXPECT_FALSE(slow->ok());
    EXPECT_EQ(slow->status(), 0);
    EXPECT_EQ(slow->error(), "cancelled");
    ASSERT_TRUE(pollUntil(http, [&] { return other->isDone(); }));
    EXPECT_TRUE(other->ok()) << other->error();
    EXPECT_FALSE(cancelledFired);
    other->Cancel();  // finished: no effect
    EXPECT_TRUE(other->ok());
    EXPECT_EQ(http.pendingCount(), 0u);

    // A request that only the callback refers to (fire and forget) is kept alive by Http.
    int fired = 0;
    http.Get(server.url("/ok"))->onComplete([&](HttpRequest& r) { fired += r.ok(); });
    ASSERT_TRUE(pollUntil(http, [&] { return fired == 1; }));

    // CancelAll, including a request whose callback owns the only other reference to it.
    auto a = http.Get(server.url("/slow"));
    a->onComplete([a](HttpRequest&) {});
    auto b = http.Get("ftp://127.0.0.1/");  // fails before curl sees it: still cancellable
    http.CancelAll();
    EXPECT_EQ(http.pendingCount(), 0u);
    EXPECT_EQ(a->error(), "cancelled");
    EXPECT_EQ(b->error(), "cancelled");
}

TEST_F(HttpTest, DestroyingHttpCancelsRequestsInFlight) {
    std::shared_ptr<HttpRequest> slow, early;
    bool fired = false;
    {
        Http http;
        Http::SetDefault(&http);
        EXPECT_EQ(Http::Default(), &http);
        slow = http.Get(server.url("/slow"));
        slow->onComplete([&](HttpRequest&) { fired = true; });
        early = http.Get("not a url");
        http.Poll();
    }
    EXPECT_EQ(Http::Default(), nullptr);
    EXPECT_FALSE(fired);
    EXPECT_TRUE(slow->isDone());
    EXPECT_EQ(slow->error(), "cancelled");
    EXPECT_TRUE(early->isDone());
    slow->Cancel();  // the Http is gone: harmless
    EXPECT_EQ(slow->error(), "cancelled");
}

TEST(HttpResolver, HostNamesResolveOffTheMainThread) {
    // Without libcurl's threaded resolver every DNS lookup would run inside Poll().
    EXPECT_TRUE(Http::HasAsyncResolver());
}

TEST(HttpLibrary, LibcurlIsLoadedByTheFirstRequestOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a fresh process: another test here may have loaded it already.
    EXPECT_EXIT(
        {
            auto loaded = [] { return dlopen(kCurlLibrary, RTLD_LAZY | RTLD_NOLOAD) != nullptr; };
            Http http;
            http.Poll();
            const bool before = loaded();
            auto request = http.Get("http://127.0.0.1:1/");
            std::exit(!before && loaded() && !request->isDone() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HttpLibrary, AMissingLibraryOrOneThatIsNotLibcurlIsRefusedWithTheReason) {
    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case& c : {Case{"libcurl-missing.so.4", "libcurl-missing.so.4"},
                          Case{"libc.so.6", "libc.so.6 has no curl_global_init"}}) {
        CurlApi api;
        std::string why;
        EXPECT_FALSE(LoadCurlFrom(c.file, api, why)) << c.file;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(api.global_init, nullptr) << c.file;
    }
}

}  // namespace
}  // namespace rc
