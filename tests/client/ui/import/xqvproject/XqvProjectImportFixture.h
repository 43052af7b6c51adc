#pragma once
// A second project made with the real server library for the import dialog
// tests (topics in three levels, a library folder that sorts after an item
// alphabetically, an external picture, two keywords, one linked to two
// topics), the open project beside it, and helpers that run the dialog and
// read its trees.
#include <functional>

#include "ImportDialogTests.h"
#include "ImportersFixture.h"
#include "Xqv.Cli.Forms.Import.XqvProject.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_TopicsKeywords.h"

namespace xqvtest {

class TXqvProjectImportFixture : public TImportersFixture {
 protected:
  void SetUp() override {
    TImportersFixture::SetUp();
    Current = Project;
    Other = FDir.file(QStringLiteral("other.xqv"));
    ASSERT_FALSE(XqvProjects->NewProject(Other).isEmpty());
    // Only what the test makes (the built-in variables stay: they cannot go).
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false))
      if (XqvTopics->GetTopicParent(t.Id) == XqvTopics->GetProjectTopic()) XqvTopics->DeleteTopic(t.Id);
    XqvKeywords->DeleteAllKeywords();
    for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({}))
      if (i.Kind != 4 && i.Id != XqvLibraryItems->GetProjectItem()) XqvLibraryItems->DeleteItem(i.Id);
    // Topics in three levels, in an order of their own.
    const QString guide = Topic("Guide", XqvTopics->GetProjectTopic());
    Topic("Install", guide);
    const QString use = Topic("Use", guide);
    Topic("Daily work", use);
    const QString faq = Topic("FAQ", XqvTopics->GetProjectTopic());
    // Library: a folder that sorts after an item alphabetically, an item in
    // it, and a picture kept in an external file.
    const QString lib = XqvLibraryItems->GetProjectItem();
    const QString zoo = Item("Zoo", 8, 1, lib);
    Item("Tiger", 5, 1, zoo);
    Item("aardvark", 1, 2, lib);
    // Keywords, one linked to two topics.
    const QString kw = XqvKeywords->CreateKeyword();
    XqvKeywords->SetKeywordCaption(kw, QStringLiteral("setup"));
    XqvTopicsKeywords->AssociateTopicWithKeyword(guide, kw);
    XqvTopicsKeywords->AssociateTopicWithKeyword(faq, kw);
    KeywordTopics = XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(kw);
    const QString lone = XqvKeywords->CreateKeyword();
    XqvKeywords->SetKeywordCaption(lone, QStringLiteral("alone"));
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    ASSERT_FALSE(XqvProjects->OpenProject(Current, false).isEmpty());
    Win = new TwinImportXqvProject();
  }
  void TearDown() override {
    delete Win;
    TImportersFixture::TearDown();
  }
  QString Topic(const QString& aCaption, const QString& aParent) {
    const QString id = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(id, aCaption);
    XqvTopics->MoveTopic(id, aParent, xtamAddChild);
    return id;
  }
  QString Item(const QString& aCaption, int aKind, int aSource, const QString& aParent) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->MoveItem(id, aParent, xlamAddChild);
    XqvLibraryItems->SetItemCaption(id, aCaption);
    XqvLibraryItems->SetItemKind(id, aKind);
    XqvLibraryItems->SetItemSource(id, aSource);
    return id;
  }
  // Runs ImportProject; while the dialog is shown, aWhileShown looks at it
  // and closes it.
  bool Run(const QString& aFile, const std::function<void()>& aWhileShown) {
    TModalAnswer<TwinImportXqvProject> answer([&](TwinImportXqvProject*) { aWhileShown(); });
    const bool result = Win->ImportProject(aFile);
    Shown = answer.Done();
    return result;
  }
  // A tree as an outline: a tab per level, then the caption, "[x]" when
  // checked; the column aExtra appended after " | " when given.
  static QStringList TreeOutline(TXqvTreeList* aTree, int aExtra = -1) {
    QStringList out;
    aTree->ForEachNode([&](const QModelIndex& aNode, int) {
      int level = 0;
      for (QModelIndex p = aNode.parent(); p.isValid(); p = p.parent()) ++level;
      QString line = QString(level, QLatin1Char('\t')) + aNode.data().toString();
      if (aTree->FindProxy()->IsChecked(aNode)) line += QStringLiteral(" [x]");
      if (aExtra >= 0) line += QStringLiteral(" | ") + aNode.siblingAtColumn(aExtra).data().toString();
      out << line;
      return true;
    });
    return out;
  }
  bool ElementChecked(const QString& anId) const {
    return Win->tvElements->FindProxy()->IsChecked(Win->FindElementNode(anId));
  }
  void CheckElement(const QString& anId, bool doCheck) {
    Win->tvElements->FindProxy()->SetChecked(Win->FindElementNode(anId), doCheck);
  }
  QString Current, Other;
  QStringList KeywordTopics;
  TwinImportXqvProject* Win = nullptr;
  bool Shown = false;
};

}  // namespace xqvtest
