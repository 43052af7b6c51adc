// The insertion dialogs (symbol, file, picture, hyperlink), the colours, the
// note editor and paste special.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QListWidget>
#include <QMimeData>
#include <QRawFont>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>

#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.DialogCommands.h"
#include "Xqv.RichText.DialogKit.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Readers.h"

namespace {

constexpr int kRecentSymbols = 16;
constexpr int kSymbolColumns = 16;
// Characters the symbol grid offers at most, and the highest code it looks at.
constexpr int kMaxSymbols = 4096;
constexpr uint kLastSymbolCode = 0x2FFF;
constexpr qint64 kMaxPictureBytes = qint64(256) * 1024 * 1024;

// The reference points into the style sheet. Code that wants a changed font takes a copy, since
// the entry is shared by the text using that style.
const TFontInfo& CaretFont(TRVEditWidget& w) { return w.Editor().Style().TextStyles[w.Editor().CurTextStyleNo()]; }

// The symbol dialog: a font, a grid of its characters and the recent ones.
class TSymbolDialog : public TRVADialog {
 public:
  TSymbolDialog(TRVADialogActions& a, QWidget* aParent)
      : TRVADialog(a.Panel(), QStringLiteral("RVASymbolDialog"), QObject::tr("Symbol"), aParent) {
    FFont = new QComboBox(this);
    FFont->setObjectName(QStringLiteral("cmbFont"));
    FFont->addItems(QFontDatabase::families());
    Form()->addRow(QObject::tr("&Font:"), FFont);
    FGrid = new QTableWidget(this);
    FGrid->setObjectName(QStringLiteral("grdSymbols"));
    FGrid->setColumnCount(kSymbolColumns);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setDefaultSectionSize(26);
    FGrid->verticalHeader()->setDefaultSectionSize(26);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setMinimumSize(26 * kSymbolColumns + 24, 26 * 8);
    Body()->addWidget(FGrid);
    FCode = new QLabel(this);
    FCode->setObjectName(QStringLiteral("lblCode"));
    Body()->addWidget(FCode);
    auto* recent = new QHBoxLayout;
    recent->addWidget(new QLabel(QObject::tr("Recent:"), this));
    int i = 0;
    for (const QString& s : a.RecentSymbols) {
      // An entry is "font|character" and is split at its last bar: the family is all that comes
      // before it, even with a bar in the name.
      const QString family = s.section(QLatin1Char('|'), 0, -2);
      const QString ch = s.section(QLatin1Char('|'), -1);
      auto* b = new QToolButton(this);
      b->setObjectName(QStringLiteral("btnRecent%1").arg(i++));
      b->setText(ch);
      b->setFont(QFont(family));
      connect(b, &QToolButton::clicked, this, [this, family, ch] {
        // Changing the font refills the grid at once through currentTextChanged, so the search
        // after it runs over the characters of that font. In the other order the refill would drop
        // the selection.
        FFont->setCurrentText(family);
        Select(ch.toUcs4().value(0));
      });
      recent->addWidget(b);
    }
    recent->addStretch();
    Body()->addLayout(recent);
    connect(FFont, &QComboBox::currentTextChanged, this, [this] { Fill(); });
    connect(FGrid, &QTableWidget::currentCellChanged, this, [this] { ShowCode(); });
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    // OK needs a current character, which lets the command use Symbol() without testing for 0.
    OnCheck = [this](QString& aReason) {
      if (Symbol()) return true;
      aReason = QObject::tr("Choose a character.");
      return false;
    };
    // Until a symbol has been inserted no font is remembered, and the application's font is taken.
    const QString font = a.Memory().SymbolFont.isEmpty() ? QApplication::font().family() : a.Memory().SymbolFont;
    FFont->setCurrentText(font);
    // The combo box signals only a change. When the wanted font is already the current one nothing
    // has filled the grid yet, so it is filled here, before Select looks for the last symbol.
    Fill();
    Select(a.Memory().Symbol);
  }
  QString Family() const { return FFont->currentText(); }
  // 0 stands for no character: no current cell, or an unused cell at the end of the last row. The
  // grid starts at 0x21, so 0 is never a real entry.
  uint Symbol() const {
    const QTableWidgetItem* it = FGrid->currentItem();
    return it ? it->data(Qt::UserRole).toUInt() : 0;
  }
  // Makes aCode the current character when the font has it.
  bool Select(uint aCode) {
    // The unused cells of the last row have no item, hence the null test. When the code is not
    // found the current cell stays as it is.
    for (int r = 0; r < FGrid->rowCount(); ++r)
      for (int c = 0; c < kSymbolColumns; ++c)
        if (QTableWidgetItem* it = FGrid->item(r, c); it && it->data(Qt::UserRole).toUInt() == aCode) {
          FGrid->setCurrentCell(r, c);
          return true;
        }
    return false;
  }

