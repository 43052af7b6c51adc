// The project analyzer's Excel exports over a new project on the real
// server library, read back by openpyxl, and its print previews with their
// PDF exports checked by qpdf and read back by pdftotext: the page shown,
// every page as one sheet each, the chart as a picture, a cancelled save and
// an unwritable file.
#include "AnalyzerFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QRegularExpression>
#include <QTimer>

#include "Xqv.Cli.Forms.Analyzer.Project.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "u_Cli_Func_Projects.h"

using namespace analyzertest;

namespace {

class AnalyzerExport : public TAnalyzerFixture {
 protected:
  void SetUp() override {
    TAnalyzerFixture::SetUp();
    // The save dialog the general module would hand out.
    SaveDialog = std::make_unique<TXqvFileDialog>(TXqvFileDialog::dkSave);
    SubDialog = Events->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anObject) {
      if (aType == uiDialogSave) anObject.ObjectInstance = SaveDialog.get();
    });
    XqvProjects->SetProjectTitle(QStringLiteral("Guide, \"quoted\" & <marked>"));
    const QString target = NewTopic(QStringLiteral("Target"));
    TDoc d;
    d.Text(QStringLiteral("Hello world")).LinkText(QStringLiteral("to target"),
                                                    QStringLiteral("topiclink,%1,,").arg(target));
    NewTopic(QStringLiteral("Main"), &d);
    SaveAndReopen();
    auto w = xqv::di::GlobalContainer().Resolve<IXqvCliFormAnalyzerProject>();
    Window = dynamic_cast<TwinAnalyzerProject*>(w.get());
    ASSERT_TRUE(Window);
    Window->Show();
    Window->actnAnalyze->trigger();
  }
  void TearDown() override {
    Window->hide();
    Events->OnUIControlNeeded().Remove(SubDialog);
    TAnalyzerFixture::TearDown();
  }
  // Every sheet of a workbook as openpyxl reads it: sheet name -> rows,
  // cells joined by tabs (empty cells empty).
  QMap<QString, QStringList> Sheets(const QString& aFile) {
    const auto r = xqvtest::runProcess(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral("import sys, openpyxl\n"
                                              "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                              "for ws in wb.worksheets:\n"
                                              "  for row in ws.iter_rows(values_only=True):\n"
                                              "    print(ws.title + '\\x01' + '\\t'.join('' if v is None else str(v) for v in row))\n"),
         aFile});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QMap<QString, QStringList> sheets;
    for (const QString& line : QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const int split = line.indexOf(QChar(1));
      sheets[line.left(split)] << line.mid(split + 1);
    }
    return sheets;
  }
  // openpyxl is there (required under CI).
  static bool HaveOpenPyXl() {
    if (xqvtest::runProcess(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")})
            .exitCode == 0)
      return true;
    if (xqvtest::isCi()) ADD_FAILURE() << "python3-openpyxl is missing (CI=true: the install script installs it)";
    return false;
  }
  // Runs anExport (a print command); once its preview is up, notes the
  // number of pages it shows and whether the analyzer window hid, presses
  // the preview's PDF export when asked, then closes it.
  struct TPreview {
    int Pages = -1;
    bool WindowHidden = false;
    QSize Size;
  };
  TPreview RunPreview(QAction* anExport, bool toPdf) {
    TPreview seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dlg = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
      if (!dlg || dlg->objectName() != QLatin1String("winAnalyzerPrintPreview")) return;
      poll.stop();
      if (auto* view = dlg->findChild<QPrintPreviewWidget*>()) {
        view->updatePreview();
        seen.Pages = view->pageCount();
      }
      seen.WindowHidden = !Window->isVisible();
      seen.Size = dlg->size();
      if (toPdf) dlg->findChild<QAction*>(QStringLiteral("actnPreviewExportPdf"))->trigger();
      dlg->reject();
    });
    poll.start();
    anExport->trigger();
    return seen;
  }
  TwinAnalyzerProject* Window = nullptr;
  std::unique_ptr<TXqvFileDialog> SaveDialog;
  quint64 SubDialog = 0;
};

