/*
 * Builds the five report sections inside the section list and page stack that the window already
 * has, and ties their controls to the report model the window holds. An edit travels from a
 * control's signal straight into Model() and then marks the window modified. Load() goes the other
 * way: it writes a copy of the page settings into the controls and afterwards puts back what their
 * handlers changed meanwhile. The previews are never edited directly; they are drawn anew from the
 * model after loading, after a level was edited and when their section is chosen.
 */
#include "Xqv.Cli.Templates.Ui.ReportPages.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Templates.Ui.Common.h"
#include "Xqv.Cli.Templates.Ui.Preview.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_UI.h"
#include "u_Cli_ReportsTemplates.h"
#include "w_Cli_TemplateEditor.h"
#include "w_Cli_TemplateTextLayout.h"

namespace {

// Level indexes run from 0 to 8. Drawing and clicking both stop at this bound and also at the
// length of the model's list, which may be shorter.
constexpr int kLevels = 9;

}  // namespace

// The window must have created its section list and page stack before this runs, since both
// pointers are taken over here. As a QObject child of the window, this object is deleted together
// with it. The two services may be missing; the code then leaves out the message or the numbering.
TXqvTemplateReportPages::TXqvTemplateReportPages(TwinEditTemplate& aWindow) : QObject(&aWindow), FWindow(aWindow) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcUtils = c.TryResolve<IXqvCliServiceUtils>();
  galReportSection = aWindow.lstReportSections;
  pcReportTemplate = aWindow.pcReportTemplate;
  auto page = [&](QWidget*& aPage, const char* aName) {
    aPage = new QWidget(pcReportTemplate);
    aPage->setObjectName(QLatin1String(aName));
    pcReportTemplate->addWidget(aPage);
  };

  // Page settings.
  page(tsPageSettings, "tsPageSettings");
  {
    QVBoxLayout* layout = XqvTemplatePageLayout(tsPageSettings, XqvTr("Page settings"));
    auto* form = new QFormLayout();
    cmbPaperSize = new QComboBox(tsPageSettings);
    cmbPaperSize->setObjectName(QStringLiteral("cmbPaperSize"));
    // Entries are added in the order of TXqvPaperSize, so a combo index and the enum value convert
    // into each other. This happens before the change signal is connected, so the first entry
    // becoming current does not write to the model.
    for (int i = 0; i < XqvPaperSizeCount; ++i)
      cmbPaperSize->addItem(QLatin1String(XqvPaperSizeInfo(TXqvPaperSize(i)).Name));
    auto inches = [&](QDoubleSpinBox*& aSpin, const char* aName) {
      aSpin = new QDoubleSpinBox(tsPageSettings);
      aSpin->setObjectName(QLatin1String(aName));
      aSpin->setRange(0, 1000);
      aSpin->setDecimals(2);
      aSpin->setSuffix(QStringLiteral(" in"));
    };
    inches(edCustomWidth, "edCustomWidth");
    inches(edCustomHeight, "edCustomHeight");
    form->addRow(XqvTr("Paper size :"), cmbPaperSize);
    form->addRow(XqvTr("Custom width :"), edCustomWidth);
    form->addRow(XqvTr("Custom height :"), edCustomHeight);
    layout->addLayout(form);
    auto* row = new QHBoxLayout();
    auto* margins = new QGroupBox(XqvTr("Margins"), tsPageSettings);
    auto* marginsForm = new QFormLayout(margins);
    edMarginTop = XqvPixelSpin(margins, "edMarginTop", -1000000, 1000000);
    edMarginBottom = XqvPixelSpin(margins, "edMarginBottom", -1000000, 1000000);
    edMarginLeft = XqvPixelSpin(margins, "edMarginLeft", -1000000, 1000000);
    edMarginRight = XqvPixelSpin(margins, "edMarginRight", -1000000, 1000000);
    marginsForm->addRow(XqvTr("Top :"), edMarginTop);
    marginsForm->addRow(XqvTr("Bottom :"), edMarginBottom);
    marginsForm->addRow(XqvTr("Left :"), edMarginLeft);
    marginsForm->addRow(XqvTr("Right :"), edMarginRight);
    auto* right = new QVBoxLayout();
    auto* orientation = new QGroupBox(XqvTr("Orientation"), tsPageSettings);
    auto* orientationLayout = new QHBoxLayout(orientation);
    btnOrientationPortrait = new QRadioButton(XqvTr("Portrait"), orientation);
    btnOrientationPortrait->setObjectName(QStringLiteral("btnOrientationPortrait"));
    btnOrientationLandscape = new QRadioButton(XqvTr("Landscape"), orientation);
    btnOrientationLandscape->setObjectName(QStringLiteral("btnOrientationLandscape"));
    orientationLayout->addWidget(btnOrientationPortrait);
    orientationLayout->addWidget(btnOrientationLandscape);
    auto* headers = new QGroupBox(XqvTr("Headers / Footers"), tsPageSettings);
    auto* headersForm = new QFormLayout(headers);
    edHeaderFromTop = XqvPixelSpin(headers, "edHeaderFromTop", -1000000, 1000000);
    edFooterFromBottom = XqvPixelSpin(headers, "edFooterFromBottom", -1000000, 1000000);
    headersForm->addRow(XqvTr("Header from Top :"), edHeaderFromTop);
    headersForm->addRow(XqvTr("Footer from Bottom :"), edFooterFromBottom);
    right->addWidget(orientation);
    right->addWidget(headers);
    row->addWidget(margins, 1);
    row->addLayout(right, 1);
    layout->addLayout(row);
    layout->addStretch(1);

    // The last entry stands for a custom size, and only with it can width and height be typed.
    // Index -1, which Load() sets for a moment, switches both fields off and leaves the model
    // alone.
    connect(cmbPaperSize, &QComboBox::currentIndexChanged, this, [this](int anIndex) {
      const bool custom = anIndex == XqvPaperSizeCount - 1;
      edCustomWidth->setEnabled(custom);
      edCustomHeight->setEnabled(custom);
      if (anIndex < 0) return;
      Model().PageInfo.SetPaperSize(cmbPaperSize->itemText(anIndex));
      Modified();
    });
    connect(edCustomWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
      Model().PageInfo.SetPaperWidthAsInches(v);
      Modified();
    });
    connect(edCustomHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
      Model().PageInfo.SetPaperHeightAsInches(v);
      Modified();
    });
    // The setter comes in as a member pointer, so the margin and the header and footer boxes share
    // one handler. The object is fetched through Model() at each change and not captured here.
    auto pixels = [this](QSpinBox* aSpin, void (TXqvReportTemplatePageInfo::*aSetter)(double)) {
      connect(aSpin, &QSpinBox::valueChanged, this, [this, aSetter](int v) {
        (Model().PageInfo.*aSetter)(v);
        Modified();
      });
    };
    pixels(edMarginTop, &TXqvReportTemplatePageInfo::SetMarginTop);
    pixels(edMarginBottom, &TXqvReportTemplatePageInfo::SetMarginBottom);
    pixels(edMarginLeft, &TXqvReportTemplatePageInfo::SetMarginLeft);
    pixels(edMarginRight, &TXqvReportTemplatePageInfo::SetMarginRight);
    pixels(edHeaderFromTop, &TXqvReportTemplatePageInfo::SetHeaderFromTop);
    pixels(edFooterFromBottom, &TXqvReportTemplatePageInfo::SetFooterFromBottom);
    // One connection serves both buttons: they exclude each other within their group box, so
    // choosing Portrait unticks Landscape and arrives here as false.
    connect(btnOrientationLandscape, &QRadioButton::toggled, this, [this](bool isDown) {
      Model().PageInfo.SetLandscape(isDown);
      Modified();
    });
  }

  // Cover page.
  page(tsCover, "tsCover");
  {
    QVBoxLayout* layout = XqvTemplatePageLayout(tsCover, XqvTr("Cover page"));
    btnEditCover = new QPushButton(XqvTr("Edit cover page..."), tsCover);
    btnEditCover->setObjectName(QStringLiteral("btnEditCover"));
    layout->addWidget(btnEditCover, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(btnEditCover, &QPushButton::clicked, this, [this] { EditCover(); });
  }

  // Headers and footers.
  page(tsHeadersFooters, "tsHeadersFooters");
  {
    QVBoxLayout* layout = XqvTemplatePageLayout(tsHeadersFooters, XqvTr("Headers / Footers"));
    grpHeadersFooters = new QWidget(tsHeadersFooters);
    grpHeadersFooters->setObjectName(QStringLiteral("grpHeadersFooters"));
    auto* grid = new QGridLayout(grpHeadersFooters);
    const char* captions[6] = {"Default header",   "Specific first page header", "Specific even pages header",
                               "Default footer",   "Specific first page footer", "Specific even pages footer"};
    for (int r = 0; r < 6; ++r) {
      // Rows 0 and 3 are the defaults, which can't be switched off. They get a plain label and
      // their chkRow entry stays null, which later code tests for.
      if (r % 3 == 0) {
        grid->addWidget(new QLabel(XqvTr(captions[r]), grpHeadersFooters), r, 0);
      } else {
        chkRow[r] = new QCheckBox(XqvTr(captions[r]), grpHeadersFooters);
        chkRow[r]->setObjectName(QStringLiteral("chkRow%1").arg(r));
        grid->addWidget(chkRow[r], r, 0);
        connect(chkRow[r], &QCheckBox::toggled, this, [this, r](bool isTicked) { RowTicked(r, isTicked); });
      }
      btnEditRow[r] = new QPushButton(XqvTr("Edit..."), grpHeadersFooters);
      btnEditRow[r]->setObjectName(QStringLiteral("btnEditRow%1").arg(r));
      btnEditRow[r]->setFlat(true);
      btnClearRow[r] = new QPushButton(XqvTr("Clear"), grpHeadersFooters);
      btnClearRow[r]->setObjectName(QStringLiteral("btnClearRow%1").arg(r));
      btnClearRow[r]->setFlat(true);
      grid->addWidget(btnEditRow[r], r, 1);
      grid->addWidget(btnClearRow[r], r, 2);
      connect(btnEditRow[r], &QPushButton::clicked, this, [this, r] { EditRow(r); });
      connect(btnClearRow[r], &QPushButton::clicked, this, [this, r] { ClearRow(r); });
    }
    grid->setColumnStretch(0, 1);
    layout->addWidget(grpHeadersFooters);
    layout->addStretch(1);
  }

  // The two level previews.
  auto previewPage = [&](QWidget*& aPage, const char* aName, const char* aHeading, QLabel*& aText,
                         TXqvRichTextPreview*& aPreview, const char* aPreviewName, bool isToc) {
    page(aPage, aName);
    QVBoxLayout* layout = XqvTemplatePageLayout(aPage, XqvTr(aHeading));
    aText = new QLabel(XqvTr("Click on a level to edit its font and paragraph settings."), aPage);
    layout->addWidget(aText);
    aPreview = new TXqvRichTextPreview(aPage);
    aPreview->setObjectName(QLatin1String(aPreviewName));
    aPreview->setCursor(Qt::PointingHandCursor);
    // The tag is the level's index as text. It doesn't say which of the two level lists it belongs
    // to, so isToc is captured with it.
    aPreview->OnItemClick = [this, isToc](const QString& aTag) { EditLevel(isToc, aTag); };
    layout->addWidget(aPreview, 1);
  };
  previewPage(tsToc, "tsToc", "Table of contents", lblTocText, rvTocPreview, "rvTocPreview", true);
  previewPage(tsTopicTitles, "tsTopicTitles", "Topic titles", lblTitlesText, rvTitlesPreview, "rvTitlesPreview",
              false);

  // The order here must be that of the page() calls above, because the row number is used as the
  // index of the page. A section put in between also moves the rows 3 and 4 tested in the handler
  // below.
  const struct {
    const char* Caption;
    const char* Description;
  } sections[] = {{"Page settings", "Page sizes and orientation"},
                  {"Cover page", "Layout and content of the cover page"},
                  {"Headers / Footers", "Headers and footers settings"},
                  {"Table of contents", "Font and paragraph settings"},
                  {"Topic titles", "Font and paragraph settings"}};
  for (const auto& s : sections) {
    auto* item = new QListWidgetItem(XqvTr(s.Caption) + QLatin1Char('\n') + XqvTr(s.Description), galReportSection);
    item->setData(Qt::UserRole, XqvTr(s.Caption));
  }
  galReportSection->setWordWrap(true);
  galReportSection->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  galReportSection->setSpacing(2);
  connect(galReportSection, &QListWidget::currentRowChanged, this, [this](int aRow) {
    if (aRow < 0) return;
    pcReportTemplate->setCurrentIndex(aRow);
    // A preview laid out while hidden had no width yet.
    if (aRow == 3) RenderTocPreview();
    if (aRow == 4) RenderTitlesPreview();
  });
  // Done after the connection, so that the handler runs and the first page is shown along with the
  // first row.
  galReportSection->setCurrentRow(0);
  UpdateEditButtons();
}

