// The topic properties panel offscreen over a copy of the sample project:
// its rows, edits stored and read back, the aliases through the list
// editor, the custom property commands with their messages and rules, the
// changes made elsewhere, and what a save leaves in the project file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include "../../main/TopicToolsFixture.h"
#include "Xqv.Cli.Forms.ListEditor.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "f_Cli_TopicProperties.h"
#include "u_Cli_Func_TopicsMeta.h"
#include "u_Cli_Func_TopicsProperties.h"

namespace {

// Runs the sqlite3 command line tool as a separate process, so the result is what the project file
// holds on disk and not what the program keeps in memory. Call it after SaveAndClose(). A nonzero
// exit code fails the test but does not stop it; the output is still returned, without its last
// line break.
QString Sql(const QString& aFile, const QString& aQuery) {
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QString::fromUtf8(r.out).trimmed();
}

const char* const kExists = "This property already exists. Make sure that you choose a unique property name.";
const char* const kRenameFailed =
    "An error occurred while renaming this property. Make sure that the property exists first.";

// Drives the panel through its grid and its command methods, without showing it. Dialogs are
// answered from replies queued beforehand, so each test queues them in the order in which the
// command will ask.
class TopicProperties : public TTopicToolsFixture {
 protected:
  void SetUp() override {
    TTopicToolsFixture::SetUp();
    // A fatal assertion in the base SetUp() leaves only that function. Without this check the
    // lines below would go on with a project that was not set up.
    if (HasFatalFailure()) return;
    auto frame = xqv::di::GlobalContainer().Resolve<IXqvCliFrameTopicPropertiesPanel>();
    F = dynamic_cast<TfrmTopicProperties*>(frame.get());
    ASSERT_TRUE(F);
    Held = frame;
    // The panel was made after the first change: the next one fills it.
    MakeCurrent(Topics[1]);
    G = F->grdCustomTopicProperties();
  }
  void TearDown() override {
    // The panel's reference is given up before the base fixture takes down what the panel works
    // on. F and G must not be used after this.
    Held.reset();
    TTopicToolsFixture::TearDown();
  }
  TXqvVerticalGridRow* R(const char* aName) const { return G->RowByName(QLatin1String(aName)); }
  TXqvVerticalGridRow* Custom() const { return R("xqv_grp_cu5t0m_xqv"); }
  // Gives each custom row as "caption=value" in grid order, so one comparison covers keys, values
  // and order. A property without a value gives "Audience=".
  QStringList CustomKeys() const {
    QStringList keys;
    for (const TXqvVerticalGridRow* r : G->RowsOf(Custom())) keys << r->Caption() + QLatin1Char('=') + r->Value().toString();
    return keys;
  }
  // Finds a custom row by its exact caption, with case, or gives nullptr. Callers dereference the
  // result at once, so the key must have a row. Ask again after an edit instead of keeping the
  // pointer, because the rows are made anew.
  TXqvVerticalGridRow* CustomRow(const QString& aKey) const {
    for (TXqvVerticalGridRow* r : G->RowsOf(Custom()))
      if (r->Caption() == aKey) return r;
    return nullptr;
  }
  // Queues a confirmed text entry for a dialog that opens later, so it has to come before the
  // command that asks.
  void Answer(const QString& aText) {
    xqvtest::TDialogAnswer a;
    a.Confirm = true;
    a.Values = {aText};
    Dialogs->Then(a);
  }
  // Queues the button that closes a later message box: below, 7 stands for No and 6 for Yes.
  void Press(int aResult) {
    xqvtest::TDialogAnswer a;
    a.Result = aResult;
    Dialogs->Then(a);
  }
  void Add(const QString& aKey) {
    Answer(aKey);
    F->actnTopicCustomPropertyAddExecute();
  }

