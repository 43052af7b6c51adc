#include "Xqv.Cli.Forms.Export.Topic.h"

#include <QAction>
#include <QBoxLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

#include "RVDocXWriter.h"
#include "RVMarkdownWriter.h"
#include "RVRTFWriter.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.ReportHelper.h"
#include "Xqv.SysUtils.h"
#include "XqvRichViewEdit.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

const QString kAllFiles = QStringLiteral("All Files  (*.*)|*.*");

// One group of a ribbon tab: its controls in a row over its caption.
QHBoxLayout* RibbonGroup(QWidget* aTab, const char* aName, const QString& aCaption) {
  auto* group = new QFrame(aTab);
  group->setObjectName(QLatin1String(aName));
  group->setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(4, 2, 4, 2);
  column->setSpacing(2);
  auto* row = new QHBoxLayout;
  column->addLayout(row, 1);
  auto* caption = new QLabel(aCaption, group);
  caption->setAlignment(Qt::AlignHCenter);
  column->addWidget(caption);
  auto* line = static_cast<QHBoxLayout*>(aTab->layout());
  line->insertWidget(line->count() - 1, group);
  return row;
}

QToolButton* RibbonButton(QWidget* aParent, QAction* anAction) {
  auto* button = new QToolButton(aParent);
  button->setDefaultAction(anAction);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setIconSize(QSize(32, 32));
  button->setAutoRaise(true);
  return button;
}

QString ErrorText(const std::exception& e) {
  const auto* own = dynamic_cast<const Exception*>(&e);
  return own ? own->Message() : QString::fromUtf8(e.what());
}

}  // namespace

TwinExportTopic::TwinExportTopic(QWidget* aParent) : TXqvRibbonForm(aParent) {
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  setObjectName(QStringLiteral("winExportTopic"));
  setWindowTitle(XqvTr("Export topic"));
  resize(900, 700);
  TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large);
  const auto action = [this, large](QAction*& aField, const char* aName, const QString& aCaption, int anImage,
                                    QStyle::StandardPixmap aFallback = QStyle::SP_CustomBase) {
    QIcon icon;
    if (aFallback != QStyle::SP_CustomBase)
      icon = style()->standardIcon(aFallback);
    else if (large)
      icon = large->Icon(anImage);
    aField = new QAction(icon, aCaption, this);
    aField->setObjectName(QLatin1String(aName));
  };
  action(actnExportToWord, "actnExportToWord", XqvTr("Export to Word"), 29);
  action(actnExportToMarkdown, "actnExportToMarkdown", XqvTr("Export to Markdown"), 270);
  action(actnPrintPrint, "actnPrintPrint", XqvTr("Print"), 46);
  action(actnNavigateToFirst, "actnNavigateToFirst", XqvTr("First page"), -1, QStyle::SP_MediaSkipBackward);
  action(actnNavigateToPrevious, "actnNavigateToPrevious", XqvTr("Previous page"), -1, QStyle::SP_MediaSeekBackward);
  action(actnNavigateToNext, "actnNavigateToNext", XqvTr("Next page"), -1, QStyle::SP_MediaSeekForward);
  action(actnNavigateToLast, "actnNavigateToLast", XqvTr("Last page"), -1, QStyle::SP_MediaSkipForward);
  connect(actnExportToWord, &QAction::triggered, this, [this] { ExportToWord(); });
  connect(actnExportToMarkdown, &QAction::triggered, this, [this] { ExportToMarkdown(); });
  connect(actnPrintPrint, &QAction::triggered, this, [this] { PrintPrint(); });
  connect(actnNavigateToFirst, &QAction::triggered, this, [this] { NavigateToFirst(); });
  connect(actnNavigateToPrevious, &QAction::triggered, this, [this] { NavigateToPrevious(); });
  connect(actnNavigateToNext, &QAction::triggered, this, [this] { NavigateToNext(); });
  connect(actnNavigateToLast, &QAction::triggered, this, [this] { NavigateToLast(); });

  barRibbon = new QTabWidget(this);
  barRibbon->setObjectName(QStringLiteral("barRibbon"));
  barRibbon->setDocumentMode(true);
  const auto tab = [this](const char* aName, const QString& aCaption) {
    auto* w = new QWidget(barRibbon);
    w->setObjectName(QLatin1String(aName));
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(2, 2, 2, 2);
    line->addStretch(1);
    barRibbon->addTab(w, aCaption);
    return w;
  };
  const auto titleBox = [this](QWidget* aParent, const char* aName) {
    auto* box = new QCheckBox(XqvTr("Include topic title"), aParent);
    box->setObjectName(QLatin1String(aName));
    box->setChecked(true);
    connect(box, &QCheckBox::toggled, this, [this](bool aValue) { SetIncludeTopicTitle(aValue); });
    return box;
  };
  QWidget* exportTab = tab("tabRibbonExport", XqvTr("Export"));
  QHBoxLayout* group = RibbonGroup(exportTab, "grpExport", XqvTr("Export"));
  group->addWidget(RibbonButton(exportTab, actnExportToWord));
  group->addWidget(RibbonButton(exportTab, actnExportToMarkdown));
  group = RibbonGroup(exportTab, "grpExportOptions", XqvTr("Export options"));
  group->addWidget(cbExportIncludeTitle = titleBox(exportTab, "cbExportIncludeTitle"));
  QWidget* printTab = tab("tabRibbonPrint", XqvTr("Print"));
  group = RibbonGroup(printTab, "grpPrint", XqvTr("Print"));
  group->addWidget(RibbonButton(printTab, actnPrintPrint));
  group = RibbonGroup(printTab, "grpNavigation", XqvTr("Navigation"));
  for (QAction* a : {actnNavigateToFirst, actnNavigateToPrevious, actnNavigateToNext, actnNavigateToLast})
    group->addWidget(RibbonButton(printTab, a));
  group = RibbonGroup(printTab, "grpPrintOptions", XqvTr("Print options"));
  group->addWidget(cbPrintIncludeTitle = titleBox(printTab, "cbPrintIncludeTitle"));
  SetRibbon(barRibbon);

  // The pages of the two tabs; the ribbon's tabs choose between them.
  pcMain = new QStackedWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  rvExportPreview = new TXqvRichViewEdit(pcMain);
  rvExportPreview->setObjectName(QStringLiteral("rvExportPreview"));
  if (XqvEditorHelper) XqvEditorHelper->SetupEditorProperties(rvExportPreview);
  rvExportPreview->RichViewEdit().ReadOnly() = true;
  pcMain->addWidget(rvExportPreview);
  FPreviewPrinter = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
  rvPrintPreview = new QPrintPreviewWidget(FPreviewPrinter.get(), pcMain);
  rvPrintPreview->setObjectName(QStringLiteral("rvPrintPreview"));
  rvPrintPreview->setViewMode(QPrintPreviewWidget::SinglePageView);
  rvPrintPreview->setZoomMode(QPrintPreviewWidget::FitInView);
  connect(rvPrintPreview, &QPrintPreviewWidget::paintRequested, this,
          [this](QPrinter* aPrinter) { PaintPages(*aPrinter, 1, INT_MAX); });
  connect(rvPrintPreview, &QPrintPreviewWidget::previewChanged, this, [this] { UpdateActions(); });
  pcMain->addWidget(rvPrintPreview);
  setCentralWidget(pcMain);
  connect(barRibbon, &QTabWidget::currentChanged, this, [this](int anIndex) {
    pcMain->setCurrentIndex(anIndex);
    UpdateActions();
  });

  FReport = std::make_unique<TRVReportHelper>();
  UpdateActions();
}