 private:
  void Fill() {
    const QFont font(FFont->currentText());
    // The raw font answers for this one font, while drawing through QFont may borrow missing
    // characters from others. If no raw font can be had, the support test below is skipped and the
    // characters are offered untested.
    const QRawFont raw = QRawFont::fromFont(font);
    FGrid->clear();
    FGrid->setFont(font);
    std::vector<uint> codes;
    // Two limits end the loop, the highest code and the number of characters kept. It starts just
    // after the space.
    for (uint u = 0x21; u <= kLastSymbolCode && int(codes.size()) < kMaxSymbols; ++u) {
      // Controls, blanks and combining marks show nothing of their own.
      const QChar::Category cat = QChar::category(char32_t(u));
      // The range takes in delete, the control codes after it and the no-break space at 0xA0.
      if ((u >= 0x7F && u <= 0xA0) || QChar::isSpace(char32_t(u)) || cat == QChar::Other_Format ||
          cat == QChar::Other_Control || cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing ||
          cat == QChar::Mark_SpacingCombining)
        continue;
      if (raw.isValid() && !raw.supportsCharacter(char32_t(u))) continue;
      codes.push_back(u);
    }
    // Rounds up to whole rows: 100 characters give (100 + 15) / 16 = 7 rows, the last one partly
    // filled.
    FGrid->setRowCount(int((codes.size() + kSymbolColumns - 1) / kSymbolColumns));
    for (size_t i = 0; i < codes.size(); ++i) {
      auto* it = new QTableWidgetItem(QString::fromUcs4(reinterpret_cast<const char32_t*>(&codes[i]), 1));
      it->setData(Qt::UserRole, codes[i]);
      it->setTextAlignment(Qt::AlignCenter);
      // Fills row by row: entry 35 lands in row 2, column 3, both counted from 0.
      FGrid->setItem(int(i) / kSymbolColumns, int(i) % kSymbolColumns, it);
    }
    // The label is brought up to date here because a refill need not signal a new current cell.
    ShowCode();
  }
  void ShowCode() {
    const uint u = Symbol();
    // At least four hex digits in capitals: 0x41 is shown as U+0041.
    FCode->setText(u ? QStringLiteral("U+%1").arg(u, 4, 16, QLatin1Char('0')).toUpper() : QString());
  }
  QComboBox* FFont;
  QTableWidget* FGrid;
  QLabel* FCode;
};

}  // namespace

// ---- symbol

void RVAInsertSymbolCommand(TRVADialogActions& a, TRVEditWidget& w) {
  TSymbolDialog d(a, &w);
  if (!d.Run()) return;
  // Not 0 here, because the dialog's OnCheck refuses OK without a character.
  const uint code = d.Symbol();
  const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
  // The font and symbol are stored only after OK, and the next dialog opens on them.
  a.Memory().SymbolFont = d.Family();
  a.Memory().Symbol = code;
  const QString recent = d.Family() + QLatin1Char('|') + ch;
  // Taking out an equal entry first moves a repeated symbol to the front instead of listing it
  // twice. The oldest entries then fall off the end.
  a.RecentSymbols.removeAll(recent);
  a.RecentSymbols.prepend(recent);
  while (a.RecentSymbols.size() > kRecentSymbols) a.RecentSymbols.removeLast();

  TRVEditor& e = w.Editor();
  TFontInfo f = CaretFont(w);
  // The style is put back after the insertion, so typing goes on in the font used before the
  // symbol.
  const int old = e.CurTextStyleNo();
  // A style for the symbol is looked up or added only when its font differs from the caret's. The
  // other properties are carried over in the copy, so size and colour match the text around it.
  if (f.FontName != d.Family()) {
    f.FontName = d.Family();
    f.Standard = false;
    e.SetCurTextStyleNo(e.Style().TextStyles.FindOrAdd(f));
  }
  e.InsertText(ch);
  e.SetCurTextStyleNo(old);
}

