// The highlighter settings dialog: the schemes it shows, the attribute
// editing, and what OK, Cancel and the question write into the user's
// "Syntax" folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "../../../../support/XqvProgramFixture.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "w_Cli_SyntaxHighlighterEdit.h"

using namespace xqvtest;

namespace {

class HighlighterDialog : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    Options = xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>();
    Options->SetSyntaxHighlightersUserPath(FUser.path() + QStringLiteral("/Syntax/"));
  }
  QString UserFile(const QString& aLanguage) const { return FUser.path() + QStringLiteral("/Syntax/") + aLanguage + ".ini"; }
  // Selects a language by display name and one of its attributes by name.
  static void Select(TwinSyntaxHighlighterEdit& aDialog, const QString& aLanguage, const QString& anAttribute) {
    const auto found = aDialog.lbLanguage->findItems(aLanguage, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    aDialog.lbLanguage->setCurrentItem(found.first());
    const auto& attributes = aDialog.CurrentHighlighter()->Attributes();
    for (size_t i = 0; i < attributes.size(); ++i)
      if (attributes[i].Name == anAttribute) aDialog.lbAttribute->setCurrentRow(int(i));
    ASSERT_TRUE(aDialog.CurrentAttribute());
    EXPECT_TRUE(aDialog.grpStyle->isEnabled());
  }
  // Shows the dialog modally, runs aInside in it, and answers its result.
  static int Modal(TwinSyntaxHighlighterEdit& aDialog, std::function<void()> aInside) {
    QTimer::singleShot(0, [&aDialog, aInside] { aInside(); });
    return aDialog.ShowModal();
  }
  std::shared_ptr<IXqvCliOptionsSettings> Options;
  TempDir FUser;
};

}  // namespace

TEST_F(HighlighterDialog, OkWritesTheWholeSchemeOfEachChangedLanguage) {
  TwinSyntaxHighlighterEdit dialog;
  const int result = Modal(dialog, [&] {
    EXPECT_EQ(dialog.lbLanguage->count(), 34);
    EXPECT_EQ(dialog.lbLanguage->item(0)->text(), QStringLiteral("AWK"));
    // The program's scheme shows while the user has none.
    Select(dialog, QStringLiteral("Python"), QStringLiteral("Reserved_Word"));
    EXPECT_TRUE(dialog.cbBold->isChecked());
    EXPECT_EQ(dialog.cbForeground->Color(), 0x800000u);
    dialog.cbBold->click();
    // An attribute without colours: the empty foreground stands for black,
    // the empty background for none.
    Select(dialog, QStringLiteral("Python"), QStringLiteral("Identifier"));
    EXPECT_EQ(dialog.cbForeground->Text(), QStringLiteral("Default color"));
    EXPECT_EQ(dialog.cbBackground->Text(), QStringLiteral("Transparent"));
    dialog.cbItalic->click();
    EXPECT_EQ(dialog.UpdatedHighlighters().size(), 1u);
    // Another language chosen: no attribute, the style group disabled.
    dialog.lbLanguage->setCurrentRow(0);
    EXPECT_EQ(dialog.lbAttribute->currentRow(), -1);
    EXPECT_FALSE(dialog.grpStyle->isEnabled());
    dialog.done(mrOk);
  });
  EXPECT_EQ(result, mrOk);
  QDir folder(FUser.path() + QStringLiteral("/Syntax"));
  EXPECT_EQ(folder.entryList(QDir::Files), QStringList({QStringLiteral("Python.ini")}));
  auto python = XqvCreateSynHighlighter(QStringLiteral("Python"));
  const auto builtIn = XqvCreateSynHighlighter(QStringLiteral("Python"));
  ASSERT_TRUE(python->LoadFromFile(UserFile(QStringLiteral("Python"))));
  QFile f(UserFile(QStringLiteral("Python")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  for (const TXqvSynAttribute& a : builtIn->Attributes()) EXPECT_TRUE(text.contains(QStringLiteral("[%1]").arg(a.Name)));
  EXPECT_TRUE(text.contains(QStringLiteral("[Identifier]\r\nBackground=536870911\r\nForeground=0\r\nStyle=2\r\n")));
  EXPECT_EQ(python->Attribute(QStringLiteral("Reserved_Word"))->Style, 0);
  EXPECT_EQ(python->Attribute(QStringLiteral("Reserved_Word"))->Foreground, 0x800000u);
  EXPECT_EQ(*python->Attribute(QStringLiteral("Comment")), *builtIn->Attribute(QStringLiteral("Comment")));
}

TEST_F(HighlighterDialog, CancelAfterAChangeAsks) {
  // The user's scheme is what the dialog shows.
  QDir().mkpath(FUser.path() + QStringLiteral("/Syntax"));
  QFile user(UserFile(QStringLiteral("SQL")));
  ASSERT_TRUE(user.open(QIODevice::WriteOnly));
  user.write("[Comment]\r\nForeground=255\r\nBackground=65535\r\n");
  user.close();
  const auto change = [](TwinSyntaxHighlighterEdit& aDialog) {
    Select(aDialog, QStringLiteral("SQL"), QStringLiteral("Comment"));
    EXPECT_EQ(aDialog.cbForeground->Color(), 255u);
    EXPECT_EQ(aDialog.cbBackground->Color(), 65535u);
    EXPECT_EQ(aDialog.cbForeground->Text(), QStringLiteral("Red (#0000FF)"));
    aDialog.cbUnderline->click();
  };
  const QString question =
      QStringLiteral("Some syntax highlighters have been modified. Do you want to save the modifications ?");
  {
    // Cancel keeps the dialog open; No closes without writing.
    Dialogs->Then({mrCancel}).Then({mrNo});
    TwinSyntaxHighlighterEdit dialog;
    bool open = false;
    Modal(dialog, [&] {
      change(dialog);
      dialog.done(mrCancel);
      open = dialog.isVisible();
      dialog.done(mrCancel);
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(Dialogs->Last().Text, question);
    EXPECT_EQ(Dialogs->Last().DlgType, mtWarning);
    auto sql = XqvCreateSynHighlighter(QStringLiteral("SQL"));
    ASSERT_TRUE(sql->LoadFromFile(UserFile(QStringLiteral("SQL"))));
    EXPECT_EQ(sql->Attribute(QStringLiteral("Comment"))->Style, xfsItalic);
  }
  {
    // Yes writes the change.
    Dialogs->Then({mrYes});
    TwinSyntaxHighlighterEdit dialog;
    Modal(dialog, [&] {
      change(dialog);
      // The background box's clear button: no colour.
      dialog.cbBackground->findChild<QToolButton*>(QStringLiteral("btnClear"))->click();
      dialog.done(mrCancel);
    });
    auto sql = XqvCreateSynHighlighter(QStringLiteral("SQL"));
    ASSERT_TRUE(sql->LoadFromFile(UserFile(QStringLiteral("SQL"))));
    EXPECT_EQ(sql->Attribute(QStringLiteral("Comment"))->Style, xfsItalic | xfsUnderline);
    EXPECT_EQ(sql->Attribute(QStringLiteral("Comment"))->Foreground, 255u);
    EXPECT_EQ(sql->Attribute(QStringLiteral("Comment"))->Background, clNone);
  }
  // No change: Cancel closes without a question.
  TwinSyntaxHighlighterEdit dialog;
  EXPECT_EQ(Modal(dialog, [&] { dialog.done(mrCancel); }), mrCancel);
}
