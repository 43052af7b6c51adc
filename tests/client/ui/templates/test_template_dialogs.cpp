// The three template dialogs offscreen: what they return, the refusals of
// their checks as one table, and the extensions of an HTML tag edited in
// the list editor.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "TemplateEditorFixture.h"
#include "Xqv.Cli.Forms.ListEditor.h"
#include "XqvModalAnswers.h"
#include "w_Cli_TemplateDuplicate.h"
#include "w_Cli_TemplateHtmlTag.h"
#include "w_Cli_TemplateVariable.h"

using namespace xqvtest;

namespace {

using TemplateDialogsTest = TTemplateEditorFixture;

// Runs the template dialogs modally and operates them from inside their own event loop, then
// checks the result and the values handed back. Each test first creates a TModalAnswers with one
// lambda per expected dialog and then makes the call that blocks; the lambda fills the fields and
// must end with a click that closes the dialog, or the call would not return. Message and input
// boxes raised on the way are answered by the fixture's script, so Answer or Type has to be called
// before the click that raises them.
TXqvTemplateInfo Info(const char *aKind, const char *aName) {
  TXqvTemplateInfo t;
  t.kind = QLatin1String(aKind);
  t.name = QLatin1String(aName);
  return t;
}

// Holds one variable with the id "color", which the refusal table runs into when it types "COLOR".
TXqvHtmlBasedTemplateVariableList Variables() {
  TXqvHtmlBasedTemplateVariableList list;
  TXqvHtmlBasedTemplateVariable color(QStringLiteral("color"));
  color.Name = QStringLiteral("Colour");
  list.Items.push_back(color);
  return list;
}

}  // namespace

