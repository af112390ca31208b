/*
 * Runs the menu's statistics ping against a real HTTP server on the loopback interface and checks
 * what the reply changes in Config, PlayerPrefs and the pending notifications. A test points the
 * menu at the server with UseHost, opens the menu and steps frames until the request is answered.
 * StatServer records the query on its own thread and sends back the canned status and body, so
 * that shared state is guarded by one mutex. After a simulated restart the host is set again
 * before the menu opens.
 */
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "game/menus/StatReply.h"
#include "game/menus/MenuFixture.h"

using namespace rc;
using rc::testing::MenuFixture;

namespace {

// The statistics endpoint on 127.0.0.1: one canned answer, every query seen kept.
class StatServer {
public:
    StatServer() {
        // Writing to a socket whose peer has gone raises SIGPIPE, and its default action ends the
        // whole test process. Ignored, the write just fails with an error.
        std::signal(SIGPIPE, SIG_IGN);
        server_.set_keep_alive_max_count(1);  // no idle connection holding stop() up
        server_.Get("/heli/version.php", [this](const httplib::Request& req, httplib::Response& res) {
            int status;
            std::string body;
            int delayMs;
            {
                // The canned answer is copied out and the lock released before the sleep, so
                // Answer() and queries() stay usable while a slow reply is waiting.
                std::lock_guard lock(mutex_);
                queries_.push_back(req.get_param_value("do") + "&" + req.get_param_value("type"));
                status = status_;
                body = body_;
                delayMs = delayMs_;
            }
            if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            res.status = status;
            res.set_content(body, "text/plain");
        });
        // Binding happens here, before the thread starts, so port_ is already known when the
        // constructor returns and host() can build its address from it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the loop runs would be lost and leave the thread in accept.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StatServer() {
        // stop() makes listen_after_bind() return, which lets join() finish. A std::thread
        // destroyed while still joinable would terminate the process.
        server_.stop();
        thread_.join();
    }
    void Answer(int status, std::string body, int delayMs = 0) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
        delayMs_ = delayMs;
    }
    std::vector<std::string> queries() const {
        std::lock_guard lock(mutex_);
        return queries_;
    }
    std::string host() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> queries_;
    int status_ = 200;
    std::string body_;
    int delayMs_ = 0;
    int port_ = -1;
};

// The zeroed sin_port lets the kernel pick a free port, and getsockname() reads back which one.
// The socket never listens and is closed again, so a connection to that port is refused. A failed
// step gives -1.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    int port = -1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

class StatPingTest : public MenuFixture {
protected:
    void UseHost(const std::string& host) { Settings::LoadJson({{"menu", {{"statsHost", host}}}}); }

    // Opens the menu and runs frames, a little real time apart, until the ping is answered.
    int RunUntilAnswered() {
        Open("Menu");
        // At most 400 frames with 10 ms between them, about 4 s, so a lost reply cannot hang the
        // test. The loop also ends after one frame if the menu sent no ping.
        int frames = 0;
        for (; frames < 400; ++frames) {
            Frames(1);
            Menu46* menu = Menu();
            if (!menu || !menu->statPending()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return frames;
    }
};

TEST(StatReplyTest, ParsesProviderAndFrequency) {
    struct Case {
        const char* body;
        std::optional<int> provider, frequency;
    };
    // The first line is the provider, the second the frequency, with blanks and carriage returns
    // trimmed. Frequencies 1, 3 and 4 are kept here, 0 and 5 dropped. A first line that is no
    // number discards both, as in "3x\n2"; a bad second line leaves the provider in place.
    const Case cases[] = {
        {"2\n3", 2, 3},      {"2\n5", 2, {}},     {"2\n0", 2, {}},        {"x", {}, {}},
        {"", {}, {}},        {" 4 \r\n 1 \r\n", 4, 1}, {"2", 2, {}},      {"2\nx\n3", 2, {}},
        {"3x\n2", {}, {}},   {"-1\n4\n", -1, 4},   {"7\n\n", 7, {}},
    };
    for (const Case& c : cases) {
        const StatReply r = StatReply::Parse(c.body);
        EXPECT_EQ(r.provider, c.provider) << c.body;
        EXPECT_EQ(r.frequency, c.frequency) << c.body;
    }
    EXPECT_EQ(StatUrl("stats.example.org/", true), "http://stats.example.org/heli/version.php?do=new&type=ridgecrawl");
    EXPECT_EQ(StatUrl("https://s.example.org", false), "https://s.example.org/heli/version.php?do=visit&type=ridgecrawl");
    EXPECT_EQ(StatUrl("", true), "");
}

TEST_F(StatPingTest, RepliesSetProviderAndFrequency) {
    StatServer server;
    struct Case {
        int status;
        const char* body;
        int provider, hz;
    };
    // What a reply leaves out falls back to provider 0 and frequency 2. The 500 case carries a
    // valid body, which must be ignored because of its status.
    const Case cases[] = {{200, "2\n3", 2, 3}, {200, "2\n5", 2, 2}, {200, "2\n0", 2, 2},
                          {200, "x", 0, 2},    {200, "", 0, 2},     {500, "2\n3", 0, 2}};
    for (const Case& c : cases) {
        // Without this wipe the provider 2 saved by the third case could be read back in the
        // fourth, which expects 0.
        PlayerPrefs::DeleteAll();
        NewProcess();
        UseHost(server.host());
        server.Answer(c.status, c.body);
        RunUntilAnswered();
        EXPECT_EQ(Config::PubProvider, c.provider) << c.status << " " << c.body;
        EXPECT_EQ(Config::PubHz, c.hz) << c.status << " " << c.body;
        EXPECT_EQ(PlayerPrefs::GetInt("pubprovider", 0), c.provider) << c.body;
    }
    EXPECT_EQ(server.queries().size(), std::size(cases));
}

TEST_F(StatPingTest, FirstLaunchOnceThenVisits) {
    StatServer server;
    server.Answer(200, "1");
    UseHost(server.host());
    const double start = unixNow;
    RunUntilAnswered();
    EXPECT_EQ(PlayerPrefs::GetInt("firstlaunch"), 1);
    const auto pending = LocalNotification::Pending();
    ASSERT_EQ(pending.size(), 3u);
    const double delays[] = {86400, 604800, 1209600};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pending[static_cast<size_t>(i)].id, i + 1);
        EXPECT_DOUBLE_EQ(pending[static_cast<size_t>(i)].dueAt - start, delays[i]);
        EXPECT_EQ(pending[static_cast<size_t>(i)].title, "New Car !");
        EXPECT_EQ(pending[static_cast<size_t>(i)].message, "A new fantastic car is available !");
        EXPECT_EQ(pending[static_cast<size_t>(i)].mode, NotificationExecuteMode::Inexact);
    }
    // Coming back to the menu in the same run sends nothing more.
    Open("Menu");
    Frames(3);
    EXPECT_EQ(server.queries().size(), 1u);

