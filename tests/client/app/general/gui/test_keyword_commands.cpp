// The general module's keyword commands offscreen over a copy of the sample
// project, the keywords panel answering for its selection and a shown edit
// widget as the editing actions' default control. After each group the
// project is saved and closed, and sqlite3 reads the rows of "keywords" and
// "topics_keywords" against those of the copy before it was opened.
#include <QLineEdit>

#include "../../panels/keywords/KeywordsFixture.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Edit.h"
#include "XqvRichViewEdit.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"

namespace {

class KeywordCommands : public KeywordsFixture {
 protected:
  void SetUp() override {
    KeywordsFixture::SetUp();
    ASSERT_FALSE(OpenSampleCopy().isEmpty());
    E = new TXqvRichViewEdit(Window.get());
    XqvEditorHelper->SetupEditorProperties(E);
    E->setMinimumHeight(80);
    Window->layout()->addWidget(E);
    ControlPanel->Default = &E->HostedControl();
    ShowPanel();
    Tree->expandAll();
    // The project keyword's own caption as the server stores it.
    for (const QString& line : Lines(KeywordsBefore))
      if (line.endsWith(QLatin1String(">Writing"))) Root = line.left(line.size() - 8);
  }
  void TearDown() override {
    ControlPanel->Default = nullptr;
    KeywordsFixture::TearDown();
  }
  void Text(const QString& aText) {
    TCustomRVData& doc = E->RichViewEdit().RVData();
    doc.Clear();
    doc.AddNL(aText, 0, 0);
    E->Editor().ClearUndo();
    E->Format();
  }
  void Select(int aStart, int aLength) {
    E->RichViewEdit().SetLinearSelection(aStart, aLength);
    E->AfterEdit();
  }
  void FocusEditor() {
    E->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(E->FocusedEx());
  }
  void CloseCaptionEditor() {
    if (QLineEdit* e = OpenEditor()) QTest::keyClick(e, Qt::Key_Escape);
  }
  // The stored rows of the copy before it was opened, with some added and
  // some removed, sorted.
  static QStringList Changed(const QString& aBefore, const QStringList& anAdded, const QStringList& aRemoved = {}) {
    QStringList rows = Lines(aBefore);
    for (const QString& r : aRemoved) EXPECT_TRUE(rows.removeOne(r)) << r.toStdString();
    rows << anAdded;
    rows.sort();
    return rows;
  }
  QStringList Sorted(const QString& aText) {
    QStringList rows = Lines(aText);
    rows.sort();
    return rows;
  }

  TXqvRichViewEdit* E = nullptr;
  QString Root;
};

TEST_F(KeywordCommands, AddKeywordFromTheSelectionAndAsChildren) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString topic = TopicId(QStringLiteral("Keywords"));
  SetTopic(topic);
  // The words with the blanks around them: the keyword takes the words.
  Text(QStringLiteral("Use the  Printer setup  window."));
  Select(7, 17);
  FocusKeyword(KeywordId(QStringLiteral("Writing")));
  ASSERT_TRUE(Run("actnKeywordAdd"));
  const QString printer = KeywordId(QStringLiteral("Printer setup"));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(printer), XQV_PROJECT_KEYWORD_ID);
  EXPECT_TRUE(XqvTopicsKeywords->AreTopicAndKeywordAssociated(topic, printer));
  // It is the current keyword, focused, its caption editor open.
  EXPECT_EQ(XqvUI->GetCurrentKeyword(), printer);
  EXPECT_EQ(TXqvKeywordsModel::KeyOf(Tree->FocusedSourceIndex()), printer);
  EXPECT_TRUE(Tree->IsEditing());
  CloseCaptionEditor();
  EXPECT_EQ(Image(printer), 2);

  // Two children of one keyword, no selection: the second caption is made
  // unique.
  E->Editor().Deselect();
  const QString library = KeywordId(QStringLiteral("Library"));
  QStringList children;
  for (int i = 0; i < 2; ++i) {
    FocusKeyword(library);
    ASSERT_TRUE(Run("actnKeywordAddChild"));
    CloseCaptionEditor();
    children << XqvUI->GetCurrentKeyword();
    EXPECT_EQ(XqvKeywords->GetKeywordParent(children.last()), library);
  }
  const QString first = XqvKeywords->GetKeywordCaption(children[0]);
  const QString second = XqvKeywords->GetKeywordCaption(children[1]);
  EXPECT_EQ(first, QStringLiteral("New keyword"));
  EXPECT_NE(second.toLower(), first.toLower());

  // Called directly with the project keyword current: the caption applies.
  FocusKeyword(XQV_PROJECT_KEYWORD_ID);
  Commands->AddKeyword(QStringLiteral("  Glossary "), false);
  const QString glossary = KeywordId(QStringLiteral("Glossary"));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(glossary), XQV_PROJECT_KEYWORD_ID);

  SaveAndClose();
  EXPECT_EQ(Sorted(StoredKeywords()),
            Changed(KeywordsBefore, {Root + QStringLiteral(">Printer setup"), Root + QStringLiteral(">Glossary"),
                                     QStringLiteral("Library>") + first, QStringLiteral("Library>") + second}));
  EXPECT_EQ(Sorted(StoredAssociations()),
            Changed(AssociationsBefore,
                    {QStringLiteral("Keywords|Printer setup"), QStringLiteral("Keywords|Glossary"),
                     QStringLiteral("Keywords|") + first, QStringLiteral("Keywords|") + second}));
}

