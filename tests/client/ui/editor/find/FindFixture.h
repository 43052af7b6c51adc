#pragma once
// The program's container with the general module and the editor functions
// over the real server library, a new project, and topics whose documents
// the tests write item by item: paragraphs, hyperlinks, tables with cells,
// pictures named by a library item id.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QStringList>
#include <functional>
#include <memory>

#include "../../../app/general/gui/EditorCommandsFixture.h"
#include "Xqv.Cli.Forms.FindAndReplace.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Items.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace findtest {

// One paragraph (or with aSamePara the continuation of the last one).
inline void Para(TCustomRVData& aData, const QString& aText, int aStyleNo = 0, const QString& aTag = {},
                 bool aSamePara = false) {
  aData.AddNL(aText, aStyleNo, aSamePara ? -1 : 0, aTag);
}

// A hyperlink run at the end of the last paragraph.
inline void Link(TCustomRichViewEdit& anEdit, const QString& aText, TXqvHyperlinkKind aKind, const QString& aParam1,
                 const QString& aParam2 = {}) {
  TXqvHyperlinkInfo info;
  info.Kind = aKind;
  info.Param1 = aParam1;
  info.Param2 = aParam2;
  const int jump = anEdit.Editor().GetHyperlinkStyleNo(0);
  Para(anEdit.RVData(), aText, jump, XqvEditorHelper->SetHyperlinkInfoToString(info), true);
}

// A one-row table whose cells each hold one paragraph; a cell text that
// starts with "pic:" holds a picture named by the rest.
inline void Table(TCustomRVData& aData, const QStringList& aCells) {
  auto table = std::make_unique<TRVTableItemInfo>(1, int(aCells.size()));
  for (int c = 0; c < aCells.size(); ++c) {
    TRVTableCellData* cell = table->Cell(0, c);
    cell->Clear();
    if (aCells[c].startsWith(QLatin1String("pic:"))) {
      cell->AddNL(QStringLiteral("before "), 0, 0);
      cell->AddPicture(aCells[c].mid(4), -1);
    } else {
      cell->AddNL(aCells[c], 0, 0);
    }
  }
  table->ParaNo = 0;
  aData.AddItem(QString(), std::move(table));
}

class TFindFixture : public xqvtest::TEditorCommandsFixture {
 protected:
  void SetUp() override {
    TEditorCommandsFixture::SetUp();
    Project = NewProject();
    ASSERT_FALSE(Project.isEmpty());
  }

  QString AddTopic(const QString& aCaption, const std::function<void(TCustomRichViewEdit&)>& aFill) {
    const QString id = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(id, aCaption);
    if (aFill) {
      QObject* e = XqvEditor->CreateTemporaryEditor();
      auto* edit = dynamic_cast<TCustomRichViewEdit*>(e);
      edit->Editor().Clear();
      edit->RVData().Clear();
      aFill(*edit);
      XqvEditor->SetAsTopicContent(e, id);
      XqvEditor->DestroyTemporaryEditor(e);
    }
    return id;
  }
  QString AddTextTopic(const QString& aCaption, const QStringList& aParagraphs) {
    return AddTopic(aCaption, [&](TCustomRichViewEdit& e) {
      for (const QString& p : aParagraphs) Para(e.RVData(), p);
    });
  }
  // The topic's stored document as plain text (paragraphs joined by "|").
  static QString StoredText(const QString& aTopic) {
    QObject* e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->SetContent(e, XqvTopics->GetTopicContent(aTopic).get());
    QString text = dynamic_cast<TCustomRichViewEdit*>(e)->RVData().GetPlainText();
    XqvEditor->DestroyTemporaryEditor(e);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("|"));
    if (text.endsWith(QLatin1Char('|'))) text.chop(1);
    return text;
  }
  static QByteArray StoredBytes(const QString& aTopic) {
    const auto buffer = XqvTopics->GetTopicContent(aTopic);
    return buffer ? buffer->data() : QByteArray();
  }

  QString Project;
};

// With the find and replace window made for each test.
class TFindWindowFixture : public TFindFixture {
 protected:
  void SetUp() override {
    TFindFixture::SetUp();
    if (HasFatalFailure()) return;
    W = std::make_unique<TwinFindAndReplace>();
  }
  void TearDown() override {
    W.reset();
    TFindFixture::TearDown();
  }
  std::unique_ptr<TwinFindAndReplace> W;
};

}  // namespace findtest