// The const covers this object only. The reference is writable, and the handlers change the
// window's template through it.
TXqvReportTemplate& TXqvTemplateReportPages::Model() const { return FWindow.TemplateProperties_Report(); }

void TXqvTemplateReportPages::Modified() { FWindow.SetModified(true); }

void TXqvTemplateReportPages::FollowSkin() {
  // Without the UI object the previews take the light page.
  const bool dark = XqvUI && XqvUI->IsDarkSkin();
  rvTocPreview->SetDark(dark);
  rvTitlesPreview->SetDark(dark);
}

// The cover button needs the content editor and a template that isn't standard. UpdateRowLinks()
// doesn't look at the standard flag: for the rows Load() disables the group around them, and Qt
// keeps a child disabled as long as its parent is, even if the child is enabled by itself.
void TXqvTemplateReportPages::UpdateEditButtons() {
  // Without the content editor the streams can only be cleared.
  const bool editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormContentEditor>() != nullptr;
  btnEditCover->setEnabled(editor && !FWindow.CurrentTemplate().standard);
  for (int r = 0; r < 6; ++r) UpdateRowLinks(r);
}

void TXqvTemplateReportPages::Load() {
  // A standard template is shown but can't be changed. A disabled preview also passes on no
  // clicks, so no level dialog opens for it.
  const bool user = !FWindow.CurrentTemplate().standard;
  for (QWidget* w : {tsPageSettings, grpHeadersFooters, static_cast<QWidget*>(lblTocText),
                     static_cast<QWidget*>(lblTitlesText), static_cast<QWidget*>(rvTocPreview),
                     static_cast<QWidget*>(rvTitlesPreview)})
    w->setEnabled(user);
  // The counter holds back only the Word linking message in RowTicked(). The change handlers still
  // run and still write to the model.
  ++FFilling;
  // Without this copy, showing a value could alter it: a top margin of 37.8 is cut to 37 for the
  // spin box, whose handler then writes 37 into the model. Assign() further down restores 37.8.
  // The modified flag raised on the way is cleared by the window once loading is done.
  const TXqvReportTemplatePageInfo info = Model().PageInfo;  // the handlers below write into the model
  // A size name that isn't known is shown as the last entry, the custom one.
  int size = XqvPaperSizeCount - 1;
  TXqvPaperSize known;
  if (XqvPaperSizeFromName(info.PaperSize(), known)) size = int(known);
  // Going through -1 makes the signal fire even when the new template has the same size as the one
  // before, so the custom fields are always enabled or disabled afresh.
  cmbPaperSize->setCurrentIndex(-1);
  cmbPaperSize->setCurrentIndex(size);
  if (info.Landscape())
    btnOrientationLandscape->setChecked(true);
  else
    btnOrientationPortrait->setChecked(true);
  edCustomWidth->setValue(info.PaperWidthAsInches());
  edCustomHeight->setValue(info.PaperHeightAsInches());
  edMarginTop->setValue(int(info.MarginTop()));
  edMarginBottom->setValue(int(info.MarginBottom()));
  edMarginLeft->setValue(int(info.MarginLeft()));
  edMarginRight->setValue(int(info.MarginRight()));
  edHeaderFromTop->setValue(int(info.HeaderFromTop()));
  edFooterFromBottom->setValue(int(info.FooterFromBottom()));
  // The page info keeps what the file said (an unknown size name included).
  Model().PageInfo.Assign(info);
  // A ticked box means a page of its own, while the model stores the opposite, same as default.
  // All flags are read before the first box is set, because the handlers write into these very
  // fields.
  const TXqvReportTemplateHeadersFootersInfo& h = Model().HeadersInfo;
  const TXqvReportTemplateHeadersFootersInfo& f = Model().FootersInfo;
  const bool flags[6] = {false, !h.FirstPageSameAsDefault, !h.EvenPagesSameAsDefault,
                         false, !f.FirstPageSameAsDefault, !f.EvenPagesSameAsDefault};
  for (int r = 0; r < 6; ++r)
    if (chkRow[r]) chkRow[r]->setChecked(flags[r]);
  --FFilling;
  // A box whose state didn't change sends no signal, so the row buttons are brought up to date
  // here for every row.
  UpdateEditButtons();
  RenderTocPreview();
  RenderTitlesPreview();
}

