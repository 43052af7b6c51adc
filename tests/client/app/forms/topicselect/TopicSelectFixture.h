#pragma once
// The topic selection dialog over the program's container, with a stand-in
// table-of-contents tree answering uiTreeToc:
//   My project (the project topic)
//     Alpha (custom icon 5)
//     Beta
//       Beta one
//         Deep
//       Beta two
//     Gamma
// in the panel's column layout (id 0, caption 4, icon index 10) unless the
// test moves the columns and names them in the answer's properties.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTimer>

#include <functional>
#include <memory>

#include "Xqv.Cli.Forms.Topics.Select.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Di.h"
#include "Xqv.Types.Tree.Entities.h"
#include "XqvTestSupport.h"

namespace topicselecttest {

inline const QString kAlpha = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA1");
inline const QString kBeta = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB2");
inline const QString kBetaOne = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBB1B1");
inline const QString kDeep = QStringLiteral("DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD4");
inline const QString kBetaTwo = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBB2B2");
inline const QString kGamma = QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC3");

// Runs aAnswer on the dialog once it is shown modally.
inline void WhenShown(TwinTopicSelect& aDialog, std::function<void(TwinTopicSelect&)> aAnswer) {
  auto* timer = new QTimer(&aDialog);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, &aDialog, [&aDialog, timer, aAnswer] {
    if (QApplication::activeModalWidget() != &aDialog) return;
    timer->stop();
    timer->deleteLater();
    aAnswer(aDialog);
  });
  timer->start();
}

class TopicSelectFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    Events = c.Resolve<IXqvCliServiceEvents>();
    FAnswer = Events->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anObject) {
      if (aType != uiTreeToc || !AnswerTree) return;
      anObject.ObjectInstance = &Main;
      anObject.Properties = Properties;
    });
    Fill(0, 4, 10);
    Main.SetSourceModel(&Model);
  }
  void TearDown() override {
    Events->OnUIControlNeeded().Remove(FAnswer);
    Main.SetSourceModel(nullptr);
    xqv::di::GlobalContainer().Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }

  // The main tree with its id, caption and icon columns at these places.
  void Fill(int anIdColumn, int aCaptionColumn, int anIconColumn) {
    Model.clear();
    Model.setColumnCount(qMax(anIdColumn, qMax(aCaptionColumn, anIconColumn)) + 1);
    const auto row = [&](const QString& anId, const QString& aCaption, int anIcon) {
      QList<QStandardItem*> cells;
      for (int i = 0; i < Model.columnCount(); ++i) cells << new QStandardItem(QStringLiteral("x%1").arg(i));
      cells[anIdColumn]->setText(anId);
      cells[aCaptionColumn]->setText(aCaption);
      cells[anIconColumn]->setText(QString::number(anIcon));
      return cells;
    };
    QList<QStandardItem*> project = row(XQV_PROJECT_TOPIC_ID, QStringLiteral("My project"), -1);
    Model.appendRow(project);
    project[0]->appendRow(row(kAlpha, QStringLiteral("Alpha"), 5));
    QList<QStandardItem*> beta = row(kBeta, QStringLiteral("Beta"), -1);
    project[0]->appendRow(beta);
    QList<QStandardItem*> betaOne = row(kBetaOne, QStringLiteral("Beta one"), -1);
    beta[0]->appendRow(betaOne);
    betaOne[0]->appendRow(row(kDeep, QStringLiteral("Deep"), -1));
    beta[0]->appendRow(row(kBetaTwo, QStringLiteral("Beta two"), -1));
    project[0]->appendRow(row(kGamma, QStringLiteral("Gamma"), -1));
  }

  std::shared_ptr<TwinTopicSelect> Dialog() {
    return std::dynamic_pointer_cast<TwinTopicSelect>(
        xqv::di::GlobalContainer().Resolve<IXqvCliFormTopicsSelect>());
  }
  // The dialog's node of a topic.
  static QModelIndex Node(TwinTopicSelect& aDialog, const QString& anId) { return aDialog.tvTopics->FindById(anId); }

  xqvtest::TempDir FConfig;
  QByteArray FPreviousConfig;
  std::shared_ptr<IXqvCliServiceEvents> Events;
  TXqvTreeList Main;
  QStandardItemModel Model;
  TXqvPairList Properties;
  bool AnswerTree = true;

 private:
  int FAnswer = 0;
};

}  // namespace topicselecttest