  // Owns the panel for the length of a test; F and G are plain pointers into it.
  std::shared_ptr<IXqvCliFrameTopicPropertiesPanel> Held;
  TfrmTopicProperties* F = nullptr;
  TXqvVerticalGrid* G = nullptr;
};

TEST_F(TopicProperties, RowsOfATopicWithoutCustomProperties) {
  // The empty custom group and the row count below hold only if the sample topic starts without
  // custom properties.
  ASSERT_TRUE(XqvTopicsProperties->GetTopicCustomPropertiesList(Topics[1]).isEmpty());
  struct TRow {
    const char* Name;
    const char* Caption;
    const char* Category;
  };
  const TRow rows[] = {{"xqv_sys_d35cr1pt10n_xqv", "Description", "xqv_grp_5y5t3m_xqv"},
                       {"xqv_sys_h31p1d_xqv", "Help id", "xqv_grp_5y5t3m_xqv"},
                       {"xqv_sys_h31pctx_xqv", "Help context", "xqv_grp_5y5t3m_xqv"},
                       {"xqv_sys_h3lpaliases_xqv", "Aliases", "xqv_grp_h7ml_xqv"},
                       {"xqv_sys_p4g3brak3b3fore_xqv", "Page break before", "xqv_grp_r3p0rt_xqv"}};
  for (const TRow& r : rows) {
    TXqvVerticalGridRow* row = R(r.Name);
    ASSERT_TRUE(row) << r.Name;
    EXPECT_EQ(row->Caption(), QLatin1String(r.Caption));
    EXPECT_EQ(row->Category(), R(r.Category));
  }
  EXPECT_EQ(R("xqv_grp_cu5t0m_xqv")->Caption(), QStringLiteral("Custom Properties"));
  // Four category rows and the five property rows listed above; a custom property would add to
  // this.
  EXPECT_EQ(G->RowCount(), 9);
  EXPECT_TRUE(G->RowsOf(Custom()).isEmpty());
  EXPECT_EQ(R("xqv_sys_h31p1d_xqv")->Value().toString(), XqvTopics->GetTopicHelpId(Topics[1]));
  EXPECT_EQ(R("xqv_sys_h31pctx_xqv")->Value().toInt(), XqvTopics->GetTopicHelpContext(Topics[1]));
  EXPECT_FALSE(R("xqv_sys_p4g3brak3b3fore_xqv")->Value().toBool());
  // Category and system rows leave Rename and Delete disabled.
  for (const char* name : {"xqv_grp_5y5t3m_xqv", "xqv_sys_d35cr1pt10n_xqv", "xqv_grp_cu5t0m_xqv",
                           "xqv_sys_h3lpaliases_xqv"}) {
    // The commands' enabled state follows the focused row, so the focus moves before each check.
    G->SetFocusedRow(R(name));
    EXPECT_TRUE(F->actnTopicCustomPropertyAdd()->isEnabled()) << name;
    EXPECT_FALSE(F->actnTopicCustomPropertyRename()->isEnabled()) << name;
    EXPECT_FALSE(F->actnTopicCustomPropertyDelete()->isEnabled()) << name;
  }
}

TEST_F(TopicProperties, SystemRowsStoreAndReadBack) {
  const QString t = Topics[1];
  G->CommitEdit(*R("xqv_sys_d35cr1pt10n_xqv"), QStringLiteral("Described here"));
  EXPECT_EQ(XqvTopics->GetTopicDescription(t), QStringLiteral("Described here"));
  // The ribbon shows what the panel stored for the current topic.
  EXPECT_EQ(Ed("edBarTopicDescription")->Text(), QStringLiteral("Described here"));
  // Offers a help id that another topic already has. The topic must end up with a different one,
  // and the test reads it back instead of assuming its form; the panel and the ribbon must both
  // show that stored id, not the typed one.
  const QString taken = XqvTopics->GetTopicHelpId(Topics[2]);
  G->CommitEdit(*R("xqv_sys_h31p1d_xqv"), taken);
  const QString stored = XqvTopics->GetTopicHelpId(t);
  EXPECT_NE(stored, taken);
  EXPECT_EQ(R("xqv_sys_h31p1d_xqv")->Value().toString(), stored);
  EXPECT_EQ(Ed("edBarTopicId")->Text(), stored);
  G->CommitEdit(*R("xqv_sys_h31pctx_xqv"), 321);
  EXPECT_EQ(XqvTopics->GetTopicHelpContext(t), 321);
  G->CommitEdit(*R("xqv_sys_p4g3brak3b3fore_xqv"), true);
  // The default passed here is false, so true can only come from the stored value.
  EXPECT_TRUE(XqvTopicsMeta->GetItemMetaBoolValue(t, QStringLiteral("PageBreakBefore"), false));

  // A description typed in the ribbon: shown for the current topic only.
  SelectInToc(2);  // topics 0 and 1
  Type("edBarTopicDescription", QStringLiteral("From the ribbon"));
  EXPECT_EQ(R("xqv_sys_d35cr1pt10n_xqv")->Value().toString(), QStringLiteral("From the ribbon"));
  // Topics[4] is not the current topic, so a change to it must leave the panel's rows as they
  // were.
  XqvTopics->SetTopicDescription(Topics[4], QStringLiteral("Not shown"));
  EXPECT_EQ(R("xqv_sys_d35cr1pt10n_xqv")->Value().toString(), QStringLiteral("From the ribbon"));
  XqvTopics->SetTopicHelpId(Topics[4], QStringLiteral("other-topic"));
  EXPECT_EQ(R("xqv_sys_h31p1d_xqv")->Value().toString(), stored);

  SaveAndClose();
  EXPECT_EQ(Sql(Project, QStringLiteral("select value from topicsmeta where key = 'PageBreakBefore' and idtopic = '%1'")
                             .arg(t))
            ,
            QStringLiteral("-1"));  // the content API's stored truth
  // sqlite3 puts "|" between columns, so one string checks all three. The description is the
  // ribbon's text, which replaced "Described here".
  EXPECT_EQ(Sql(Project, QStringLiteral("select description, helpid, helpcontext from topics where idtopics = '%1'").arg(t)),
            QStringLiteral("From the ribbon|%1|321").arg(stored));
}

TEST_F(TopicProperties, AliasesThroughTheListEditor) {
  const QString t = Topics[1];
  TXqvVerticalGridRow* aliases = R("xqv_sys_h3lpaliases_xqv");
  EXPECT_EQ(aliases->DisplayText(aliases->Value()), QStringLiteral("0 alias(es)"));
  // Written past the panel, so the row shows it only once the topic is made current again. The
  // text is split at "|": "a|b|c" counts as 3.
  XqvTopicsMeta->SetItemMetaStringValue(t, QStringLiteral("Aliases"), QStringLiteral("a|b|c"));
  MakeCurrent(t);
  EXPECT_EQ(aliases->DisplayText(aliases->Value()), QStringLiteral("3 alias(es)"));
  // What the row's box shows.
  QWidget* box = G->itemWidget(aliases->Item(), 1);
  ASSERT_TRUE(box);
  ASSERT_TRUE(box->findChild<QLineEdit*>());
  EXPECT_EQ(box->findChild<QLineEdit*>()->text(), QStringLiteral("3 alias(es)"));

  // The button: one alias deleted and one added, then OK.
  Answer(QStringLiteral("d"));
  // Must be set before the click: OnButtonClick() returns only after the editor has closed, and
  // the timer fires inside the editor's own event loop.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* editor = dynamic_cast<TwinListEditor*>(w); editor && editor->isVisible()) {
        // Removing row 0 turns a|b|c into b|c; adding then takes the queued answer "d", which
        // gives b|c|d.
        editor->lbItems->setCurrentRow(0);
        editor->actnRemoveItemExecute();
        editor->actnAddItemExecute();
        editor->done(1);
      }
  });
  aliases->OnButtonClick(*aliases);
  EXPECT_EQ(XqvTopicsMeta->GetItemMetaStringValue(t, QStringLiteral("Aliases")), QStringLiteral("b|c|d"));
  // One out and one in leaves the count at 3, so only the stored string above proves the change.
  EXPECT_EQ(aliases->DisplayText(aliases->Value()), QStringLiteral("3 alias(es)"));
  // Cancel stores nothing.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* editor = dynamic_cast<TwinListEditor*>(w); editor && editor->isVisible()) {
        // Takes "b" out inside the editor, then leaves by Cancel; the topic must still have b|c|d.
        editor->lbItems->setCurrentRow(0);
        editor->actnRemoveItemExecute();
        editor->done(2);
      }
  });
  aliases->OnButtonClick(*aliases);
  EXPECT_EQ(XqvTopicsMeta->GetItemMetaStringValue(t, QStringLiteral("Aliases")), QStringLiteral("b|c|d"));

  SaveAndClose();
  EXPECT_EQ(Sql(Project, QStringLiteral("select value from topicsmeta where key = 'Aliases' and idtopic = '%1'").arg(t)),
            QStringLiteral("b|c|d"));
}