TEST_F(KeywordCommands, AssociationMovesAndDelete) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString topic = TopicId(QStringLiteral("Formatting text"));
  SetTopic(topic);
  const QString writing = KeywordId(QStringLiteral("Writing"));
  const QString formatting = KeywordId(QStringLiteral("Formatting"));
  const QString tables = KeywordId(QStringLiteral("Tables"));
  // The focused keyword is associated: all three lose the topic; then the
  // focused one is not: all three get it.
  FocusKeyword(writing);
  SelectAlso(formatting);
  SelectAlso(tables);
  ASSERT_TRUE(Run("actnKeywordAssociation"));
  EXPECT_EQ(TopicKeywords(topic), QStringList());
  EXPECT_FALSE(Gui->Action(QStringLiteral("actnKeywordAssociation"))->isChecked());
  ASSERT_TRUE(Run("actnKeywordAssociation"));
  EXPECT_EQ(TopicKeywords(topic),
            (QStringList{QStringLiteral("Formatting"), QStringLiteral("Tables"), QStringLiteral("Writing")}));
  EXPECT_TRUE(Gui->Action(QStringLiteral("actnKeywordAssociation"))->isChecked());

  // Right puts Tables under its previous sibling, left back beside its parent.
  FocusKeyword(tables);
  ASSERT_TRUE(Run("actnKeywordMoveRight"));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(tables), formatting);
  FocusKeyword(tables);
  ASSERT_TRUE(Run("actnKeywordMoveLeft"));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(tables), writing);
  // A child of the project keyword goes no further left.
  FocusKeyword(writing);
  ASSERT_TRUE(Run("actnKeywordMoveLeft"));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(writing), XQV_PROJECT_KEYWORD_ID);

  // Delete answered No keeps everything; Yes takes the children too.
  FocusKeyword(writing);
  Dialogs->Then({mrNo});
  ASSERT_TRUE(Run("actnKeywordDelete"));
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Are you sure you want to delete the selected keywords and their "
                                                 "children ? This action can't be undone."));
  EXPECT_EQ(Dialogs->Last().DlgType, mtConfirmation);
  EXPECT_TRUE(Frame->NodeOf(writing).isValid());
  Dialogs->Then({mrYes});
  FocusKeyword(writing);
  ASSERT_TRUE(Run("actnKeywordDelete"));
  EXPECT_FALSE(Frame->NodeOf(writing).isValid());
  EXPECT_FALSE(Frame->NodeOf(formatting).isValid());
  EXPECT_EQ(XqvKeywords->GetKeywordList(false).size(), 9);

  SaveAndClose();
  EXPECT_EQ(Sorted(StoredKeywords()),
            Changed(KeywordsBefore, {},
                    {Root + QStringLiteral(">Writing"), QStringLiteral("Writing>Formatting"),
                     QStringLiteral("Writing>Tables")}));
  QStringList gone;
  for (const QString& row : Lines(AssociationsBefore))
    if (row.endsWith(QLatin1String("|Writing")) || row.endsWith(QLatin1String("|Formatting")) ||
        row.endsWith(QLatin1String("|Tables")))
      gone << row;
  EXPECT_EQ(Sorted(StoredAssociations()), Changed(AssociationsBefore, {}, gone));
}

TEST_F(KeywordCommands, AddToKeywordsTakesTheWordAtTheCaretAndReusesATopLevelKeyword) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString lists = TopicId(QStringLiteral("Lists"));
  const QString tablesTopic = TopicId(QStringLiteral("Tables"));
  const struct {
    QString Topic;
    const char* Text;
    int Caret;
  } runs[] = {{lists, "Set the Printer first", 10}, {tablesTopic, "The PRINTER dialog", 6}};
  for (const auto& r : runs) {
    SetTopic(r.Topic);
    Text(QString::fromUtf8(r.Text));
    E->RichViewEdit().SetLinearCaretPos(r.Caret);
    FocusEditor();
    ASSERT_TRUE(Run("actnTopicAddToKeywords"));
  }
  int printers = 0;
  QString printer;
  for (const TXqvKeywordsInfo& k : XqvKeywords->GetKeywordList(false))
    if (k.Caption.compare(QLatin1String("printer"), Qt::CaseInsensitive) == 0) ++printers, printer = k.Id;
  EXPECT_EQ(printers, 1);
  EXPECT_EQ(XqvKeywords->GetKeywordCaption(printer), QStringLiteral("Printer"));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(printer), XQV_PROJECT_KEYWORD_ID);
  EXPECT_EQ(Image(printer), 2);  // the panel follows the current topic's keywords
  // Without the focus in the editor the command does nothing.
  Tree->setFocus();
  QApplication::processEvents();
  Text(QStringLiteral("Scanner"));
  ASSERT_TRUE(Run("actnTopicAddToKeywords"));
  SaveAndClose();
  EXPECT_EQ(Sorted(StoredKeywords()), Changed(KeywordsBefore, {Root + QStringLiteral(">Printer")}));
  EXPECT_EQ(Sorted(StoredAssociations()),
            Changed(AssociationsBefore, {QStringLiteral("Lists|Printer"), QStringLiteral("Tables|Printer")}));
}

}  // namespace