TEST_F(AnalyzerExport, TheCurrentPageAndAllPagesAreReadByOpenPyXl) {
  if (!HaveOpenPyXl()) GTEST_SKIP() << "python3-openpyxl missing";
  const QString page = FDir.file(QStringLiteral("page.xlsx"));
  ASSERT_TRUE(Window->ClickEntry(QStringLiteral("Hyperlinks")));
  Dialogs->Then(xqvtest::FileAnswer(page)).Then(Pressed(mrOk));
  Window->actnExportPageToExcel->trigger();
  ASSERT_TRUE(QFile::exists(page));
  EXPECT_EQ(Dialogs->Requests().front().DefaultExt, QStringLiteral("xlsx"));
  EXPECT_EQ(Dialogs->Requests().back().Text, QStringLiteral("Report has been successfully saved."));
  QMap<QString, QStringList> sheets = Sheets(page);
  ASSERT_EQ(sheets.keys(), QStringList{QStringLiteral("Hyperlinks")});
  EXPECT_EQ(sheets.first(), (QStringList{QStringLiteral("Kind\tCaption\tAction\tExtra\tFound in"),
                                         QStringLiteral("Topic\tto target\tTarget\t\tTopic: Main")}));

  const QString all = FDir.file(QStringLiteral("all.xlsx"));
  Dialogs->Then(xqvtest::FileAnswer(all)).Then(Pressed(mrOk));
  Window->actnExportAllToExcel->trigger();
  sheets = Sheets(all);
  ASSERT_GE(sheets.size(), 2);
  // One sheet per page (the map orders them by name).
  for (const char* sheet : {"General information", "Hyperlinks", "Anchors", "Keywords"})
    EXPECT_TRUE(sheets.contains(QLatin1String(sheet))) << sheet;
  EXPECT_FALSE(sheets.contains(QStringLiteral("Charts")));
  const QStringList info = sheets.value(QStringLiteral("General information"));
  ASSERT_GE(info.size(), 3);
  EXPECT_EQ(info[0], QStringLiteral("Project\t"));  // a category row spans both columns
  EXPECT_EQ(info[1], QStringLiteral("Project title\tGuide, \"quoted\" & <marked>"));
  EXPECT_TRUE(info.contains(QStringLiteral("Number of hyperlinks\t1")));
}

