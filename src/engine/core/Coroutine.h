// Routines that wait and resume on the main thread: C++20 coroutines with the usual wait kinds.
//
//   Routine Blink() {
//       co_await Seconds{0.5f};          // scaled game time
//       co_await RealSeconds{1};         // unscaled, goes on while the game is paused
//       co_await NextFrame{};
//       co_await Until{[this] { return ready; }};
//   }
//   StartCoroutine(Blink());
//
// A routine runs synchronously up to its first co_await. Its owner's scheduler resumes it after
// the frame's Update; it is destroyed with its owner, or when the owner's object is deactivated.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace rc {

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, Until };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double duration = 0;   // for Seconds/RealSeconds: how long, turned into a deadline on scheduling
    double deadline = 0;
    std::function<bool()> until;
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        bool* doneFlag = nullptr;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    bool done() const { return !h_ || h_.done(); }
    Handle release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

namespace detail {
template <WaitKind K>
struct TimedAwait {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        h.promise().wait.kind = K;
        h.promise().wait.duration = seconds;
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait.kind = WaitKind::NextFrame; }
    void await_resume() const noexcept {}
};

// Waits for scaled game time: stops while Time::timeScale is 0.
struct Seconds : detail::TimedAwait<WaitKind::Seconds> {
    explicit Seconds(double s) : TimedAwait{s} {}
};

// Waits for real time, paused game or not.
struct RealSeconds : detail::TimedAwait<WaitKind::RealSeconds> {
    explicit RealSeconds(double s) : TimedAwait{s} {}
};

// Resumes on the first frame in which the predicate holds (checked once a frame).
struct Until {
    std::function<bool()> pred;
    bool await_ready() const { return pred(); }
    void await_suspend(Routine::Handle h) {
        h.promise().wait.kind = WaitKind::Until;
        h.promise().wait.until = std::move(pred);
    }
    void await_resume() const noexcept {}
};

}  // namespace rc
