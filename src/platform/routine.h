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
// The awaiter is trivially destructible on purpose: GCC 12 may destroy the temporaries of a
// co_await expression twice, so the predicate lives on the heap and the routine's state takes
// it over when the routine suspends.
struct RoutineWait {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()>* predicate = nullptr;  // owned until await_suspend takes it
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

inline RoutineWait WaitSeconds(double s) { return {WaitKind::GameSeconds, s, nullptr}; }
inline RoutineWait WaitRealSeconds(double s) { return {WaitKind::RealSeconds, s, nullptr}; }
inline RoutineWait NextFrame() { return {WaitKind::NextFrame, 0, nullptr}; }
template <class F>
RoutineWait WaitUntil(F&& p) {
  return {WaitKind::Until, 0, new std::function<bool()>(std::forward<F>(p))};
}
template <class F>
RoutineWait WaitWhile(F&& p) {
  return {WaitKind::Until, 0,
          new std::function<bool()>([q = std::function<bool()>(std::forward<F>(p))] { return !q(); })};
}