TEST_F(AnalyzerExport, PdfFilesPassQpdfAndReadBackWithPdftotext) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdftotext");
  auto text = [](const QString& aFile) {
    const auto r = xqvtest::runProcess(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), aFile, QStringLiteral("-")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out);
  };
  auto check = [](const QString& aFile) {
    const auto r = xqvtest::runProcess(QStringLiteral("qpdf"), {QStringLiteral("--check"), aFile});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  };
  const QString page = FDir.file(QStringLiteral("page.pdf"));
  ASSERT_TRUE(Window->ClickEntry(QStringLiteral("Hyperlinks")));
  Dialogs->Then(xqvtest::FileAnswer(page)).Then(Pressed(mrOk));
  const TPreview shown = RunPreview(Window->actnExportPageToPdf, true);
  EXPECT_EQ(shown.Pages, 1);
  EXPECT_TRUE(shown.WindowHidden);
  EXPECT_EQ(shown.Size, QSize(950, 750));
  EXPECT_TRUE(Window->isVisible());  // back once the preview closed, its reports kept
  EXPECT_EQ(Window->ShownPage(), QStringLiteral("Hyperlinks"));
  EXPECT_EQ(Dialogs->Requests().front().DefaultExt, QStringLiteral("pdf"));
  EXPECT_EQ(Dialogs->Requests().back().Text, QStringLiteral("Report has been successfully saved."));
  check(page);
  // The document carries the page's own title.
  EXPECT_TRUE(QString::fromUtf8(xqvtest::runProcess(QStringLiteral("pdfinfo"), {page}).out)
                  .contains(QRegularExpression(QStringLiteral("(^|\\n)Title: +Links\\n"))));
  QString t = text(page);
  EXPECT_TRUE(t.contains(QStringLiteral("Hyperlinks"))) << t.toStdString();
  EXPECT_TRUE(t.contains(QStringLiteral("to target"))) << t.toStdString();
  EXPECT_TRUE(t.contains(QStringLiteral("Topic: Main"))) << t.toStdString();

  const QString all = FDir.file(QStringLiteral("all.pdf"));
  Dialogs->Then(xqvtest::FileAnswer(all)).Then(Pressed(mrOk));
  // Cover, general information, chart and the seven report pages.
  EXPECT_GE(RunPreview(Window->actnExportAllToPdf, true).Pages, 10);
  check(all);
  t = text(all);
  for (const char* s : {"Scrivane Project Analyzer Report", "General information", "Guide, \"quoted\" & <marked>",
                        "Number of hyperlinks", "to target"})
    EXPECT_TRUE(t.contains(QLatin1String(s))) << s << "\n" << t.toStdString();
  const auto info = xqvtest::runProcess(QStringLiteral("pdfinfo"), {all});
  EXPECT_TRUE(QString::fromUtf8(info.out).contains(QStringLiteral("Scrivane Project Analyzer"))) << info.out.toStdString();
  EXPECT_TRUE(QString::fromUtf8(info.out).contains(QStringLiteral("612 x 792 pts"))) << info.out.toStdString();
  // The chart is printed as a picture on its own page.
  const auto images = xqvtest::runProcess(QStringLiteral("pdfimages"), {QStringLiteral("-list"), all});
  const QStringList imageRows = QString::fromUtf8(images.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
  ASSERT_EQ(imageRows.size(), 1) << images.out.toStdString();
  // The chart of three nodes, not a blank stand-in.
  EXPECT_GT(imageRows[0].simplified().split(QLatin1Char(' ')).value(3).toInt(), 100) << images.out.toStdString();
  EXPECT_TRUE(t.contains(QStringLiteral("Charts"))) << t.toStdString();

  // Closing the preview without exporting writes nothing.
  const int asked = static_cast<int>(Dialogs->Requests().size());
  RunPreview(Window->actnExportPageToPdf, false);
  EXPECT_EQ(static_cast<int>(Dialogs->Requests().size()), asked);
}

TEST_F(AnalyzerExport, ACancelledSaveWritesNothingAndTheChartPrintsWithoutAGrid) {
  Dialogs->Then(xqvtest::FileAnswer(QString()));
  Window->actnExportAllToExcel->trigger();
  ASSERT_EQ(Dialogs->Requests().size(), 1u);  // the save dialog alone
  EXPECT_TRUE(QDir(FDir.path()).entryList({QStringLiteral("*.xlsx")}).isEmpty());
  ASSERT_TRUE(Window->ClickEntry(QStringLiteral("Charts")));
  EXPECT_FALSE(Window->actnExportPageToExcel->isEnabled());
  EXPECT_TRUE(Window->actnExportPageToPdf->isEnabled());
  ASSERT_TRUE(Window->ClickEntry(QStringLiteral("General information")));
  EXPECT_TRUE(Window->actnExportPageToExcel->isEnabled());
}

TEST_F(AnalyzerExport, AFileThatCannotBeWrittenIsAnError) {
  const QString bad = FDir.file(QStringLiteral("missing/folder/x.xlsx"));
  Dialogs->Then(xqvtest::FileAnswer(bad)).Then(Pressed(mrOk));
  Window->actnExportPageToExcel->trigger();
  EXPECT_FALSE(QFile::exists(bad));
  EXPECT_TRUE(Dialogs->Requests().back().Text.startsWith(QStringLiteral("An error occurred while saving the report: \"")));
  EXPECT_EQ(Dialogs->Requests().back().DlgType, mtError);
  // The failure is in the debug log too.
  const auto log = std::dynamic_pointer_cast<TXqvFakeDebugLogging>(
      xqv::di::GlobalContainer().Resolve<IXqvServiceDebugLogging>());
  ASSERT_TRUE(log);
  EXPECT_EQ(log->Lines.filter(QStringLiteral("TwinAnalyzerProject.ExportToExcel(0)")).size(), 1) << log->Lines.join('\n').toStdString();
}

}  // namespace