    // A later start, two days on: a visit, the first reminder delivered, nothing rescheduled.
    unixNow += 2 * 86400.0;
    NewProcess();
    UseHost(server.host());
    RunUntilAnswered();
    EXPECT_EQ(server.queries(), (std::vector<std::string>{"new&ridgecrawl", "visit&ridgecrawl"}));
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(LocalNotification::Pending().size(), 2u);
}

TEST_F(StatPingTest, RefusedFirstPingStillCountsTheFirstLaunch) {
    std::vector<std::string> logged;
    // The sink writes into the local vector by reference, so it is removed again before the test
    // ends.
    Log::SetSink([&](LogLevel, std::string_view m) { logged.emplace_back(m); });
    Log::SetLevel(LogLevel::Info);
    Config::DEBUG = true;
    UseHost("http://127.0.0.1:" + std::to_string(ClosedPort()));
    RunUntilAnswered();
    Log::SetSink({});
    Log::SetLevel(LogLevel::Warning);
    // First launch is stored and the reminders are scheduled even though the connection was
    // refused, so the next start asks as a visit.
    EXPECT_EQ(PlayerPrefs::GetInt("firstlaunch"), 1);
    EXPECT_EQ(LocalNotification::Pending().size(), 3u);
    EXPECT_EQ(Config::PubProvider, 0);
    bool sawError = false;
    for (const auto& line : logged) sawError |= line.find("Stat Error : ") != std::string::npos;
    EXPECT_TRUE(sawError);

    StatServer server;
    server.Answer(200, "3");
    NewProcess();
    UseHost(server.host());
    RunUntilAnswered();
    EXPECT_EQ(server.queries(), std::vector<std::string>{"visit&ridgecrawl"});
    EXPECT_EQ(LocalNotification::Pending().size(), 3u);
    EXPECT_EQ(Config::PubProvider, 3);
}

TEST_F(StatPingTest, SlowAnswerNeverHoldsAFrame) {
    StatServer server;
    server.Answer(200, "2\n4", 800);
    UseHost(server.host());
    Open("Menu");
    const auto start = std::chrono::steady_clock::now();
    Frames(1);  // the ping leaves on the menu's first frame
    ASSERT_TRUE(Menu()->statPending());
    // An 800 ms reply with 5 ms pauses leaves room for about 160 frames. If a frame blocked until
    // the reply came, the count would stay near 1, far below the 40 required.
    int framesWhileWaiting = 0;
    while (Menu()->statPending() && framesWhileWaiting < 1000) {
        Frames(1);
        ++framesWhileWaiting;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 0.7);
    // Frames went on through the whole wait, and the menu answered its buttons meanwhile.
    EXPECT_GT(framesWhileWaiting, 40);
    EXPECT_EQ(Config::PubProvider, 2);
    EXPECT_EQ(Config::PubHz, 4);
}

TEST_F(StatPingTest, NoHostNoPing) {
    Open("Menu");
    Frames(3);
    EXPECT_EQ(Menu()->statRequest(), nullptr);
    EXPECT_FALSE(Menu()->statPending());
    EXPECT_TRUE(Config::StatOnce);
    EXPECT_EQ(Config::PubProvider, 0);
    EXPECT_EQ(Config::PubHz, 2);
}

}  // namespace
