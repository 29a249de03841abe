#pragma once
// Lets a busy loop hand control to the user interface now and then: the check is a clock read,
// so it may be called for every entry of a walk.
#include <chrono>
#include <functional>

namespace lister {

class YieldThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  /// `pump` runs when at least `interval` has passed since it last ran (or since construction).
  YieldThrottle(std::chrono::milliseconds interval, std::function<void()> pump)
      : interval_(interval), pump_(std::move(pump)), last_(Clock::now()) {}

  /// Runs the pump when its time has come; otherwise returns at once.
  void Tick() {
    if (Clock::now() - last_ < interval_) return;
    pump_();
    last_ = Clock::now();
  }

  void SetInterval(std::chrono::milliseconds interval) { interval_ = interval; }

 private:
  std::chrono::milliseconds interval_;
  std::function<void()> pump_;
  Clock::time_point last_;
};

}  // namespace lister