// ---- file

void RVAInsertFileCommand(TRVADialogActions& a, TRVEditWidget& w) {
  const QString filter = QObject::tr(
      "All supported files|*.rtf;*.docx;*.md;*.markdown;*.htm;*.html;*.txt|Rich Text Format (*.rtf)|*.rtf|"
      "Word document (*.docx)|*.docx|Markdown (*.md)|*.md;*.markdown|HTML (*.htm;*.html)|*.htm;*.html|"
      "Text (*.txt)|*.txt");
  const QString file = a.Panel().OpenFile(&w, filter, QString());
  if (file.isEmpty()) return;
  TRVReaderFormat format{};
  // The format is settled before a reader is made, so an unknown file is refused with the document
  // untouched.
  if (!TRVReader::FormatOfFile(file, format)) {
    a.Panel().ShowError(&w, QObject::tr("%1 is not of a format that can be inserted.").arg(QFileInfo(file).fileName()));
    return;
  }
  TRVReader reader(format, w.RichViewEdit().ReaderSettings());
  QString error;
  if (!reader.InsertFileAtCaret(w.Editor(), file, &error))
    a.Panel().ShowError(&w, QObject::tr("%1 could not be inserted: %2").arg(QFileInfo(file).fileName(), error));
}

// ---- picture

void RVAInsertPictureCommand(TRVADialogActions& a, TRVEditWidget& w) {
  // The panel's own picture chooser is asked first. The ordinary file dialog comes only when that
  // gives no name, and a second empty name ends the command.
  QString file = a.Panel().ChoosePicture();
  if (file.isEmpty())
    file = a.Panel().OpenFile(
        &w, QObject::tr("Pictures|*.bmp;*.png;*.jpg;*.jpeg;*.gif;*.svg;*.webp|All files (*.*)|*.*"),
        QStringLiteral("bmp"));
  if (file.isEmpty()) return;
  QFile f(file);
  QByteArray bytes;
  // Asks for one byte more than the limit, so a file that is too big shows by its size without
  // being read whole. A file that cannot be opened leaves the bytes empty and is refused by the
  // same test.
  if (f.open(QIODevice::ReadOnly)) bytes = f.read(kMaxPictureBytes + 1);
  // What the bytes are, not what the name says.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  const bool picture = !bytes.isEmpty() && bytes.size() <= kMaxPictureBytes && !QImageReader::imageFormat(&buffer).isEmpty();
  if (!picture) {
    a.Panel().ShowError(&w, QObject::tr("%1 is not a picture.").arg(QFileInfo(file).fileName()));
    return;
  }
  QMimeData data;
  // The bytes read above serve only the check. The picture goes in as a file URL by the same call
  // that takes pasted data, and the path is made absolute so that it does not depend on the
  // current directory.
  data.setUrls({QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())});
  w.InsertMimeData(&data, rvddFiles);
}

// ---- colours

void RVAColorCommand(TRVADialogActions& a, TRVEditWidget& w, bool aHighlight) {
  const TFontInfo& f = CaretFont(w);
  // The colour is copied out before the dialog, so a cancelled choice changes nothing. For the
  // highlight the last argument of ChooseColor also allows choosing no colour.
  quint32 c = aHighlight ? f.BackColor : f.Color;
  if (!a.Panel().ChooseColor(&w, c, aHighlight)) return;
  // The change touches one field of the font it is given, so the other properties of differently
  // formatted text stay.
  RVAConvertText(w.Editor(), [&](TFontInfo& t) { (aHighlight ? t.BackColor : t.Color) = c; });
}

// ---- hyperlink

