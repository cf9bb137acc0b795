#pragma once
// Timed routines as C++20 coroutines:
//
//     Routine showCoinAnimation(int spinsCount) { ...; co_await seconds(1); ... }
//     startRoutine(showCoinAnimation(n));
//
// A routine runs up to its first wait at once, when it is called. A wait of d seconds made in
// frame F resumes in frame F + max(1, round(60 d)), in the routine step of the frame. A started
// routine belongs to a component and dies with it; an unstarted one dies with its Routine value.
#include <coroutine>
#include <exception>
#include <utility>

class Routine {
public:
    struct promise_type {
        long resumeFrame = 0;  // frame in which the routine's current wait ends
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool done() const { return !handle_ || handle_.done(); }
    Handle release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Frame number of the running engine's current frame (defined by the engine).
long routineCurrentFrame();
// Frames a wait of `secs` lasts: max(1, round(60 * secs)).
long framesForSeconds(float secs);

struct WaitSeconds {
    float secs;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().resumeFrame = routineCurrentFrame() + framesForSeconds(secs);
    }
    void await_resume() const noexcept {}
};

inline WaitSeconds seconds(float secs) { return WaitSeconds{secs}; }