// --- Cover, headers and footers ----------------------------------------------------------------

QByteArray& TXqvTemplateReportPages::RowStream(int aRow) const {
  // Rows 0 to 2 belong to the headers and 3 to 5 to the footers, and the remainder picks the
  // stream. Row 5 gives the footers and 5 % 3 = 2, the even pages. The result refers into the
  // model, so writing to it changes the template.
  TXqvReportTemplateHeadersFootersInfo& info = aRow < 3 ? Model().HeadersInfo : Model().FootersInfo;
  switch (aRow % 3) {
    case 1:
      return info.FirstPageRVF;
    case 2:
      return info.EvenPagesRVF;
    default:
      return info.DefaultRVF;
  }
}

// Gives null for rows 0 and 3, which have no such flag. RowTicked() uses the result without a
// test; that holds because only rows with a check box call it, and the partner three rows away has
// one too.
bool* TXqvTemplateReportPages::RowSameAsDefault(int aRow) const {
  TXqvReportTemplateHeadersFootersInfo& info = aRow < 3 ? Model().HeadersInfo : Model().FootersInfo;
  switch (aRow % 3) {
    case 1:
      return &info.FirstPageSameAsDefault;
    case 2:
      return &info.EvenPagesSameAsDefault;
    default:
      return nullptr;
  }
}