namespace {

bool DefaultHyperlinkForm(TRVAControlPanel& aPanel, QWidget* aParent, bool anInsertNew, QString& aText,
                          QString& aTarget) {
  TRVADialog d(aPanel, QStringLiteral("RVAHyperlinkDialog"), QObject::tr("Hyperlink"), aParent);
  auto* text = new QLineEdit(aText, &d);
  text->setObjectName(QStringLiteral("edtText"));
  // Existing text becomes the link as it stands.
  text->setReadOnly(!anInsertNew);
  d.Form()->addRow(QObject::tr("&Text:"), text);
  auto* target = new QLineEdit(aTarget, &d);
  target->setObjectName(QStringLiteral("edtTarget"));
  target->setMinimumWidth(280);
  d.Form()->addRow(QObject::tr("T&arget:"), target);
  d.OnCheck = [&](QString& aReason) {
    if (text->text().trimmed().isEmpty() && !target->text().trimmed().isEmpty()) {
      aReason = QObject::tr("Enter the text of the link.");
      return false;
    }
    // Only a new link needs a target. For existing text an empty target is accepted, and the
    // command then takes the link off.
    if (anInsertNew && target->text().trimmed().isEmpty()) {
      aReason = QObject::tr("Enter the address the link goes to.");
      return false;
    }
    return true;
  };
  if (!d.Run()) return false;
  // The caller's strings are written only after OK; on Cancel they keep what was passed in.
  aText = text->text();
  aTarget = target->text().trimmed();
  return true;
}

}  // namespace

// The outcome depends on the selection and the target. Selected text with a target becomes a link,
// selected text with an empty target loses its link, and without a selection new text is inserted.
// A caret on a link is turned into a selection of that link first, so it takes the selection's
// path.
void RVAHyperlinkCommand(TRVADialogActions& a, TRVEditWidget& w) {
  TRVEditor& e = w.Editor();
  TRVStyle& st = e.Style();
  TCustomRVData& d = e.GetChosenData();
  // The caret on a link edits that link: it becomes the selection.
  int item = e.CaretItemNo();
  bool onLink = false;
  if (!e.SelectionExists() && d.IsValidItemNo(item) && d.GetItemStyle(item) >= 0 &&
      st.TextStyles[d.GetItemStyle(item)].Jump) {
    e.SetSelectionBounds(item, d.GetOffsBeforeItem(item), item, d.GetOffsAfterItem(item));
    onLink = true;
  } else if (e.SelectionExists()) {
    int si, so, ei, eo;
    e.GetSelectionBounds(si, so, ei, eo, true);
    // A selection counts as a link only when it lies within one text item with a link style. The
    // style number is tested before it is used as an index, since non-text items have negative
    // ones.
    onLink = si == ei && d.GetItemStyle(si) >= 0 && st.TextStyles[d.GetItemStyle(si)].Jump;
    item = si;
  }
  // Selected text (a link or not) is shown as it stands and becomes the
  // link unchanged; only without a selection is a new text typed.
  const bool hasSelection = e.SelectionExists();
  const bool insertNew = !hasSelection;
  QString text = e.GetSelText();
  // The old target is offered only for a single link. A selection over several items starts with
  // an empty one, even if there are links among them.
  QString target = onLink ? d.GetItemTag(item) : QString();
  QString styleName = a.StyleTemplateName;
  const bool proceed = a.OnHyperlinkForm ? a.OnHyperlinkForm(insertNew, text, target, styleName)
                                         : DefaultHyperlinkForm(a.Panel(), &w, insertNew, text, target);
  if (!proceed) return;
  // Kept as soon as the form agrees, so the next use starts with this template name even if no
  // link is made below.
  a.StyleTemplateName = styleName;

  // A selected non-text item may take the target itself.
  if (hasSelection && a.OnApplyHyperlinkToItem) {
    int si, so, ei, eo;
    e.GetSelectionBounds(si, so, ei, eo, true);
    // Only a single selected item with a negative style, one that is not text, is offered. If the
    // callback returns false the command goes on as for text.
    if (si == ei && d.GetItemStyle(si) < 0 && a.OnApplyHyperlinkToItem(w.RichViewEdit(), d, si, target)) return;
  }
  // A selection of pictures or other objects alone is never replaced by the
  // link's text.
  if (hasSelection && e.GetSelText().isEmpty()) {
    a.Panel().ShowError(&w, QObject::tr("Select some text to make a link of it."));
    return;
  }
  // The style template the form chose for links (a text template).
  const int tmpl = styleName.isEmpty() ? -1 : st.StyleTemplates.FindByName(styleName);
  // A template of the paragraph kind or an unknown name gives -1, and the link is then made
  // without a template.
  const int tmplId =
      tmpl >= 0 && st.StyleTemplates[tmpl].Kind != TRVStyleTemplateKind::rvstkPara ? st.StyleTemplates[tmpl].Id : -1;
  // Maps a text style to the one its link uses. The template is applied first; if the result is
  // already a link style it is taken as it is, else its hyperlink style is asked for.
  const auto linkStyleOf = [&](int aStyleNo) {
    const int base = tmplId >= 0 ? st.TextStyleWithTemplate(aStyleNo, tmplId, false) : aStyleNo;
    return st.TextStyles[base].Jump ? base : e.GetHyperlinkStyleNo(base);
  };
  if (hasSelection) {
    if (!target.isEmpty()) {
      e.SetSelectionLink(target, linkStyleOf);
      return;
    }
    // No target: the text stays, as plain text.
    e.SetSelectionLink(QString(), [&](int aStyleNo) {
      // Works on a copy, because other links may share this style and must keep their look.
      TFontInfo f = st.TextStyles[aStyleNo];
      // A selection may mix links and plain text; a style that is no link comes back unchanged.
      if (!f.Jump) return aStyleNo;
      f.Jump = false;
      // Along with the jump, the colour and the underline are reset, so the text no longer looks
      // like a link. Bold, size and the font name stay.
      f.Color = clWindowText;
      f.Style &= ~fsUnderline;
      f.Standard = false;
      return st.TextStyles.FindOrAdd(f);
    });
    return;
  }
  // The default form already refuses this case, but a form set through OnHyperlinkForm may let an
  // empty target through.
  if (target.isEmpty()) return;
  // Without a text of its own the link shows its target.
  if (text.isEmpty()) text = target;
  const int old = e.CurTextStyleNo();
  e.SetCurTextStyleNo(linkStyleOf(old));
  e.InsertStringTag(text, target);
  // Later typing should not go on as part of the link. The former style returns, unless that was
  // itself a link style; then style 0 is taken.
  e.SetCurTextStyleNo(st.TextStyles[old].Jump ? 0 : old);
}

