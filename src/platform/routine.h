// Routines: C++20 coroutines started on a component and resumed by the engine at the
// timed-call step of a frame.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, Until };

struct RoutineState {
  WaitKind wait = WaitKind::None;
  double until = 0;            // game or real time at which to resume
  uint64_t afterFrame = 0;     // resume no earlier than the frame after this one
  std::function<bool()> predicate;
  bool done = false;
};

class Routine {
 public:
  struct promise_type {
    RoutineState state;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      state.done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }
  bool valid() const { return h_ != nullptr; }

 private:
  Handle h_ = nullptr;
};

// Awaitables. Each records what the routine waits for; the engine resumes it when due.
struct RoutineWait {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);  // takes the predicate over
  void await_resume() const noexcept {}
};

inline RoutineWait WaitSeconds(double s) { return {WaitKind::GameSeconds, s, {}}; }
inline RoutineWait WaitRealSeconds(double s) { return {WaitKind::RealSeconds, s, {}}; }
inline RoutineWait NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
inline RoutineWait WaitUntil(std::function<bool()> p) { return {WaitKind::Until, 0, std::move(p)}; }
inline RoutineWait WaitWhile(std::function<bool()> p) {
  return {WaitKind::Until, 0, [p = std::move(p)] { return !p(); }};
}
