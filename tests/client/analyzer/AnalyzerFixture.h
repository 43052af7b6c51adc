#pragma once
// A new project over the real server library with the editor functions and
// the program's item classes, and small documents built item by item and
// stored as topic or snippet contents.
#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>
#include <memory>

#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "XqvProgramFixture.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& aText, std::ostream* anOut) { *anOut << aText.toStdString(); }
QT_END_NAMESPACE

namespace analyzertest {

// A document under construction: text styles 0 (plain) and Link (a
// hyperlink style), and helpers that append items.
struct TDoc {
  TRVDocumentData Data;
  int Link = 0;
  TDoc() {
    TFontInfo link;
    link.Jump = true;
    link.Style = fsUnderline;
    link.Color = 0xFF0000;
    link.Standard = false;
    Link = Data.Style().TextStyles.Add(link);
  }
  // Text; aNewPara starts a paragraph.
  TDoc& Text(const QString& aText, bool aNewPara = false) {
    Data.AddNL(aText, 0, aNewPara || Data.ItemCount() == 0 ? 0 : -1);
    return *this;
  }
  TDoc& LinkText(const QString& aText, const QString& aTarget) {
    Data.AddNL(aText, Link, Data.ItemCount() == 0 ? 0 : -1, aTarget);
    return *this;
  }
  TDoc& Anchor(const QString& aName) {
    Data.SetCheckpointInfo(Data.ItemCount() - 1, QString(), aName, false);
    return *this;
  }
  // AddItem continues the paragraph for a paragraph number of -1.
  static void Continue(TCustomRVItemInfo& anItem, bool aSame) { anItem.ParaNo = aSame ? -1 : 0; }
  TDoc& Picture(const QString& aName) {
    auto p = std::make_unique<TXqvRVGraphicItemInfo>();
    Continue(*p, Data.ItemCount() > 0);
    Data.AddItem(aName, std::move(p));
    return *this;
  }
  TDoc& Item(TRVItemPtr anItem, const QString& aName = {}) {
    Continue(*anItem, Data.ItemCount() > 0);
    Data.AddItem(aName, std::move(anItem));
    return *this;
  }
  template <class T>
  TDoc& LibRef(const QString& aLibItemId) {
    auto r = std::make_unique<T>(0, QStringLiteral("ref"));
    r->SetLibItemId(aLibItemId);
    return Item(std::move(r));
  }
  TDoc& Condition(const QString& anOperation, const QString& aCondition) {
    auto c = std::make_unique<TXqvRVItemConditional>(0, anOperation);
    c->SetCondition(aCondition);
    return Item(std::move(c));
  }
  // A table whose cells get the texts (row by row); a cell with an empty
  // text gets a picture of aPictureInCells when that is given.
  TDoc& Table(int aRows, int aCols, const QStringList& aTexts, const QString& aPictureInCells = {}) {
    auto t = std::make_unique<TRVTableItemInfo>(aRows, aCols);
    for (int r = 0; r < aRows; ++r)
      for (int c = 0; c < aCols; ++c) {
        TRVTableCellData* cell = t->Cell(r, c);
        cell->Clear();
        const QString text = aTexts.value(r * aCols + c);
        if (text.isEmpty() && !aPictureInCells.isEmpty()) {
          auto p = std::make_unique<TXqvRVGraphicItemInfo>();
          cell->AddItem(aPictureInCells, std::move(p));
        } else {
          cell->AddNL(text, 0, 0);
        }
      }
    Data.AddItem(QString(), std::move(t));
    return *this;
  }
  QByteArray Bytes() const { return RVSaveToBytes(Data, Data.RVFOptions); }
};

inline void StoreTopic(const QString& aTopicId, const TDoc& aDoc) {
  QBuffer b;
  b.setData(aDoc.Bytes());
  b.open(QIODevice::ReadOnly);
  XqvTopics->SetTopicContent(aTopicId, &b);
}

// The stored document of a topic or a library item, read into a document.
inline std::unique_ptr<TRVDocumentData> Stored(const QString& anId, bool isSnippet = false) {
  std::unique_ptr<QBuffer> b = isSnippet ? XqvLibraryItems->GetItemContent(anId) : XqvTopics->GetTopicContent(anId);
  auto d = std::make_unique<TRVDocumentData>();
  if (!b || !RVLoadFromBytes(*d, b->data())) return nullptr;
  return d;
}

class TAnalyzerFixture : public xqvtest::TProgramFixture {
 protected:
  // The answer of a message box: the button pressed.
  static xqvtest::TDialogAnswer Pressed(int aResult) {
    xqvtest::TDialogAnswer a;
    a.Result = aResult;
    return a;
  }
  void BeforeDataConnection() override {
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    XqvRegisterRichViewItemClasses();
  }
  void SetUp() override {
    TProgramFixture::SetUp();
    Project = NewProject();
    ASSERT_FALSE(Project.isEmpty());
  }
  QString NewTopic(const QString& aCaption, const TDoc* aDoc = nullptr, int aKind = 0) {
    const QString id = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(id, aCaption);
    if (aKind != 0) XqvTopics->SetTopicKind(id, aKind);
    if (aDoc) StoreTopic(id, *aDoc);
    return id;
  }
  QString NewItem(const QString& aCaption, int aKind) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemCaption(id, aCaption);
    XqvLibraryItems->SetItemKind(id, aKind);
    XqvLibraryItems->SetItemSource(id, xlsStored);
    return id;
  }
  QString NewSnippet(const QString& aCaption, const TDoc& aDoc) {
    const QString id = NewItem(aCaption, xlkSnippet);
    XqvLibraryItems->SetItemContentFromBytes(id, aDoc.Bytes());
    return id;
  }
  // Saves, closes and opens the project again: what is read afterwards
  // comes from the project file.
  void SaveAndReopen() {
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    ASSERT_FALSE(XqvProjects->OpenProject(Project, false).isEmpty());
  }
  QString Project;
};

}  // namespace analyzertest