// ---- notes

TRVNoteItemInfo* RVANoteAtCaret(TRVEditWidget& w, TCustomRVData** aHolder, int* anItemNo) {
  TRVEditor& e = w.Editor();
  TCustomRVData* data = &e.GetChosenData();
  // Inside a note's document (or a table in it): the note around it.
  for (TCustomRVData* dd = data; dd; dd = dd->GetParentData())
    if (auto* note = dynamic_cast<TRVNoteItemInfo*>(dd->GetParentItem())) {
      // The walk goes outwards from the caret's data, so the innermost note is found, also from a
      // table cell inside it. The holder is the data the note item stands in, which is what a
      // replacement of the item needs.
      TCustomRVData* holder = dd->GetParentData();
      if (!holder) return nullptr;
      if (aHolder) *aHolder = holder;
      if (anItemNo) *anItemNo = holder->FindItem(note);
      return note;
    }
  // No note lies around the caret, so the item at the caret itself is tried. The out parameters
  // are written only when a note is found; the caller's starting values stay otherwise.
  const int i = e.CaretItemNo();
  auto* note = data->IsValidItemNo(i) ? dynamic_cast<TRVNoteItemInfo*>(data->GetItem(i)) : nullptr;
  if (note) {
    if (aHolder) *aHolder = data;
    if (anItemNo) *anItemNo = i;
  }
  return note;
}