TEST_F(TemplateDialogsTest, TheDuplicateDialogReturnsACleanedNameAndTheKind) {
  // KindRow tells whether the choice between Word and PDF is offered, WordSelected which of the
  // two is preset, and ChoosePdf whether the test switches to PDF. A word template can thus be
  // duplicated as pdf, while html and markdown keep their kind.
  const struct {
    const char *Kind;
    const char *Typed;
    bool KindRow;
    bool WordSelected;
    bool ChoosePdf;
    const char *Name;
    const char *ResultKind;
  } cases[] = {
      {"html", "My  copy 2", false, false, false, "My  copy 2", "html"},
      {"markdown", " Café-Noir! ", false, false, false, "CafeNoir", "markdown"},
      {"word", "Letter", true, true, false, "Letter", "word"},
      {"word", "Letter", true, true, true, "Letter", "pdf"},
      {"pdf", "under_score", true, false, false, "under_score", "pdf"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Typed);
    TwinTemplateDuplicate dialog;
    // Both start with a value that no case expects, so a dialog that leaves them unwritten is
    // noticed.
    QString name = QStringLiteral("x"), kind = QStringLiteral("x");
    TModalAnswers answers({[&](QWidget *) {
      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Duplicate template"));
      EXPECT_TRUE(dialog.edTemplateName->text().isEmpty());
      // isVisible() is true only while the window itself is shown, so this can be checked only
      // from inside the modal loop.
      EXPECT_EQ(dialog.rbTemplateKindPdf->isVisible(), c.KindRow);
      EXPECT_EQ(dialog.lblTemplateKind->isVisible(), c.KindRow);
      if (c.KindRow) {
        EXPECT_EQ(dialog.rbTemplateKindWord->isChecked(), c.WordSelected);
      }
      if (c.ChoosePdf) dialog.rbTemplateKindPdf->setChecked(true);
      dialog.edTemplateName->setText(QString::fromUtf8(c.Typed));
      dialog.btnDuplicate->click();
    }});
    EXPECT_EQ(dialog.DuplicateTemplate(Info(c.Kind, "Source"), name, kind), int(mrOk));
    // Cleaning " Café-Noir! " drops the outer blanks, the hyphen and the exclamation mark and
    // turns é into e, which gives "CafeNoir". Blanks inside the name, even two in a row, and
    // underscores stay.
    EXPECT_EQ(name, QString::fromUtf8(c.Name));
    EXPECT_EQ(kind, QLatin1String(c.ResultKind));
  }
  TwinTemplateDuplicate dialog;
  QString name = QStringLiteral("x"), kind = QStringLiteral("x");
  TModalAnswers answers({[&](QWidget *) { dialog.btnCancel->click(); }});
  EXPECT_EQ(dialog.DuplicateTemplate(Info("html", "Source"), name, kind), int(mrCancel));
  // Cancelling empties both values; it does not leave the "x" they came with.
  EXPECT_TRUE(name.isEmpty() && kind.isEmpty());
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(TemplateDialogsTest, TheChecksOfTheThreeDialogsRefuseToClose) {
  const QString validId = QStringLiteral(" Please enter a valid ID for this variable.");
  const struct {
    const char *Name;
    // Each row sets one of the two functions and leaves the other null, and that decides which
    // dialog the loop opens.
    std::function<void(TwinTemplateDuplicate &)> Duplicate;
    std::function<void(TwinTemplateVariable &)> Variable;
    QString Message;
  } cases[] = {
      {"empty name", [](TwinTemplateDuplicate &d) { d.edTemplateName->setText(QStringLiteral("   ")); }, nullptr,
       QStringLiteral("The new template name is empty. Please specify a new "
                      "template name.")},
      {"punctuation only", [](TwinTemplateDuplicate &d) { d.edTemplateName->setText(QStringLiteral("-!?.--")); },
       nullptr,
       QStringLiteral("The new template name is empty. Please specify a new "
                      "template name.")},
      {"no kind",
       [](TwinTemplateDuplicate &d) {
         d.edTemplateName->setText(QStringLiteral("Copy"));
         QButtonGroup *group = d.rbTemplateKindPdf->group();
         // An exclusive group does not let its checked button be unchecked, so the rule is lifted
         // for a moment to reach the state with no kind chosen.
         group->setExclusive(false);
         d.rbTemplateKindPdf->setChecked(false);
         d.rbTemplateKindWord->setChecked(false);
         group->setExclusive(true);
       },
       nullptr,
       QStringLiteral("The new template kind is empty. Please specify a new "
                      "template kind.")},
      {"empty id", nullptr,
       [](TwinTemplateVariable &d) {
         d.edId->setText(QStringLiteral("  "));
         // The name is filled in so that only the id can be the reason for the refusal.
         d.edName->setText(QStringLiteral("Name"));
       },
       QStringLiteral("Variable's ID field is empty.") + validId},
      {"an id taken in other letter case", nullptr,
       [](TwinTemplateVariable &d) {
         // Differs from the existing "color" only in letter case, which still counts as taken.
         d.edId->setText(QStringLiteral("COLOR"));
         d.edName->setText(QStringLiteral("Name"));
       },
       QStringLiteral("Variable's ID field is already used by another variable.") + validId},
      {"empty name of a variable", nullptr,
       [](TwinTemplateVariable &d) {
         // A free id, so the check gets as far as the blank name.
         d.edId->setText(QStringLiteral("size"));
         d.edName->setText(QStringLiteral(" "));
       },
       QStringLiteral("Variable's Name field is empty. Please enter a valid "
                      "Name for this variable.")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // The requests of all rows pile up in one list, so the count before the row shows that it
    // raised exactly one message.
    const size_t before = Dialogs->Requests().size();
    // Queued before the dialog opens, because the message box appears during the click inside the
    // modal loop.
    Answer(mrOk);
    if (c.Duplicate) {
      TwinTemplateDuplicate dialog;
      QString name, kind;
      TModalAnswers answers({[&](QWidget *) {
        c.Duplicate(dialog);
        dialog.btnDuplicate->click();
        // Still being visible is the refusal itself. Cancel then ends the modal loop, which the
        // refused click did not do.
        EXPECT_TRUE(dialog.isVisible());
        dialog.btnCancel->click();
      }});
      EXPECT_EQ(dialog.DuplicateTemplate(Info("pdf", "Book"), name, kind), int(mrCancel));
    } else {
      TwinTemplateVariable dialog;
      const TXqvHtmlBasedTemplateVariableList list = Variables();
      TModalAnswers answers({[&](QWidget *) {
        c.Variable(dialog);
        dialog.btnSave->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.btnCancel->click();
      }});
      EXPECT_FALSE(dialog.NewVariable(list).has_value());
    }
    // Fatal, because Last() below would otherwise describe the message of an earlier row or none.
    ASSERT_EQ(Dialogs->Requests().size(), before + 1);
    EXPECT_EQ(Dialogs->Last().Text, c.Message);
    EXPECT_EQ(Dialogs->Last().DlgType, mtError);
  }
}

TEST_F(TemplateDialogsTest, TheVariableDialogFillsAndStoresAVariable) {
  TXqvHtmlBasedTemplateVariableList list = Variables();
  TwinTemplateVariable dialog;
  // The two lambdas are used in order: the first for NewVariable, the second for EditVariable on
  // the same dialog object. The second therefore also shows that the fields are filled anew.
  TModalAnswers answers({
      [&](QWidget *) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Template Variable"));
        EXPECT_TRUE(dialog.edId->isEnabled());
        EXPECT_EQ(dialog.cmbKind->currentText(), QStringLiteral("string"));
        EXPECT_FALSE(dialog.edOptions->isVisible());
        dialog.edId->setText(QStringLiteral("layout"));
        dialog.edName->setText(QStringLiteral("Layout"));
        dialog.cmbKind->setCurrentText(QStringLiteral("enum"));
        // The field for the choices is shown for the kind "enum" only; the text typed into it is
        // split at the bar into "wide" and "narrow".
        EXPECT_TRUE(dialog.edOptions->isVisible());
        dialog.edOptions->setText(QStringLiteral("wide|narrow"));
        dialog.edDefaultValue->setText(QStringLiteral("wide"));
        dialog.grpFrench->setChecked(true);
        dialog.edNameFR->setText(QStringLiteral("Mise en page"));
        dialog.btnSave->click();
      },
      [&](QWidget *) {
        // An existing variable: the id stays; another kind keeps the choices.
        EXPECT_FALSE(dialog.edId->isEnabled());
        EXPECT_EQ(dialog.edOptions->text(), QStringLiteral("wide|narrow"));
        EXPECT_EQ(dialog.cmbKind->currentText(), QStringLiteral("enum"));
        // Disabling a field stops the user but not setText, so the field does change here. The
        // stored id must still be "layout" afterwards.
        dialog.edId->setText(QStringLiteral("changed"));
        // Hides the choices without clearing them, so the saved variable has the kind "int" and
        // still both values.
        dialog.cmbKind->setCurrentText(QStringLiteral("int"));
        EXPECT_FALSE(dialog.edOptions->isVisible());
        dialog.edName->setText(QStringLiteral("Columns"));
        dialog.btnSave->click();
      },
  });
  const std::optional<TXqvHtmlBasedTemplateVariable> made = dialog.NewVariable(list);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->Id, QStringLiteral("layout"));
  EXPECT_EQ(made->Name, QStringLiteral("Layout"));
  EXPECT_EQ(made->GetKindAsString(), QStringLiteral("enum"));
  EXPECT_EQ(made->EnumValues, QStringList({"wide", "narrow"}));
  EXPECT_EQ(made->DefaultValue, QStringLiteral("wide"));
  EXPECT_EQ(made->NameFR, QStringLiteral("Mise en page"));
  EXPECT_EQ(list.Items.size(), 1u);  // the caller adds it
  TXqvHtmlBasedTemplateVariable edited = *made;
  // The list now holds the id of the variable being edited. Saving must succeed all the same, so a
  // variable's own id does not count as taken.
  list.Items.push_back(edited);
  EXPECT_TRUE(dialog.EditVariable(list, edited));
  EXPECT_EQ(edited.Id, QStringLiteral("layout"));
  EXPECT_EQ(edited.Name, QStringLiteral("Columns"));
  EXPECT_EQ(edited.GetKindAsString(), QStringLiteral("int"));
  EXPECT_EQ(edited.EnumValues, QStringList({"wide", "narrow"}));
}