// A row without a check box counts as switched on. Clear works on the stored stream alone and so
// needs no content editor, unlike Edit.
void TXqvTemplateReportPages::UpdateRowLinks(int aRow) {
  const bool on = !chkRow[aRow] || chkRow[aRow]->isChecked();
  const bool editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormContentEditor>() != nullptr;
  btnEditRow[aRow]->setEnabled(on && editor);
  btnClearRow[aRow]->setEnabled(on);
}

void TXqvTemplateReportPages::RowTicked(int aRow, bool isTicked) {
  // Ticking the partner row further down calls this method again. The outer call handles both
  // rows, so the inner one must do nothing, or it would repeat the message and link back.
  if (FLinking) return;
  const bool word = FWindow.CurrentTemplate().kind == u"word";
  // The same page type in the other half: row 1, the first page header, pairs with row 4, and row
  // 5 with row 2.
  const int other = aRow < 3 ? aRow + 3 : aRow - 3;
  // The message only informs. Its answer isn't read, and the change goes ahead.
  if (word && !FFilling) {
    const QString text =
        aRow % 3 == 1
            ? XqvTr("Specific first page headers and footers are linked for the Microsoft Word documentation format. "
                    "Settings will be updated accordingly.")
            : XqvTr("Specific even pages headers and footers are linked for the Microsoft Word documentation format. "
                    "Settings will be updated accordingly.");
    if (FSvcUserNotification) FSvcUserNotification->NotifyUser(text, mtWarning, {mbOK}, -1);
  }
  Modified();
  *RowSameAsDefault(aRow) = !isTicked;
  UpdateRowLinks(aRow);
  if (!word) return;
  // Word has one switch for both rows of a pair.
  *RowSameAsDefault(other) = !isTicked;
  ++FLinking;
  chkRow[other]->setChecked(isTicked);
  --FLinking;
  UpdateRowLinks(other);
}

