// How long one Poll() takes while a download meets a hostile or broken server: a frame has no
// room for a network stall, so the slowest Poll() of each fault is the figure (target: < 5 ms).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/Http.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Serves one route per fault on a loopback port, from a thread of its own. Handlers run on
// httplib's threads while the destructor runs on another, so stopping_ is atomic, and the two
// long-running routes keep checking it so that shutdown need not wait for them to finish.
class FaultServer {
public:
    FaultServer() {
        server_.set_keep_alive_timeout(1);
        server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Five seconds far outlasts the client's 300 ms timeout; sleeping in 5 ms slices lets
            // shutdown cut the wait short.
            const auto until = Clock::now() + 5s;
            while (!stopping_ && Clock::now() < until) std::this_thread::sleep_for(5ms);
            res.set_content("late", "text/plain");
        });
        server_.Get("/reset", [](const httplib::Request&, httplib::Response& res) {
            // Declares 100000 bytes but delivers 1000: the first call has offset 0 and writes, the
            // next has offset 1000 and returns false, so httplib drops the connection with 99000
            // bytes still owed.
            res.set_content_provider(100000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset != 0) return false;
                const std::string part(1000, 'x');
                sink.write(part.data(), part.size());
                return true;
            });
        });
        server_.Get("/huge", [this](const httplib::Request&, httplib::Response& res) {
            // The 2 GiB are produced in 64 KiB blocks as the client reads, never held whole. A
            // failed write, as when the client has gone, ends the transfer.
            res.set_content_provider(size_t{2} << 30, "application/octet-stream", [this](size_t, size_t, httplib::DataSink& sink) {
                if (stopping_) return false;
                const std::string block(64 * 1024, 'x');
                return sink.write(block.data(), block.size());
            });
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        // The target is built per request because port_ is still -1 while the routes are being
        // registered.
        server_.Get("/to-http", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(url("/ok")); });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
        // Binding on this thread sets port_ before the server thread starts, so url() needs no
        // lock.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() that lands before the accept loop runs is lost; wait until it runs.
        while (port_ > 0 && !server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~FaultServer() {
        // The flag goes up before stop() and join(), so that a handler still in its loop returns
        // and the thread can finish before the members are destroyed.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int port_ = -1;
};

FaultServer& Server() {
    static FaultServer server;
    return server;
}

// A localhost port with nothing listening on it.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed sin_port asks the kernel to pick a free port, which getsockname then reads back.
    // The result stays -1 if any call fails.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = -1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// The values index kNames and are passed as the benchmark argument, so both lists must keep the
// same order, with kGood first and kToFile last.
enum Fault { kGood, kRefused, kSlow, kReset, kHuge, kLoop, kToHttp, kToFile };

// One request per iteration, polled like a 1 ms frame loop until it finishes. The iteration's
// time is the sum of its Poll() calls (what the frames paid); the counters give the slowest one.
void BM_PollUnderFault(benchmark::State& state) {
    // Writing to a socket whose peer has closed raises SIGPIPE, which by default would end the
    // whole process, and the server lives in it too.
    std::signal(SIGPIPE, SIG_IGN);
    const auto fault = static_cast<Fault>(state.range(0));
    rc::HttpOptions opts;
    opts.timeout = 300ms;
    std::string url;
    switch (fault) {
        case kGood: url = Server().url("/ok"); break;
        case kRefused: url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"; break;
        case kSlow: url = Server().url("/slow"); break;
        case kReset: url = Server().url("/reset"); break;
        case kHuge: url = Server().url("/huge"); break;
        case kLoop: url = Server().url("/loop"); break;
        case kToHttp:
            url = Server().url("/to-http");
            opts.requireHttpsRedirects = true;
            break;
        case kToFile: url = Server().url("/to-file"); break;
    }
    rc::Http http;
    std::vector<double> polls;
    // Room for 65536 samples: five iterations of at most 5 s, with at least 1 ms between polls,
    // give no more than about 25000.
    polls.reserve(1 << 16);
    std::size_t failures = 0;
    for (auto _ : state) {
        auto request = http.Get(url, opts);
        double spent = 0;
        // Ends the loop even if the request never finishes; such a request is counted as a failure
        // below.
        const auto deadline = Clock::now() + 5s;
        while (!request->isDone() && Clock::now() < deadline) {
            const auto before = Clock::now();
            http.Poll();
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
            polls.push_back(us);
            spent += us;
            std::this_thread::sleep_for(1ms);
        }
        // Only the good request may succeed; for every other fault, ok() being true is the wrong
        // outcome.
        if (!request->isDone() || request->ok() != (fault == kGood)) ++failures;
        // Manual time is in seconds, so 250 us of polling is reported as 0.00025; the sleeps
        // between polls are left out.
        state.SetIterationTime(spent * 1e-6);
    }
    std::sort(polls.begin(), polls.end());
    const double worst = polls.empty() ? 0 : polls.back();
    state.counters["polls"] = benchmark::Counter(static_cast<double>(polls.size()), benchmark::Counter::kAvgIterations);
    // With 1000 sorted samples this picks index 990; the index stays below the size for any
    // non-empty list.
    state.counters["p99_poll_us"] = polls.empty() ? 0 : polls[polls.size() * 99 / 100];
    state.counters["max_poll_us"] = worst;
    state.counters["under_5ms"] = worst < 5000 ? 1 : 0;
    // A fault that did not end the way it should (or a good request that failed) spoils the figure.
    state.counters["wrong_outcomes"] = static_cast<double>(failures);
}

const char* const kNames[] = {"good", "refused", "slow_past_timeout", "reset_mid_body", "claims_2GiB",
                              "redirect_loop", "redirect_to_http", "redirect_to_file"};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The iteration count is fixed because the library otherwise repeats until enough manual time
    // adds up, which could take very long when short polls are separated by uncounted sleeps.
    for (int f = kGood; f <= kToFile; ++f)
        benchmark::RegisterBenchmark((std::string("PollUnderFault/") + kNames[f]).c_str(), BM_PollUnderFault)
            ->Arg(f)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