TwinExportTopic::~TwinExportTopic() = default;

int TwinExportTopic::Notify(const QString& aMessage, int aType, std::initializer_list<int> aButtons) {
  if (!FSvcUserNotification) return -1;
  TMsgDlgButtons buttons;
  for (int b : aButtons) buttons.Include(TMsgDlgBtn(b));
  return FSvcUserNotification->NotifyUser(aMessage, TMsgDlgType(aType), buttons, -1);
}

int TwinExportTopic::ExportTopic(const QString& aTopicId) { return ShowTopic(aTopicId, false); }

int TwinExportTopic::PrintTopic(const QString& aTopicId) { return ShowTopic(aTopicId, true); }

int TwinExportTopic::ShowTopic(const QString& aTopicId, bool isPrintTab) {
  barRibbon->setCurrentIndex(isPrintTab ? 1 : 0);
  if (!PrepareTopic(aTopicId)) return mrCancel;
  return ShowModal();
}

bool TwinExportTopic::PrepareTopic(const QString& aTopicId) {
  FCurrentTopicId = aTopicId;
  return Prepare();
}

bool TwinExportTopic::IncludeTopicTitle() const { return FIncludeTopicTitle; }

void TwinExportTopic::SetIncludeTopicTitle(bool aValue) {
  // One setting shown in both tabs.
  for (QCheckBox* box : {cbExportIncludeTitle, cbPrintIncludeTitle}) {
    const QSignalBlocker quiet(box);
    box->setChecked(aValue);
  }
  if (FIncludeTopicTitle == aValue) return;
  FIncludeTopicTitle = aValue;
  Prepare();
}

