#include "u_Cli_ImporterChm.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_ImporterToc.h"

namespace {

// Trimmed of the given characters at both ends.
QString TrimChars(QString aText, const QString& aChars) {
  while (!aText.isEmpty() && aChars.contains(aText.front())) aText.remove(0, 1);
  while (!aText.isEmpty() && aChars.contains(aText.back())) aText.chop(1);
  return aText;
}

}  // namespace

TXqvImporterChm::TXqvImporterChm(const QString& aFileName) : TXqvImporterBase(aFileName) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcFiles = c.TryResolve<IXqvServiceFiles>();
}

TXqvImporterChm::~TXqvImporterChm() = default;

QList<TXqvImportedTocEntry> TXqvImporterChm::GetTableOfContents() {
  QList<TXqvImportedTocEntry> out;
  for (const TChmTOCItem& e : FTocTree) out.append({e.sName, e.Level});
  return out;
}

QString TXqvImporterChm::Extractor() const {
  if (FOptionsSettings) {
    const QString vendored = FOptionsSettings->GetVendorsSystemPath() + QStringLiteral("chmls/chmls");
    if (QFileInfo(vendored).isExecutable()) return vendored;
  }
  return QStandardPaths::findExecutable(QStringLiteral("chmls"));
}

bool TXqvImporterChm::DoImport() {
  if (!QFileInfo(FileName()).isFile()) {
    AddError(XqvTr("Error importing file - Input file doesn't exist"));
    return false;
  }
  QString error;
  if (!DecompileChm(error)) {
    AddError(XqvTr("Error importing CHM file - Can't decompile the CHM file") + QStringLiteral("\r\n") + error);
    return false;
  }
  if (XqvTopics_Fast) XqvTopics_Fast->RefreshCache();
  ParseTocFile(QString());
  if (ParseStringsFile(QString())) ParseIvbFile(QString());
  ParseIndexFile(QString());
  return true;
}

