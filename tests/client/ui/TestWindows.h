/*
 * Both types override virtual hooks of their base class and note what arrives in public fields,
 * which a test reads after driving the window. Broadcast messages are recorded first and then
 * handed on, so the inherited handling still runs. The form can also be steered through fields set
 * beforehand: its show hook can throw, its close query can refuse, and its after-show hook can run
 * a callback.
 */
#pragma once
// A base window and a base frame that count their hooks, for the tests.
#include <QList>

#include <functional>

#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Forms.h"
#include "Xqv.Frames.h"
#include "Xqv.SysUtils.h"

namespace xqvtest {

class TTestForm : public TXqvForm {
 public:
  explicit TTestForm(const QString& aName = QStringLiteral("winTest"), QWidget* aParent = nullptr)
      : TXqvForm(aParent) {
    setObjectName(aName);
    resize(400, 300);
  }
  int Shows = 0;
  int AfterShows = 0;
  bool AllowClose = true;
  bool ThrowOnShow = false;
  QList<unsigned> Messages;
  std::function<void()> AfterShow;

  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override {
    Messages << aMsg;
    TXqvForm::HandleBroadcastMessage(aMsg, aWParam, aLParam);
  }

 protected:
  void FormShow() override {
    ++Shows;
    // The count has already gone up, so a show that fails is still counted.
    if (ThrowOnShow) throw Exception(QStringLiteral("The show hook failed"));
  }
  bool FormCloseQuery() override { return AllowClose; }
  void OnAfterShow() override {
    ++AfterShows;
    // Calling an empty std::function would throw std::bad_function_call, hence the test.
    if (AfterShow) AfterShow();
  }
};

class TTestFrame : public TXqvFrame {
 public:
  explicit TTestFrame(const QString& aName = QStringLiteral("frmTest"), QWidget* aParent = nullptr)
      : TXqvFrame(aParent) {
    setObjectName(aName);
  }
  QList<bool> Shows;  // the first-time flag of each OnShow
  int Hides = 0;
  int AfterShows = 0;
  int ParentShows = 0;
  int ParentHides = 0;
  QList<unsigned> Messages;

  // One entry per call, so the length of the list is also the number of shows.
  void OnShow(bool aIsFirstTime) override { Shows << aIsFirstTime; }
  void OnHide() override { ++Hides; }
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override {
    Messages << aMsg;
    TXqvFrame::HandleBroadcastMessage(aMsg, aWParam, aLParam);
  }

 protected:
  void OnAfterShow() override { ++AfterShows; }
  void OnParentFormShow() override { ++ParentShows; }
  void OnParentFormHide() override { ++ParentHides; }
};

}  // namespace xqvtest