bool TwinExportTopic::Prepare() {
  std::unique_ptr<QBuffer> content = XqvTopics ? XqvTopics->GetTopicContent(FCurrentTopicId) : nullptr;
  if (!content || content->size() == 0) {
    Notify(XqvTr("The selected topic is invalid or empty."), mtError, {mbOK});
    return false;
  }
  TCustomRichViewEdit& view = rvExportPreview->RichViewEdit();
  // Emptied without the editor's placeholder paragraph, so that the title
  // (or the content) is the first paragraph.
  view.Editor().Clear();
  view.RVData().Clear();
  TRVStyle& style = view.Style();
  style.TextStyles.Clear();
  style.ParaStyles.Clear();
  style.StyleTemplates.Clear();
  style.TextStyles.Add(TFontInfo());
  TFontInfo title;
  title.SetSize(15);
  title.Style |= fsBold;
  style.TextStyles.Add(title);
  style.ParaStyles.Add(TParaInfo());
  TParaInfo titlePara;
  titlePara.SpaceAfter = 50;
  style.ParaStyles.Add(titlePara);
  if (FIncludeTopicTitle && XqvTopics) view.RVData().AddNL(XqvTopics->GetTopicCaption(FCurrentTopicId), 1, 1);
  QString error;
  const bool read = view.Editor().InsertRVFFromStream(content->data(), view.RVData().ItemCount(), &error);
  if (view.RVData().ItemCount() == 0) view.RVData().AddNL(QString(), 0, 0);
  rvExportPreview->Format();
  rvExportPreview->viewport()->update();
  if (!read) {
    Notify(XqvTr("The selected topic's content is invalid"), mtError, {mbOK});
    return false;
  }
  // The printed pages come from a copy on the same style sheet.
  TReportRichView& report = FReport->RichView();
  FReport->Clear();
  report.SetStyle(view.StylePtr());
  report.RVData().AssignData(view.RVData());
  report.RVData().DocParameters = view.RVData().DocParameters;
  rvPrintPreview->updatePreview();
  ShowPage(1);
  return true;
}

int TwinExportTopic::PageCount() const { return rvPrintPreview->pageCount(); }

int TwinExportTopic::CurrentPage() const { return rvPrintPreview->currentPage(); }

void TwinExportTopic::ShowPage(int aPage) {
  if (PageCount() > 0) rvPrintPreview->setCurrentPage(qBound(1, aPage, PageCount()));
  UpdateActions();
}

void TwinExportTopic::PaintPages(QPrinter& aPrinter, int aFrom, int aTo) {
  QPainter painter(&aPrinter);
  if (!painter.isActive()) return;
  const int ppi = aPrinter.resolution();
  // The document's margins (the rich-text layer's defaults unless it has
  // its own) from the sheet's edges, the printable area's own margin
  // counted in.
  const TRVDocParameters& doc = FReport->RichView().RVData().DocParameters;
  const auto device = [ppi](int aPixels96) { return aPixels96 * ppi / 96; };
  const QRect paper = aPrinter.pageLayout().fullRectPixels(ppi);
  const QRect printable = aPrinter.pageLayout().paintRectPixels(ppi);
  const int left = qMax(0, device(doc.LeftMargin) - printable.left());
  const int top = qMax(0, device(doc.TopMargin) - printable.top());
  const int width = qMax(1, paper.width() - device(doc.LeftMargin) - device(doc.RightMargin));
  const int height = qMax(1, paper.height() - device(doc.TopMargin) - device(doc.BottomMargin));
  TRVPainterCanvas canvas(painter, ppi);
  FReport->Init(canvas, width);
  while (FReport->FormatNextPage(height)) {
  }
  const int first = qMax(1, aFrom);
  const int last = qMin(aTo, FReport->PagesCount());
  for (int p = first; p <= last; ++p) {
    if (p > first) aPrinter.newPage();
    FReport->DrawPageAt(left, top, p, canvas, height);
  }
}

void TwinExportTopic::UpdateActions() {
  const bool exporting = barRibbon->currentIndex() == 0;
  actnExportToWord->setEnabled(exporting);
  actnExportToMarkdown->setEnabled(exporting);
  const int pages = PageCount();
  const int current = CurrentPage();
  actnNavigateToFirst->setEnabled(pages > 0 && current != 1);
  actnNavigateToPrevious->setEnabled(pages > 0 && current != 1);
  actnNavigateToNext->setEnabled(pages > 0 && current < pages);
  actnNavigateToLast->setEnabled(pages > 0 && current < pages);
}

void TwinExportTopic::NavigateToFirst() {
  if (PageCount() > 0) ShowPage(1);
}

void TwinExportTopic::NavigateToPrevious() {
  if (PageCount() > 0 && CurrentPage() > 1) ShowPage(CurrentPage() - 1);
}

void TwinExportTopic::NavigateToNext() {
  if (PageCount() > 0 && CurrentPage() < PageCount()) ShowPage(CurrentPage() + 1);
}

void TwinExportTopic::NavigateToLast() {
  if (PageCount() > 0) ShowPage(PageCount());
}