// Empties the content but leaves the tick and its flag alone: a specific header that is cleared
// stays specific, with nothing in it.
void TXqvTemplateReportPages::ClearRow(int aRow) {
  RowStream(aRow).clear();
  Modified();
}

namespace {
// The buffer works on the caller's array itself, so nothing is copied back afterwards and the
// array must stay in place while the editor is open. True means that the editor ended with mrOk;
// no editor gives false.
bool EditInContentEditor(QByteArray& aStream) {
  const auto editor = xqv::di::GlobalContainer().TryResolve<IXqvCliFormContentEditor>();
  if (!editor) return false;
  QBuffer buffer(&aStream);
  buffer.open(QIODevice::ReadWrite);
  return editor->EditStream(buffer, false, -1, -1, -1) == mrOk;
}
}  // namespace

void TXqvTemplateReportPages::EditRow(int aRow) {
  if (EditInContentEditor(RowStream(aRow))) Modified();
}

void TXqvTemplateReportPages::EditCover() {
  if (EditInContentEditor(Model().Cover.CoverRVF)) Modified();
}

// --- The previews ----------------------------------------------------------------

void TXqvTemplateReportPages::RenderPreview(TXqvRichTextPreview& aPreview, bool isToc) {
  TRichView& view = aPreview.View();
  // The styles are emptied with the document because each level line adds a text and a paragraph
  // style of its own. If they were kept, every redraw would add another set.
  view.Clear();
  view.Style().TextStyles.Clear();
  view.Style().ParaStyles.Clear();
  TXqvReportTemplateFontInfoList& list = isToc ? Model().FontForTocLevels : Model().FontForLevels;
  for (int i = 0; i < kLevels && i < int(list.Items.size()); ++i) {
    TXqvReportTemplateFontInfo& info = list.Items[size_t(i)];
    // The text counts from 1 and the tag from 0: index 0 of the contents reads "Level 1" in an
    // English interface and carries the tag "0", which EditLevel() uses as the list index.
    const QString text = Format(QStringLiteral("%s "), {XqvReportLevelPrefix(FSvcUtils.get(), info)}) +
                         Format(isToc ? XqvTr("Level %d") : XqvTr("Title level %d"), {i + 1});
    XqvAddReportLevelLine(aPreview, info, text, isToc && info.ShowPageNumber, true, QString::number(i));
  }
  aPreview.FormatView();
}

void TXqvTemplateReportPages::RenderTocPreview() { RenderPreview(*rvTocPreview, true); }

void TXqvTemplateReportPages::RenderTitlesPreview() { RenderPreview(*rvTitlesPreview, false); }

void TXqvTemplateReportPages::EditLevel(bool isToc, const QString& aTag) {
  bool ok = false;
  // The empty tag of a click beside the lines isn't a number and ends here, as does an index
  // outside 0 to 8. The list's own length is checked as well, since a template may hold fewer
  // levels.
  int level = aTag.toInt(&ok);
  if (!ok) level = -1;
  if (level < 0 || level >= kLevels) return;
  TXqvReportTemplateFontInfoList& list = isToc ? Model().FontForTocLevels : Model().FontForLevels;
  if (level >= int(list.Items.size())) return;
  TwinReportTemplateTextLayout dialog(&FWindow);
  // Only mrOk marks the template modified and redraws, and only the preview whose list was edited
  // is rebuilt.
  if (dialog.EditFontInfo(list.Items[size_t(level)], isToc ? tlmToc : tlmTitle) != mrOk) return;
  Modified();
  if (isToc)
    RenderTocPreview();
  else
    RenderTitlesPreview();
}
