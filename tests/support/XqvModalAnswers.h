#pragma once
// For widget tests: answers the modal windows that come up while a test
// waits in exec(), in order. A window that finds no answer left is rejected
// and fails the test; answers left over fail it too. Needs a QApplication
// (xqv_test(WIDGETS ...)).
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

#include <gtest/gtest.h>

namespace xqvtest {

class TModalAnswers {
 public:
  using TAnswer = std::function<void(QWidget* aWindow)>;
  explicit TModalAnswers(std::deque<TAnswer> aAnswers) : FAnswers(std::move(aAnswers)) {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible()) return;
      if (FAnswers.empty()) {
        ADD_FAILURE() << "an unexpected window: " << qPrintable(w->windowTitle());
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        return;
      }
      TAnswer answer = std::move(FAnswers.front());
      FAnswers.pop_front();
      answer(w);
    });
    FTimer.start();
  }
  ~TModalAnswers() { EXPECT_TRUE(FAnswers.empty()) << FAnswers.size() << " answers left"; }
  TModalAnswers(const TModalAnswers&) = delete;
  TModalAnswers& operator=(const TModalAnswers&) = delete;

 private:
  std::deque<TAnswer> FAnswers;
  QTimer FTimer;
};

}  // namespace xqvtest