void RVAEditNoteCommand(TRVADialogActions& a, TRVEditWidget& w) {
  TCustomRVData* holder = nullptr;
  int itemNo = -1;
  TRVNoteItemInfo* note = RVANoteAtCaret(w, &holder, &itemNo);
  // The test on the item number covers a note that its holder does not find among its items.
  if (!note || itemNo < 0) return;
  TRVEditor& e = w.Editor();
  TRVADialog d(a.Panel(), QStringLiteral("RVANoteDialog"),
               note->StyleNo == rvsEndnote ? QObject::tr("Endnote") : QObject::tr("Footnote"), &w);
  auto* edit = new TRVEditWidget(&d);
  edit->setObjectName(QStringLiteral("edtNote"));
  edit->setMinimumSize(420, 200);
  d.Body()->addWidget(edit);
  // The note's text in an editor of its own with a copy of the style sheet:
  // styles it adds come after the document's, so the indexes stay valid.
  edit->Editor().Style() = e.Style();
  edit->RichViewEdit().RVData().AssignData(note->Document());
  // Loading the text is not an edit of the user's; with the list cleared, undo in the dialog stops
  // at the text as it was opened.
  edit->Editor().ClearUndo();
  // The caret goes before the first item, or to offset 0 when the note has no items.
  edit->Editor().SetCaret(0, edit->RichViewEdit().RVData().IsValidItemNo(0)
                                 ? edit->RichViewEdit().RVData().GetOffsBeforeItem(0)
                                 : 0);
  edit->Format();
  edit->setFocus();
  if (!d.Run()) return;
  TCustomRVData& text = edit->RichViewEdit().RVData();
  // A note whose text was deleted gets one empty text item, so its document is never stored
  // without items.
  if (text.ItemCount() == 0) text.AddNL(QString(), note->TextStyleNo, 0);
  // The note in the document is not changed in place. A clone takes the new text and is exchanged
  // for it through the editor below.
  TRVItemPtr copy = note->Clone();
  static_cast<TRVNoteItemInfo&>(*copy).Document().AssignData(text);
  // The style sheet goes back before the items do, because the edited text may use styles added in
  // the dialog, whose numbers the document does not know yet.
  e.Style() = edit->Editor().Style();
  // The caret leaves the note before the note is replaced.
  e.SetCaretIn(*holder, itemNo, 1);
  TRVItemList items;
  items.push_back(std::move(copy));
  e.ReplaceItemsAt(*holder, itemNo, 1, std::move(items));
}

// ---- paste special

bool TRVADialogActions::PasteSpecial(TRVEditWidget& aTarget) {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  struct TFormat {
    quint32 Flag;
    QString Caption;
  };
  // The order is that of the list shown, and the first format on offer is the default. A row with
  // two flags joined stands for either kind of data.
  const TFormat all[] = {{rvddRVF, QObject::tr("Formatted text of this program")},
                         {rvddRTF, QObject::tr("Rich Text Format (RTF)")},
                         {rvddHTML, QObject::tr("HTML")},
                         {rvddUnicodeText | rvddText, QObject::tr("Unformatted text")},
                         {rvddBitmap | rvddFiles, QObject::tr("Picture")}};
  std::vector<TFormat> offered;
  // Without clipboard data, or in an editor that cannot be changed, nothing is offered and the
  // message below is shown.
  if (data && aTarget.Editor().CanChange())
    for (const TFormat& f : all)
      if (aTarget.CanInsertMimeData(data, f.Flag)) offered.push_back(f);
  if (offered.empty()) {
    FPanel.ShowError(&aTarget, QObject::tr("The clipboard holds nothing that can be pasted here."));
    return false;
  }
  TRVADialog d(FPanel, QStringLiteral("RVAPasteSpecialDialog"), QObject::tr("Paste Special"), &aTarget);
  auto* list = new QListWidget(&d);
  list->setObjectName(QStringLiteral("lstFormats"));
  for (const TFormat& f : offered) {
    list->addItem(f.Caption);
    // Selects the format pasted last time if the clipboard offers it again; otherwise the first
    // row is taken after the loop.
    if (f.Flag == quint32(FMemory->PasteFormat)) list->setCurrentRow(list->count() - 1);
  }
  if (list->currentRow() < 0) list->setCurrentRow(0);
  d.Form()->addRow(QObject::tr("&As:"), list);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &d, [&d] { d.accept(); });
  if (!d.Run() || list->currentRow() < 0) return false;
  // The rows were added in the order of offered, so the row number is also its index.
  const quint32 flag = offered[size_t(list->currentRow())].Flag;
  // Remembered before the paste, so the choice is kept even when the paste fails.
  FMemory->PasteFormat = int(flag);
  const bool ok = aTarget.InsertMimeData(data, flag);
  aTarget.AfterEdit();
  return ok;
}