TEST_F(TopicProperties, CustomPropertyCommandsAndTheirRules) {
  const QString t = Topics[1];
  Add(QStringLiteral("Audience"));
  Add(QStringLiteral("Level"));
  EXPECT_EQ(CustomKeys(), QStringList({QStringLiteral("Audience="), QStringLiteral("Level=")}));
  EXPECT_TRUE(CustomRow(QStringLiteral("Audience"))->Name().startsWith(QLatin1String("cst")));
  // The prefix "cst" and 32 more characters; the row's name is not made from the property's key.
  EXPECT_EQ(CustomRow(QStringLiteral("Audience"))->Name().size(), 35);

  // An existing key (the content API's comparison, without case) is
  // refused with the message, nothing stored.
  Answer(QStringLiteral("audience"));
  // The command opens two dialogs, first the key prompt and then the message, so the replies are
  // queued in that order.
  Press(1);
  F->actnTopicCustomPropertyAddExecute();
  EXPECT_EQ(Dialogs->Last().Text, QLatin1String(kExists));
  EXPECT_EQ(XqvTopicsProperties->GetTopicCustomPropertiesList(t).size(), 2);
  // An empty answer ends the command.
  Answer(QString());
  F->actnTopicCustomPropertyAddExecute();
  EXPECT_EQ(XqvTopicsProperties->GetTopicCustomPropertiesList(t).size(), 2);

  // A value typed into a custom row is stored; the grid is rebuilt after
  // the edit.
  G->CommitEdit(*CustomRow(QStringLiteral("Level")), QStringLiteral("expert"));
  EXPECT_EQ(XqvTopicsProperties->GetTopicCustomPropertyValue(t, QStringLiteral("Level")), QStringLiteral("expert"));
  // The value is stored at once, but the rebuild waits for the event loop. Without this call the
  // check below would read the grid before its rebuild.
  QApplication::processEvents();
  EXPECT_EQ(CustomKeys(), QStringList({QStringLiteral("Audience="), QStringLiteral("Level=expert")}));

  // Rename: to a taken key fails with its message; to a free one works.
  G->SetFocusedRow(CustomRow(QStringLiteral("Level")));
  EXPECT_EQ(F->CurrentlyEditedCustomProperty(), QStringLiteral("Level"));
  EXPECT_TRUE(F->actnTopicCustomPropertyRename()->isEnabled());
  EXPECT_TRUE(F->actnTopicCustomPropertyDelete()->isEnabled());
  Answer(QStringLiteral("Audience"));
  Press(1);
  F->actnTopicCustomPropertyRenameExecute();
  EXPECT_EQ(Dialogs->Last().Text, QLatin1String(kRenameFailed));
  EXPECT_EQ(CustomKeys(), QStringList({QStringLiteral("Audience="), QStringLiteral("Level=expert")}));
  G->SetFocusedRow(CustomRow(QStringLiteral("Level")));
  Answer(QStringLiteral("Skill"));
  F->actnTopicCustomPropertyRenameExecute();
  EXPECT_EQ(Dialogs->Last().Caption, QStringLiteral("Rename custom property"));
  EXPECT_EQ(Dialogs->Last().Prompt, QStringLiteral("Specify the new name of the property:"));
  // The value moves along with the new key: Level=expert becomes Skill=expert.
  EXPECT_EQ(CustomKeys(), QStringList({QStringLiteral("Audience="), QStringLiteral("Skill=expert")}));

  // Delete asks; No keeps it, Yes deletes.
  G->SetFocusedRow(CustomRow(QStringLiteral("Audience")));
  Press(7);
  F->actnTopicCustomPropertyDeleteExecute();
  EXPECT_EQ(Dialogs->Last().Text,
            QStringLiteral("Delete the custom property \"Audience\" ? This action cannot be undone."));
  EXPECT_EQ(CustomKeys().size(), 2);
  // The focus is not set again: after No it is still on Audience, so the second Delete asks about
  // the same property.
  Press(6);
  F->actnTopicCustomPropertyDeleteExecute();
  EXPECT_EQ(CustomKeys(), QStringList({QStringLiteral("Skill=expert")}));

  // Another topic shows its own (none).
  MakeCurrent(Topics[3]);
  EXPECT_TRUE(G->RowsOf(Custom()).isEmpty());
  EXPECT_FALSE(F->actnTopicCustomPropertyDelete()->isEnabled());

  SaveAndClose();
  // In SQL, joining text with null gives null, so coalesce keeps a property without a value
  // visible. The single line shows that neither the deleted Audience nor the old name Level stayed
  // in the file.
  EXPECT_EQ(Sql(Project, QStringLiteral("select key || '=' || coalesce(value,'') from topicsproperties where idtopic = '%1'")
                             .arg(t)),
            QStringLiteral("Skill=expert"));
}

}  // namespace
