/*
 * Shows one template tag in a modal dialog and writes the user's changes back when it is accepted.
 * EditHtmlTag copies the tag into the widgets, runs the dialog and, on mrOk, reads the widgets
 * back into the tag. While the dialog is open, the caption of the flat extensions button is where
 * the extension list is held: EditExtensions splits that caption into a list for the list editor
 * and joins the result back into it. The text from AllExtensionsText stands for an empty list, so
 * loading, editing and saving all compare with it.
 */
#include "w_Cli_TemplateHtmlTag.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Xqv.Cli.Forms.ListEditor.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"

TwinTemplateHtmlTag::TwinTemplateHtmlTag(QWidget* aParent) : TXqvTemplateDialogForm(aParent) {
  setObjectName(QStringLiteral("winTemplateHtmlTag"));
  setWindowTitle(XqvTr("HTML Tag"));
  XqvSystemMenuOnly(this);
  resize(520, 400);

  TXqvHeaderPanel header;
  QVBoxLayout* root =
      XqvHeaderedLayout(this, XqvTr("Define custom HTML tag"),
                        XqvTr("Update custom HTML settings such as handled extensions and tag content."), 256, header);
  auto* body = new QGridLayout();
  body->setContentsMargins(10, 10, 10, 10);
  body->setHorizontalSpacing(8);
  body->addWidget(new QLabel(XqvTr("Kind :"), this), 0, 0);
  lblKind = new QLabel(this);
  lblKind->setObjectName(QStringLiteral("lblKind"));
  body->addWidget(lblKind, 0, 1);
  body->addWidget(new QLabel(XqvTr("Extensions :"), this), 1, 0);
  // A text that edits the list when clicked.
  lblExtensions = new QPushButton(this);
  lblExtensions->setObjectName(QStringLiteral("lblExtensions"));
  lblExtensions->setFlat(true);
  lblExtensions->setCursor(Qt::PointingHandCursor);
  lblExtensions->setStyleSheet(
      QStringLiteral("QPushButton { text-align: left; padding: 0px; color: palette(link); "
                     "text-decoration: underline; border: none; }"));
  connect(lblExtensions, &QPushButton::clicked, this, [this] { EditExtensions(); });
  body->addWidget(lblExtensions, 1, 1, Qt::AlignLeft);
  auto* lblContent = new QLabel(XqvTr("Tag content :"), this);
  body->addWidget(lblContent, 2, 0, Qt::AlignTop);
  memoContent = new QPlainTextEdit(this);
  memoContent->setObjectName(QStringLiteral("memoContent"));
  memoContent->setLineWrapMode(QPlainTextEdit::NoWrap);
  body->addWidget(memoContent, 2, 1);
  body->addWidget(new QLabel(XqvTr("Available placeholders:"), this), 3, 0, Qt::AlignTop);
  auto* placeholders = new QGridLayout();
  placeholders->setHorizontalSpacing(12);
  // These texts stay plain literals until the loop passes the descriptions through XqvTr; the
  // placeholder names are shown untranslated, as they have to be typed exactly like this.
  const char* rows[][2] = {{"%LOCATION%", "Final URL of the HTML element"},
                           {"%WIDTH%", "Width of the HTML element"},
                           {"%HEIGHT%", "Height of the HTML element"}};
  // The bound repeats the number of rows above, so both change together.
  for (int i = 0; i < 3; ++i) {
    auto* name = new QLabel(QLatin1String(rows[i][0]), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    placeholders->addWidget(name, i, 0);
    placeholders->addWidget(new QLabel(XqvTr(rows[i][1]), this), i, 1);
  }
  placeholders->setColumnStretch(1, 1);
  body->addLayout(placeholders, 3, 1);
  body->setColumnStretch(1, 1);
  // The content row takes the spare height when the dialog grows.
  body->setRowStretch(2, 1);
  root->addLayout(body, 1);
  const TXqvDialogFooter footer =
      XqvDialogFooter(this, QStringLiteral("btnSave"), XqvTr("Save"), QStringLiteral("btnClose"), XqvTr("Close"));
  btnSave = footer.Ok;
  btnClose = footer.Cancel;
  root->addWidget(footer.Panel);
}

QString TwinTemplateHtmlTag::AllExtensionsText() { return Format(QStringLiteral("<%s>"), {XqvTr("all")}); }

int TwinTemplateHtmlTag::EditHtmlTag(TXqvCliServiceTemplateHtmlTag& anHtmlTag) {
  lblKind->setText(anHtmlTag.KindAsString());
  lblExtensions->setText(anHtmlTag.Extensions.isEmpty() ? AllExtensionsText() : anHtmlTag.ExtensionsAsString());
  memoContent->setPlainText(anHtmlTag.Content);
  const int result = ShowModal();
  if (result == mrOk) {
    // The marker has to be caught before parsing, or its text would be stored as if it were an
    // extension.
    if (lblExtensions->text() != AllExtensionsText())
      anHtmlTag.ExtensionsFromString(lblExtensions->text());
    else
      anHtmlTag.Extensions.clear();
    anHtmlTag.Content = memoContent->toPlainText();
  }
  return result;
}

// The kind is assigned before the dialog opens, so aNewTag keeps it even when the user cancels.
int TwinTemplateHtmlTag::NewHtmlTag(TXqvTemplateHtmlTagKind aTagKind, TXqvCliServiceTemplateHtmlTag& aNewTag) {
  aNewTag.Kind = aTagKind;
  return EditHtmlTag(aNewTag);
}

void TwinTemplateHtmlTag::EditExtensions() {
  QStringList list;
  const QString text = lblExtensions->text();
  // The caption "HTM,Html" reaches the editor as the two entries htm and html. The marker and an
  // empty caption both give an empty list; splitting an empty text would give one empty entry
  // instead.
  if (text.compare(AllExtensionsText(), Qt::CaseInsensitive) != 0 && !text.isEmpty())
    list = text.toLower().split(QLatin1Char(','));
  TwinListEditor editor(this);
  // Anything but mrOk leaves the caption, and so the pending extensions, as they were.
  if (editor.EditList(&list) != mrOk) return;
  lblExtensions->setText(list.isEmpty() ? AllExtensionsText() : list.join(QLatin1Char(',')).toLower());
}
