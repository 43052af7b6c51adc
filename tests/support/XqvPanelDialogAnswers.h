#pragma once
// Answers for the rich-text editing dialogs a control panel creates: each
// dialog is checked against the next queued answer (its object name), filled
// and accepted or rejected once it runs; a dialog with no answer left fails
// the test and is rejected. A target that includes this header links the
// rich-text actions.
#include <QDialog>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "Xqv.RichText.ControlPanel.h"

namespace xqvtest {

struct TPanelDialogAnswer {
  QString Name;
  std::function<void(QDialog&)> Fill;
  bool Ok = true;
};

// Installs the answering on aPanel; anAnswers must outlive the panel's use.
// aSeen, when given, receives the object name of every form created.
inline void XqvAnswerPanelDialogs(TRVAControlPanel& aPanel, std::deque<TPanelDialogAnswer>& anAnswers,
                                  QStringList* aSeen = nullptr) {
  aPanel.OnCreateForm = [&anAnswers, aSeen](TRVAControlPanel&, QWidget* f) {
    if (aSeen) *aSeen << f->objectName();
    auto* d = qobject_cast<QDialog*>(f);
    if (!d) return;
    if (anAnswers.empty()) {
      ADD_FAILURE() << "unexpected dialog " << f->objectName().toStdString();
      QTimer::singleShot(0, d, [d] { d->reject(); });
      return;
    }
    TPanelDialogAnswer a = anAnswers.front();
    anAnswers.pop_front();
    EXPECT_EQ(f->objectName(), a.Name);
    QTimer::singleShot(0, d, [d, a] {
      if (a.Fill) a.Fill(*d);
      if (a.Ok) d->accept();
      if (d->isVisible()) d->reject();
    });
  };
}

}  // namespace xqvtest