bool TXqvImporterChm::DecompileChm(QString& anError) {
  UpdateProgress(XqvTr("Decompiling CHM file") + QStringLiteral("..."), -1, -1);
  if (QFileInfo(FileName()).suffix().compare(QLatin1String("hhp"), Qt::CaseInsensitive) == 0) {
    UpdateProgress(XqvTr("CHM file already decompiled"), -1, -1);
    SetOutputPath(QFileInfo(FileName()).absolutePath() + QLatin1Char('/'));
    return true;
  }
  const QString program = Extractor();
  if (program.isEmpty()) return false;
  if (OutputPath().isEmpty()) {
    // A folder of the importer's own: emptying the whole volatile folder
    // would take other work's files with it.
    if (!FSvcFiles) return false;
    SetOutputPath(FSvcFiles->TempPath_GetVolatile(QStringLiteral("chm")));
  } else if (!QDir().mkpath(OutputPath())) {
    return false;
  }
  QString out = QDir(OutputPath()).absolutePath();
  if (!out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
  SetOutputPath(out);
  {
    QDir folder(out);
    for (const QFileInfo& e : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      if (e.isDir() && !e.isSymLink()) QDir(e.filePath()).removeRecursively();
      else QFile::remove(e.filePath());
    }
  }
  const bool ok = RunProcessAndCaptureOutput(QFileInfo(program).absolutePath(), program,
                                             {QStringLiteral("extractall"), QFileInfo(FileName()).absoluteFilePath(), out},
                                             anError);
  if (!ok) return false;
  // chmls ends with 0 for a file it could not read; an extraction that left
  // nothing failed.
  if (QDir(out).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    if (anError.trimmed().isEmpty()) anError = XqvTr("The file is not a compiled help file or is damaged.");
    return false;
  }
  return true;
}

QString TXqvImporterChm::FirstFile(const QString& aPattern) const {
  // A link of the folder that leads out of it names another file of the
  // computer, not one of the help file.
  for (const QString& name : QDir(OutputPath()).entryList({aPattern}, QDir::Files | QDir::Hidden, QDir::Name))
    if (XqvImporterPathIsInside(OutputPath(), OutputPath() + name)) return OutputPath() + name;
  return {};
}

bool TXqvImporterChm::ParseTocFile(const QString& aPath) {
  UpdateProgress(XqvTr("Parsing table of contents file") + QStringLiteral("..."), -1, -1);
  const QString file = aPath.isEmpty() || QFileInfo(aPath).isDir() ? FirstFile(QStringLiteral("*.hhc")) : aPath;
  if (file.isEmpty()) {
    AddError(XqvTr("Error importing CHM file - Table of contents file doesn't exist"));
    return false;
  }
  return XqvChmReadSiteMap(XqvImporterReadFile(file), false, FTocTree);
}

bool TXqvImporterChm::ParseIndexFile(const QString& aPath) {
  UpdateProgress(XqvTr("Parsing keywords file") + QStringLiteral("..."), -1, -1);
  const QString file = aPath.isEmpty() || QFileInfo(aPath).isDir() ? FirstFile(QStringLiteral("*.hhk")) : aPath;
  if (file.isEmpty()) return false;
  return XqvChmReadSiteMap(XqvImporterReadFile(file), true, FKeywordsTree);
}

bool TXqvImporterChm::ParseStringsFile(const QString&) {
  UpdateProgress(XqvTr("Parsing string file") + QStringLiteral("..."), -1, -1);
  const QString file = OutputPath() + QStringLiteral("#STRINGS");
  if (!XqvImporterPathIsInside(OutputPath(), file)) return false;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  FStringList = XqvChmReadStrings(f.read(64 * 1024 * 1024));
  return true;
}

bool TXqvImporterChm::ParseIvbFile(const QString&) {
  UpdateProgress(XqvTr("Parsing IVB file") + QStringLiteral("..."), -1, -1);
  const QString file = FirstFile(QStringLiteral("#IVB"));
  if (file.isEmpty()) return false;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  XqvChmApplyIvb(f.read(64 * 1024 * 1024), FStringList, FTocTree);
  return true;
}

QString TXqvImporterChm::LinkTag(const QString& aTarget, const QString& anExtras) const {
  static const QString kEnds = QStringLiteral("/\\.");
  return XqvImporterLinkTag(aTarget, anExtras, true, [this](const QString& aPath, const QString& aDocument) {
    const QString wanted = aPath.isEmpty() ? QString()
                                           : TrimChars(aPath, kEnds) + QLatin1Char('/') +
                                                 TrimChars(aDocument, QStringLiteral("/\\")).replace('\\', '/');
    // A link without a folder names a page of any folder by its whole name
    // ("x.htm" is not "index.htm").
    const auto pageName = [](const QString& anUrl) {
      return anUrl.mid(std::max(anUrl.lastIndexOf(QLatin1Char('/')), anUrl.lastIndexOf(QLatin1Char('\\'))) + 1);
    };
    for (const TChmTOCItem& e : FTocTree) {
      const bool match =
          aPath.isEmpty()
              ? pageName(e.sUrl).compare(aDocument, Qt::CaseInsensitive) == 0
              : TrimChars(e.sUrl, kEnds).replace('\\', '/').compare(wanted, Qt::CaseInsensitive) == 0;
      if (match) return e.sAssociatedTopicId;
    }
    return QString();
  });
}

void TXqvImporterChm::AddTocToProject(const QString& aParentTopic) {
  if (!XqvTopics || !XqvTopics_Fast || !XqvEditor) return;
  TXqvDataControlsSuspended frozen(kXqvAllDataCtrlGroups);
  const QString project = XqvTopics->GetProjectTopic();
  QString previous = aParentTopic.isEmpty() ? project : aParentTopic;
  const int initial = std::max(0, XqvTopics->GetTopicLevel(previous));
  int previousLevel = initial;
  FTotalItems = int(FTocTree.size());
  FCurrentItemIndex = 0;
  const TXqvImporterTreeOps ops = XqvImporterTopicTreeOps();
  for (TChmTOCItem& e : FTocTree) {
    UpdateProgress(Format(XqvTr("Creating topic \"%s\""), {e.sName}), FCurrentItemIndex++, FTotalItems);
    const QString topic = IsUrl(e.sUrl) ? XqvTopics_Fast->CreateTopic_Fast(e.sName, 2, e.sUrl, QString(), -1)
                                        : XqvTopics_Fast->CreateTopic_Fast(e.sName, 0, QString(), e.sName,
                                                                           e.nHelpContext);
    if (topic.isEmpty()) continue;
    const int level = e.Level + initial + 1;
    XqvImporterPlaceInTree(ops, topic, level, previousLevel, previous);
    e.sAssociatedTopicId = topic;
    const QString key = e.sUrl.toLower();
    if (!key.isEmpty() && !FFileToTopicId.contains(key)) FFileToTopicId.insert(key, topic);
    previous = topic;
    previousLevel = level;
  }
  FCurrentItemIndex = 0;
  for (const TChmTOCItem& e : FTocTree) {
    UpdateProgress(Format(XqvTr("Updating topic \"%s\""), {e.sName}), FCurrentItemIndex++, FTotalItems);
    if (e.sAssociatedTopicId.isEmpty() || e.sAssociatedTopicId == project ||
        XqvTopics->GetTopicKind(e.sAssociatedTopicId) != 0 || e.sUrl.isEmpty())
      continue;
    XqvTopics->SetCurrentTopic(e.sAssociatedTopicId);
    QString page = OutputPath() + QString(e.sUrl).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFileInfo(page).isFile()) page = QUrl::fromPercentEncoding(page.toUtf8());
    // A page is a file of the help file, never another one of the computer.
    if (!QFileInfo(page).isFile() || !XqvImporterPathIsInside(OutputPath(), page)) continue;
    TXqvImporterTempEditor temp;
    if (TCustomRichView* view = RVControlOf(temp.Editor()))
      view->OnReadHyperlink = [this](const QString& aTarget, const QString& anExtras, TRVReaderFormat, int&,
                                     QString& anItemTag, QString&) {
        if (!aTarget.isEmpty()) anItemTag = LinkTag(aTarget, anExtras);
      };
    if (!XqvEditor->InsertFile(temp.Editor(), page)) continue;
    if (XqvEditorHelper) XqvEditorHelper->ReplaceAnchorsToLowercase(temp.Editor());
    XqvEditor->SetAsTopicContent(temp.Editor(), e.sAssociatedTopicId);
  }
}

