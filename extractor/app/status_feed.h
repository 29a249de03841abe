#pragma once
// The status text during an extraction: the latest path met, with the window repainted now and
// then while the work goes on, but no input taken.
#include <QElapsedTimer>
#include <QLabel>
#include <string>
#include <string_view>

class StatusFeed {
 public:
  explicit StatusFeed(QLabel* status) : status_(status) {}

  /// Notes `path` as the latest met. At most every few hundredths of a second it is shown and
  /// pending paint and timer events run; user input waits until the work has ended.
  void Show(std::string_view path);

  /// While the work waits: pending paint and timer events run, at most every few hundredths of
  /// a second, so the window does not look hung.
  void Wait();

  /// Shows the latest path met, if any, so the text holds it when the work ends.
  void Finish();

 private:
  void Display();
  QLabel* status_;
  QElapsedTimer clock_;
  std::string last_;
  bool pending_ = false;
};