TEST_F(TemplateDialogsTest, HtmlTagExtensionsAreEditedInTheListEditorInLowerCaseAndNoneMeansAll) {
  TXqvCliServiceTemplateHtmlTag tag;
  tag.Extensions = {QStringLiteral("MP4"), QStringLiteral("webm")};
  tag.Content = QStringLiteral("<video src=\"%LOCATION%\"></video>");
  {
    TwinTemplateHtmlTag dialog;
    TModalAnswers answers({[&](QWidget *) {
      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("HTML Tag"));
      // No kind was set on the tag, so this is the caption of its default kind.
      EXPECT_EQ(dialog.lblKind->text(), QStringLiteral("Movie"));
      // The tag holds "MP4", so the extensions are put in lower case when the dialog loads them,
      // before any edit.
      EXPECT_EQ(dialog.lblExtensions->text(), QStringLiteral("mp4,webm"));
      EXPECT_EQ(dialog.memoContent->toPlainText(), tag.Content);
      // Emptied in the list editor.
      TModalAnswers editor({[&](QWidget *aShown) {
        // The dialog creates the list editor itself, so the window handed to the lambda is the
        // only way to reach it.
        auto *e = dynamic_cast<TwinListEditor *>(aShown);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Items(), QStringList({"mp4", "webm"}));
        e->lbItems->clear();
        e->btnOK->click();
      }});
      dialog.lblExtensions->click();
      EXPECT_EQ(dialog.lblExtensions->text(), QStringLiteral("<all>"));
      dialog.memoContent->setPlainText(QStringLiteral("<embed src=\"%LOCATION%\">"));
      dialog.btnSave->click();
    }});
    EXPECT_EQ(dialog.EditHtmlTag(tag), int(mrOk));
    // The text "<all>" is only what the label shows; the tag stores an empty list.
    EXPECT_TRUE(tag.Extensions.isEmpty());
    EXPECT_EQ(tag.Content, QStringLiteral("<embed src=\"%LOCATION%\">"));
  }

  // From none to one typed in capitals; a cancelled list edit changes nothing.
  TXqvCliServiceTemplateHtmlTag made;
  {
    TwinTemplateHtmlTag other;
    TModalAnswers more({[&](QWidget *) {
      EXPECT_EQ(other.lblExtensions->text(), QStringLiteral("<all>"));
      // One lambda for each of the two clicks on the label below: the first adds an extension and
      // confirms, the second clears the list and cancels.
      TModalAnswers editor({[&](QWidget *aShown) {
                              auto *e = dynamic_cast<TwinListEditor *>(aShown);
                              ASSERT_TRUE(e);
                              EXPECT_TRUE(e->Items().isEmpty());
                              // The add command asks for the text in an input box, so the answer
                              // is queued before the command is triggered. "OGG" comes back as
                              // "ogg".
                              Type(QStringLiteral("OGG"));
                              e->actnAddItem->trigger();
                              e->btnOK->click();
                            },
                            [&](QWidget *aShown) {
                              auto *e = dynamic_cast<TwinListEditor *>(aShown);
                              ASSERT_TRUE(e);
                              e->lbItems->clear();
                              e->btnCancel->click();
                            }});
      other.lblExtensions->click();
      EXPECT_EQ(other.lblExtensions->text(), QStringLiteral("ogg"));
      other.lblExtensions->click();
      // The cleared list was cancelled, so the label still shows the extension from the first
      // edit.
      EXPECT_EQ(other.lblExtensions->text(), QStringLiteral("ogg"));
      other.btnSave->click();
    }});
    EXPECT_EQ(other.NewHtmlTag(htkMovie, made), int(mrOk));
    EXPECT_EQ(made.Kind, htkMovie);
    EXPECT_EQ(made.Extensions, QStringList({"ogg"}));
  }

  // Close leaves the tag untouched.
  TXqvCliServiceTemplateHtmlTag kept = made;
  TwinTemplateHtmlTag closed;
  TModalAnswers none({[&](QWidget *) {
    closed.memoContent->setPlainText(QStringLiteral("changed"));
    closed.btnClose->click();
  }});
  EXPECT_EQ(closed.EditHtmlTag(kept), int(mrCancel));
  EXPECT_EQ(kept.Content, made.Content);
  EXPECT_EQ(kept.Extensions, made.Extensions);
}