void TXqvImporterChm::AddKeywordsToProject(const QString& aParentKeyword) {
  if (!XqvKeywords) return;
  TXqvDataControlsSuspended frozen(kXqvAllDataCtrlGroups);
  const QString root = XqvKeywords->GetProjectKeyword();
  QString previous = aParentKeyword.isEmpty() ? root : aParentKeyword;
  const int initial = std::max(0, XqvKeywords->GetKeywordLevel(previous));
  int previousLevel = initial;
  TXqvImporterTreeOps ops;
  ops.Parent = [](const QString& anId) { return XqvKeywords->GetKeywordParent(anId); };
  ops.Root = [root] { return root; };
  ops.Move = [](const QString& anId, const QString& aReference, bool asChild) {
    XqvKeywords->MoveKeyword(anId, aReference, asChild ? xkamAddChild : xkamAdd);
  };
  FTotalItems = int(FKeywordsTree.size());
  FCurrentItemIndex = 0;
  for (TChmTOCItem& e : FKeywordsTree) {
    UpdateProgress(Format(XqvTr("Creating keyword \"%s\""), {e.sName}), FCurrentItemIndex++, FTotalItems);
    const QString keyword = XqvKeywords->CreateKeyword();
    if (keyword.isEmpty()) continue;
    XqvKeywords->SetKeywordCaption(keyword, e.sName);
    if (XqvTopicsKeywords)
      for (const QString& url : std::as_const(e.aUrlList)) {
        const auto topic = FFileToTopicId.constFind(url.toLower());
        if (topic != FFileToTopicId.constEnd()) XqvTopicsKeywords->AssociateTopicWithKeyword(topic.value(), keyword);
      }
    const int level = e.Level + initial + 1;
    XqvImporterPlaceInTree(ops, keyword, level, previousLevel, previous);
    e.sAssociatedTopicId = keyword;
    previous = keyword;
    previousLevel = level;
  }
}

void RegisterImporterChmFactory(xqv::di::Container& aContainer) {
  aContainer.RegisterInstance<TXqvImporterChmFactory>(
      std::make_shared<TXqvImporterChmFactory>([](const QString& aFileName) -> std::unique_ptr<IXqvImporterChm> {
        return std::make_unique<TXqvImporterChm>(aFileName);
      }));
}