QString TwinExportTopic::ChooseTargetFile(const QStringList& aFilters, const QString& aDefaultExt) {
  if (!FSvcUserNotification) return {};
  const QString file = FSvcUserNotification->SaveDialog(aFilters, QString(), QString(), aDefaultExt, 1, QString());
  if (file.isEmpty()) return {};
  if (QFileInfo::exists(file) &&
      Notify(XqvTr("This file already exists. Do you want to replace the existing file ?"), mtWarning,
             {mbYes, mbCancel}) != mrYes)
    return {};
  return file;
}

void TwinExportTopic::ReportSave(const QString& aFileName, const std::function<bool()>& aWrite) {
  const QString failed = XqvTr("An error occurred while saving topic to \"%1\".").arg(aFileName);
  try {
    if (aWrite())
      Notify(XqvTr("Topic has been successfully saved to \"%1\".").arg(aFileName), mtInformation, {mbOK});
    else
      Notify(failed, mtError, {mbOK});
  } catch (const std::exception& e) {
    Notify(failed + QLatin1Char('\n') + ErrorText(e), mtError, {mbOK});
  }
}

void TwinExportTopic::ExportToWord() {
  const QString file = ChooseTargetFile({QStringLiteral("Word document  (*.docx)|*.docx"),
                                         QStringLiteral("Rich text format  (*.rtf)|*.rtf"), kAllFiles},
                                        QStringLiteral("*.docx"));
  if (file.isEmpty()) return;
  TCustomRichViewEdit& view = rvExportPreview->RichViewEdit();
  // Pictures that would be written as bitmaps go as PNG.
  view.RTFOptions() |= rvrtfPNGInsteadOfBitmap;
  ReportSave(file, [&] {
    if (QFileInfo(file).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0)
      return TRVRTFSaveControl(view.RVData()).SaveRTF(file);
    return TRVDocXSaveControl(view.RVData()).SaveDocX(file);
  });
}

void TwinExportTopic::ExportToMarkdown() {
  const QString file =
      ChooseTargetFile({QStringLiteral("Markdown file  (*.md)|*.md"), kAllFiles}, QStringLiteral("*.md"));
  if (file.isEmpty()) return;
  TCustomRichViewEdit& view = rvExportPreview->RichViewEdit();
  ReportSave(file, [&] { return TRVMarkdownSaveControl(view.RVData()).SaveMarkdown(file, false, RVMarkdownUTF8CodePage); });
}

void TwinExportTopic::PrintPrint() {
  if (!FSvcUserNotification) return;
  // The shared print dialog, whose printer takes the job.
  TXqvUiObject answer;
  if (const auto events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>())
    events->OnUIControlNeeded().Invoke(uiDialogPrint, answer);
  auto* dialog = qobject_cast<QPrintDialog*>(answer.ObjectInstance);
  if (!dialog || !dialog->printer()) return;
  TXqvPrinterDialogOptions options;
  options.FCollate = false;
  options.FCopies = 1;
  options.FDisplayOptions = 1u << pdoShowPrintCurrentPage;
  options.FMinPage = 1;
  options.FMaxPage = qMax(1, PageCount());
  options.FPrintRange = pprAll;
  dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, true);
  if (!FSvcUserNotification->PrintDialog(options)) return;
  // The service's record keeps its range when the current page is chosen.
  if (dialog->printRange() == QAbstractPrintDialog::CurrentPage) options.FPrintRange = pprCurrent;
  const int shown = CurrentPage();
  rvPrintPreview->updatePreview();
  QPrinter& printer = *dialog->printer();
  printer.setDocName(QStringLiteral("Scrivane - ") + (XqvTopics ? XqvTopics->GetTopicCaption(FCurrentTopicId) : QString()));
  printer.setCopyCount(options.FCopies);
  printer.setCollateCopies(options.FCollate);
  switch (options.FPrintRange) {
    case pprCurrent:
      PaintPages(printer, shown, shown);
      break;
    case pprRange:
      PaintPages(printer, options.FMinPage, options.FMaxPage);
      break;
    default:
      PaintPages(printer, 1, INT_MAX);
      break;
  }
  ShowPage(shown);
}

void TwinExportTopic::FormShow() {
  TXqvRibbonForm::FormShow();
  const bool dark = XqvUI && XqvUI->IsDarkSkin();
  rvExportPreview->setStyleSheet(dark ? QStringLiteral("background: #202020; color: #e0e0e0;") : QString());
  if (auto* view = rvPrintPreview->findChild<QGraphicsView*>())
    view->setBackgroundBrush(dark ? QColor(Qt::black) : palette().color(QPalette::Dark));
}

void RegisterFormExportTopic(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormExportTopic, TwinExportTopic>(aContainer, xqv::di::Lifetime::Transient);
}
