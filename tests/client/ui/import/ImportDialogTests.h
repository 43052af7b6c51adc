#pragma once
// For the tests of the dialogs the import window hands project files to:
// an answer given to the first modal dialog of a class that shows while the
// answer lives, and the number of colours a grabbed window shows (a window
// drawn, not an empty surface).
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <functional>
#include <set>

namespace xqvtest {

template <class D>
class TModalAnswer {
 public:
  explicit TModalAnswer(std::function<void(D*)> anAnswer) : FAnswer(std::move(anAnswer)) {
    FPoll.setInterval(5);
    QObject::connect(&FPoll, &QTimer::timeout, [this] {
      auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
      if (!dialog || FDone || !dialog->isVisible()) return;
      FDone = true;
      FPoll.stop();
      FAnswer(dialog);
    });
    FPoll.start();
  }
  bool Done() const { return FDone; }

 private:
  std::function<void(D*)> FAnswer;
  QTimer FPoll;
  bool FDone = false;
};

inline size_t DistinctColours(const QImage& aShot) {
  std::set<QRgb> colours;
  for (int y = 0; y < aShot.height(); y += 7)
    for (int x = 0; x < aShot.width(); x += 7) colours.insert(aShot.pixel(x, y));
  return colours.size();
}

}  // namespace xqvtest
