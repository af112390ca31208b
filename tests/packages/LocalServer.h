// A real HTTP server on 127.0.0.1 for the services' tests: routes set by each test, requests recorded.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rc::testing {

// The handler runs on the server's threads while the test runs on its own, so routes_ and seen_
// are touched only under mutex_. Routes can be set or replaced while the server is running.
class LocalServer {
public:
    // A multimap keeps a query key that is sent more than once.
    struct Seen {
        std::string path;
        std::multimap<std::string, std::string> params;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string type = "application/octet-stream";
    };

    LocalServer() {
        // Writing to a connection that the client has already closed raises SIGPIPE, which would
        // end the test process. The setting is process-wide and stays after the server is gone.
        std::signal(SIGPIPE, SIG_IGN);
        // One request per connection, so no idle kept-alive connection holds up a worker when the
        // server stops.
        server_.set_keep_alive_max_count(1);
        // One pattern takes GET requests for any path, so those without a route are recorded too
        // and get the 404.
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Reply reply{404, "not found", "text/plain"};
            {
                // The lock covers just the recording and the lookup. The reply is copied out, so
                // Route may replace the entry while the response is being filled in.
                std::lock_guard lock(mutex_);
                seen_.push_back({req.path, {req.params.begin(), req.params.end()}});
                if (auto it = routes_.find(req.path); it != routes_.end()) reply = it->second;
            }
            res.status = reply.status;
            res.set_content(reply.body, reply.type);
        });
        // Binding before the thread starts means the port is known when the constructor returns.
        // If it fails, no thread is started and running() stays false.
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the accept loop runs would be lost and leave the thread in accept for ever.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() { Stop(); }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    void Stop() {
        // Covers a failed bind, where no thread was started, and a second call, as when the
        // destructor follows an explicit Stop.
        if (!thread_.joinable()) return;
        server_.stop();
        thread_.join();
    }

    void Route(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(reply);
    }
    std::vector<Seen> seen() const {
        // Returns a copy made under the lock, which later requests cannot change.
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::size_t count(const std::string& path) const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& s : seen_) n += s.path == path;
        return n;
    }
    // Requests whose path starts with `prefix` ("/" counts them all).
    std::size_t countPrefix(const std::string& prefix) const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        // Searching backwards from position 0 can match only at the start: "/a" counts "/a/1" and
        // "/ab" but not "/b/a".
        for (const auto& s : seen_) n += s.path.rfind(prefix, 0) == 0;
        return n;
    }
    bool running() const { return port_ > 0 && server_.is_running(); }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Reply> routes_;
    std::vector<Seen> seen_;
    int port_ = -1;
};

// A localhost port with nothing listening on it: bound once, then released.
inline int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0 from the empty initialiser, which asks the system for a free one;
    // getsockname then reads back which it chose. Any failure returns -1.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace rc::testing
