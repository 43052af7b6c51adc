#pragma once
// The editor dialogs over the program's container: a new project with a few
// topics,
//   Project (the project topic)
//     Alpha      anchors "intro", "cell_one" (in a table cell)
//     Beta       no anchors
//       Beta one anchor "deep"
//     Gamma
// a stand-in table-of-contents tree answering uiTreeToc (the panel's column
// layout: id 0, caption 4, icon index 10) and a shown editor that is the
// control panel's editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardItemModel>
#include <QTimer>

#include <functional>
#include <memory>

#include "EditorCommandsFixture.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.Types.Tree.Entities.h"
#include "u_Cli_Func_Topics.h"

namespace dialogstest {

// Runs anAnswer once aDialog is the active modal window.
inline void WhenShown(QWidget* aDialog, std::function<void()> anAnswer) {
  auto* timer = new QTimer(aDialog);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, aDialog, [aDialog, timer, anAnswer] {
    if (QApplication::activeModalWidget() != aDialog) return;
    timer->stop();
    timer->deleteLater();
    anAnswer();
  });
  timer->start();
}

class TDialogsFixture : public xqvtest::TEditorCommandsFixture {
 protected:
  void SetUp() override {
    TEditorCommandsFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    QStringList ids;
    XqvTopics->CreateMultipleTopics({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("\tBeta one"),
                                     QStringLiteral("Gamma")},
                                    XQV_PROJECT_TOPIC_ID, &ids);
    ASSERT_EQ(ids.size(), 4);
    Alpha = ids[0], Beta = ids[1], BetaOne = ids[2], Gamma = ids[3];
    WriteContent(Alpha, {QStringLiteral("intro")}, QStringLiteral("cell_one"));
    WriteContent(Beta, {}, QString());
    WriteContent(BetaOne, {QStringLiteral("deep")}, QString());
    FillToc();
    FAnswer = Events->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anObject) {
      if (aType != uiTreeToc || !AnswerToc) return;
      anObject.ObjectInstance = &Toc;
      anObject.Properties = TXqvPairList();
    });
    ASSERT_NO_FATAL_FAILURE(ShowEditor());
  }
  void TearDown() override {
    Events->OnUIControlNeeded().Remove(FAnswer);
    Toc.SetSourceModel(nullptr);
    TEditorCommandsFixture::TearDown();
  }

  // A topic's content: one paragraph per anchor name, each anchored, and a
  // one-cell table whose text carries aCellAnchor when it is not empty.
  void WriteContent(const QString& aTopic, const QStringList& anAnchors, const QString& aCellAnchor) {
    QObject* temp = XqvEditor->CreateTemporaryEditor();
    TCustomRichView* view = RVControlOf(temp);
    TCustomRVData& d = view->RVData();
    d.Clear();
    d.AddNL(QStringLiteral("Text of the topic"), 0, 0);
    for (const QString& a : anAnchors) {
      d.AddNL(QStringLiteral("Part ") + a, 0, 0);
      d.SetCheckpointInfo(d.ItemCount() - 1, QString(), a, false);
    }
    if (!aCellAnchor.isEmpty()) {
      auto table = std::make_unique<TRVTableItemInfo>(1, 1);
      TRVTableCellData* cell = table->Cell(0, 0);
      cell->Clear();
      cell->AddNL(QStringLiteral("In a cell"), 0, 0);
      cell->SetCheckpointInfo(0, QString(), aCellAnchor, false);
      d.AddItem(QString(), std::move(table));
    }
    XqvEditor->SetAsTopicContent(temp, aTopic);
    XqvEditor->DestroyTemporaryEditor(temp);
  }

  void FillToc() {
    Model.clear();
    Model.setColumnCount(11);
    const auto row = [&](const QString& anId, const QString& aCaption) {
      QList<QStandardItem*> cells;
      for (int i = 0; i < 11; ++i) cells << new QStandardItem();
      cells[0]->setText(anId);
      cells[4]->setText(aCaption);
      cells[10]->setText(QStringLiteral("-1"));
      return cells;
    };
    QList<QStandardItem*> project = row(XQV_PROJECT_TOPIC_ID, QStringLiteral("Project"));
    Model.appendRow(project);
    project[0]->appendRow(row(Alpha, QStringLiteral("Alpha")));
    QList<QStandardItem*> beta = row(Beta, QStringLiteral("Beta"));
    project[0]->appendRow(beta);
    beta[0]->appendRow(row(BetaOne, QStringLiteral("Beta one")));
    project[0]->appendRow(row(Gamma, QStringLiteral("Gamma")));
    Toc.SetSourceModel(&Model);
  }

  TCustomRichViewEdit& Edit() { return E->RichViewEdit(); }
  TCustomRVData& Doc() { return Edit().RVData(); }

  QString Alpha, Beta, BetaOne, Gamma;
  TXqvTreeList Toc;
  QStandardItemModel Model;
  bool AnswerToc = true;

 private:
  int FAnswer = 0;
};

}  // namespace dialogstest
