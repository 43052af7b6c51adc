#include "u_Cli_ImporterWinhelp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_ImporterToc.h"
#include "u_Cli_ImporterWinhelp.Project.h"

namespace {

// The range check lets callers ask about the item after the last one, as IsFootnoteBlockText does
// with anItemNo + 1.
bool IsFootnote(const TCustomRVData& aData, int anItemNo) {
  return aData.IsValidItemNo(anItemNo) && aData.GetItemStyle(anItemNo) == rvsFootnote;
}

bool IsBlank(const QString& aText) { return aText.trimmed().isEmpty(); }

// A text item in a style that is only hidden: the target a jump names.
bool IsHiddenText(const TCustomRVData& aData, int anItemNo) {
  if (!aData.IsValidItemNo(anItemNo) || !aData.GetItem(anItemNo)->IsText()) return false;
  const TRVStyle* style = aData.GetRVStyle();
  const int styleNo = aData.GetItemStyle(anItemNo);
  // The options must equal rvteoHidden exactly; text that is hidden and has another option set as
  // well does not count as a jump target.
  return style && styleNo < style->TextStyles.Count() && style->TextStyles[styleNo].Options == rvteoHidden;
}

// The text of a footnote: its text items, paragraphs joined by a blank (the
// reference mark item of the note is no text).
QString NoteText(const TCustomRVItemInfo* anItem) {
  const auto* note = dynamic_cast<const TRVNoteItemInfo*>(anItem);
  if (!note) return {};
  const TCustomRVData& d = note->Document();
  QString text;
  for (int i = 0; i < d.ItemCount(); ++i) {
    if (!d.GetItem(i)->IsText()) continue;
    // The i > 0 test keeps a blank from being put before the first paragraph, which matters
    // because DoCreateTopic reads the footnote's mark from the first character.
    if (i > 0 && d.IsParaStart(i)) text += QLatin1Char(' ');
    text += d.GetItemText(i);
  }
  return text;
}

// A text item that belongs to the footnotes before a topic's title: blank,
// or the mark written in the text before a footnote ("#" before "{\footnote
// # id}").
bool IsFootnoteBlockText(const TCustomRVData& aData, int anItemNo) {
  const TCustomRVItemInfo* item = aData.GetItem(anItemNo);
  if (!item->IsText()) return false;
  const QString text = item->ItemText.trimmed();
  // A single character counts as a mark only when a footnote follows directly: "#" before its
  // footnote is passed over, while a one-letter title followed by ordinary text ends the block.
  return text.isEmpty() || (text.size() == 1 && IsFootnote(aData, anItemNo + 1));
}

}  // namespace

// ----------------------------------------------------------------- topic infos

int TXqvImporterWinhelpTopicInfoList::GetTopicIndex(const QString& aHelpTopicId) const {
  const QString id = XqvWinhelpLookupId(aHelpTopicId);
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)]->Help_TopicId.compare(id, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Infos are only appended, so an index stays valid until Clear. Each info is held by pointer, so a
// reference to one also survives the growth of the list; DoCreateTopic relies on that.
int TXqvImporterWinhelpTopicInfoList::CreateOrGetTopic(const QString& aHelpTopicId) {
  const int found = GetTopicIndex(aHelpTopicId);
  if (found >= 0) return found;
  auto info = std::make_unique<TXqvImporterWinhelpTopicInfo>();
  info->Help_TopicId = aHelpTopicId;
  FItems.push_back(std::move(info));
  return Count() - 1;
}

void TXqvImporterWinhelpTopicInfoList::SetTopic_Help_TopicContextNb(const QString& aHelpTopicId, int aContextNb) {
  (*this)[CreateOrGetTopic(aHelpTopicId)].Help_TopicContextNb = aContextNb;
}

void TXqvImporterWinhelpTopicInfoList::SetTopic_Help_TopicName(const QString& aHelpTopicId, const QString& aName) {
  (*this)[CreateOrGetTopic(aHelpTopicId)].Help_TopicName = aName;
}

void TXqvImporterWinhelpTopicInfoList::SetTopic_Help_TopicKeywords(const QString& aHelpTopicId,
                                                                   const QString& aKeywords) {
  // Keywords are added to those already there, so a second call for the same id extends the list.
  // "print; save;;" adds "print" and "save".
  TXqvImporterWinhelpTopicInfo& info = (*this)[CreateOrGetTopic(aHelpTopicId)];
  for (const QString& part : aKeywords.split(QLatin1Char(';')))
    if (!IsBlank(part)) info.Help_TopicKeywords.append(part.trimmed());
}

void TXqvImporterWinhelpTopicInfoList::SetTopic_XQV_TopicId(const QString& aHelpTopicId, const QString& aTopicId) {
  (*this)[CreateOrGetTopic(aHelpTopicId)].XQV_TopicId = aTopicId;
}

void TXqvImporterWinhelpTopicInfoList::SetTopic_RVF_Title_Position(const QString& aHelpTopicId, int anItemNo) {
  (*this)[CreateOrGetTopic(aHelpTopicId)].RVF_Title_StartItemNo = anItemNo;
}

void TXqvImporterWinhelpTopicInfoList::SetTopic_RVF_Content_Position(const QString& aHelpTopicId, int aStartItemNo,
                                                                     int anEndItemNo, int anEndItemOffs) {
  TXqvImporterWinhelpTopicInfo& info = (*this)[CreateOrGetTopic(aHelpTopicId)];
  info.RVF_Content_StartItemNo = aStartItemNo;
  info.RVF_Content_EndItemNo = anEndItemNo;
  info.RVF_Content_EndItemOffs = anEndItemOffs;
}

// ----------------------------------------------------------------- importer

TXqvImporterWinhelp::TXqvImporterWinhelp(const QString& aFileName) : TXqvImporterBase(aFileName) {
  // A service that is not registered leaves its pointer null, so each use below tests it first:
  // without logging nothing is logged, without graphics a bitmap is kept as it is.
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcFiles = c.TryResolve<IXqvServiceFiles>();
  FSvcGraphics = c.TryResolve<IXqvCliServiceGraphics>();
}

TXqvImporterWinhelp::~TXqvImporterWinhelp() = default;

// The return type follows the body, so the same wrapper serves steps that answer bool and steps
// that answer nothing. The bare throw passes the exception on with its own type; one not derived
// from std::exception goes through unlogged.
template <class F>
auto TXqvImporterWinhelp::Traced(const char* aStep, F&& aBody) -> decltype(aBody()) {
  try {
    return aBody();
  } catch (const std::exception& e) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(e, QStringLiteral("TXqvImporterWinhelp.") + QLatin1String(aStep));
    throw;
  }
}

QString TXqvImporterWinhelp::Decompiler() const {
  const QString vendors = FOptionsSettings ? FOptionsSettings->GetVendorsSystemPath() : QString();
  if (vendors.isEmpty()) return {};
  return QDir(vendors).filePath(QStringLiteral("helpdeco/helpdeco"));
}

QString TXqvImporterWinhelp::Folder() const {
  QString folder = OutputPath();
  // An empty path stays empty, since a lone "/" would name the root of the file system.
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// A file of the working folder by the name a project file gives it: written
// on a system whose file names ignore letter case and use backslashes, so the
// name is matched the same way here. Empty when there is no such file, or
// when the name leads out of the working folder.
static QString FileOfFolder(const QString& aFolder, const QString& aName) {
  QString name = aName;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (name.trimmed().isEmpty()) return {};
  QString path = aFolder + name;
  if (!QFileInfo(path).isFile()) {
    // Each part of the name matched with letter case ignored.
    QString found = aFolder;
    // Walks down one folder level per part. "Src\Main.RTF" first finds "src", then "main.rtf" in
    // it. The listing leaves out "." and "..", so a part of that name matches nothing and the
    // answer is empty.
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
      const QStringList entries = QDir(found).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      const auto it = std::find_if(entries.cbegin(), entries.cend(),
                                   [&](const QString& e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
      if (it == entries.cend()) return {};
      found += *it + QLatin1Char('/');
    }
    // The loop puts "/" after every part, the last one too; it has to go before the path can name
    // a file.
    found.chop(1);
    path = found;
  }
  // Needed for the direct path as well as the matched one: a name with "../" can reach an existing
  // file without the walk above. The absolute result lets DoParseRTFFiles compare two paths.
  if (!QFileInfo(path).isFile() || !XqvImporterPathIsInside(aFolder, path)) return {};
  return QFileInfo(path).absoluteFilePath();
}

// The order of steps matters. The project file supplies the RTF list, the keyword separators and
// the context numbers; the pictures must have library items before an RTF field asks for one;
// pending jumps can be settled only when every topic has its project id. A false from the RTF step
// ends the import, and topics made from earlier files are not removed here.
bool TXqvImporterWinhelp::DoImport() {
  if (!QFileInfo(FileName()).isFile()) {
    AddError(XqvTr("Error importing file - Input file doesn't exist"));
    return false;
  }
  QString output;
  if (!Traced("DoDecompileHlp", [&] { return DoDecompileHlp(output); })) {
    AddError(XqvTr("Error importing HLP file - Can't decompile the HLP file") + QStringLiteral("\r\n") + output);
    return false;
  }
  // Defaults for a project file that is missing or names no separators, and a fresh start if the
  // same importer runs again.
  FIndexSeparators = QStringLiteral(",");
  FTopicList.Clear();
  FRtfFiles.clear();
  Traced("DoParseHPJFile", [&] { DoParseHPJFile(); });
  Traced("DoImportPictures", [&] { DoImportPictures(); });
  FPendingLinks = false;
  if (!Traced("DoParseRTFFiles", [&] { return DoParseRTFFiles(); })) return false;
  Traced("DoConvertPendingLinks", [&] { DoConvertPendingLinks(); });
  return true;
}

bool TXqvImporterWinhelp::DoDecompileHlp(QString& anOutput) {
  anOutput.clear();
  UpdateProgress(XqvTr("Decompiling HLP file") + QStringLiteral("..."), -1, -1);
  const QString program = Decompiler();
  if (program.isEmpty() || !QFileInfo(program).isFile()) return false;
  if (!OutputPath().isEmpty()) {
    if (!QDir().mkpath(OutputPath())) return false;
  } else {
    // A folder of the importer's own: emptying the whole volatile folder
    // would take other work's files with it.
    if (!FSvcFiles) return false;
    const QString folder = FSvcFiles->TempPath_GetVolatile(QStringLiteral("winhelp"));
    if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
    SetOutputPath(folder);
  }
  // First made absolute, then given its final "/" by Folder(), which reads the path just set. In
  // the other order absolutePath() would take the slash off again.
  SetOutputPath(QDir(OutputPath()).absolutePath());
  SetOutputPath(Folder());
  {
    // Emptied because the later steps search this folder by file pattern: a picture or project
    // file left from an earlier run would be imported with the new ones. This also applies to a
    // folder set through OutputPath before the import.
    QDir folder(OutputPath());
    for (const QFileInfo& e :
         folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      // A link to a folder is removed as a link; going into it would delete files that lie
      // elsewhere.
      if (e.isDir() && !e.isSymLink()) QDir(e.filePath()).removeRecursively();
      else QFile::remove(e.filePath());
    }
  }
  // No shell and no short names here: the full path is one argument as it
  // stands, whatever blanks or quotes it holds.
  return RunProcessAndCaptureOutput(OutputPath(), program, {QFileInfo(FileName()).absoluteFilePath()}, anOutput);
}

// Prefers the project file named like the help file, else takes the first ".hpj" by name. With
// none the import goes on: FRtfFiles stays empty, and DoParseRTFFiles falls back to the RTF file
// named like the help file.
void TXqvImporterWinhelp::DoParseHPJFile() {
  const QString base = QFileInfo(FileName()).completeBaseName();
  QString file = FileOfFolder(Folder(), base + QStringLiteral(".hpj"));
  if (file.isEmpty()) {
    const QStringList found = QDir(Folder()).entryList({QStringLiteral("*.hpj")}, QDir::Files | QDir::Hidden, QDir::Name);
    if (found.isEmpty()) return;
    file = FileOfFolder(Folder(), found.first());
    if (file.isEmpty()) return;
  }
  const TXqvWinhelpProject project = XqvWinhelpReadProject(XqvWinhelpDecodeText(XqvImporterReadFile(file)));
  if (XqvProjects) {
    if (project.HasTitle) XqvProjects->SetProjectTitle(project.Title);
    if (project.HasCopyright) XqvProjects->SetProjectCopyright(project.Copyright);
  }
  if (project.HasIndexSeparators) FIndexSeparators = project.IndexSeparators;
  FRtfFiles = project.Files;
  // This makes infos before any topic is read. Until its page is found such an info has an empty
  // XQV_TopicId, which DoGetLinkTitle turns into a link to no topic and DoConvertPendingLinks
  // skips.
  for (const auto& [id, number] : project.Map) FTopicList.SetTopic_Help_TopicContextNb(id, number);
}

void TXqvImporterWinhelp::DoImportPictures() {
  FImportedLibItems.clear();
  if (!XqvLibraryItems) return;
  // QDir matches these patterns with letter case ignored, so "LOGO.BMP" is found too, but the name
  // is kept as it stands on disk and becomes the key of FImportedLibItems.
  const QStringList files = QDir(Folder()).entryList({QStringLiteral("*.bmp"), QStringLiteral("*.wmf")},
                                                     QDir::Files | QDir::Hidden, QDir::Name);
  for (int i = 0; i < files.size(); ++i) {
    const QString& name = files[i];
    UpdateProgress(Format(XqvTr("Importing picture \"%s\""), {name}), i, int(files.size()) - 1);
    const QString path = Folder() + name;
    if (!XqvImporterPathIsInside(Folder(), path)) continue;
    QByteArray data = XqvImporterReadFile(path);
    QString extension = QFileInfo(name).suffix().toLower();
    if (extension == QLatin1String("bmp")) {
      QBuffer stream(&data);
      // The buffer works on data itself and is opened for writing too, so the optimizer can put
      // its result in place of the bitmap. The extension it answers is stored with the item;
      // ".wmf" files skip this step.
      stream.open(QIODevice::ReadWrite);
      try {
        extension = FSvcGraphics ? FSvcGraphics->OptimizePicture(QStringLiteral("bmp"), &stream) : extension;
      } catch (const std::exception& e) {
        // A damaged picture is left out; its references show the missing
        // picture.
        if (FSvcDebugLogging)
          FSvcDebugLogging->LogException(e, QStringLiteral("TXqvImporterWinhelp.DoImportPictures(\"%1\")").arg(name));
        continue;
      }
      data = stream.data();
    }
    const QString item = XqvLibraryItems->CreateItem();
    if (item.isEmpty()) continue;
    XqvLibraryItems->SetItemKind(item, 1);
    XqvLibraryItems->SetItemSource(item, 1);
    XqvLibraryItems->SetItemCaption(item, QFileInfo(name).completeBaseName());
    XqvLibraryItems->SetItemContentFromBytes(item, data);
    XqvLibraryItems->SetItemExtension(item, extension);
    // The key keeps the extension, unlike the caption, because DoReadPictureField looks the
    // picture up by its full file name. A picture that got no item has no entry.
    FImportedLibItems.insert(name, item);
  }
}

// Reads the listed files in the project file's order, which becomes the order of the topics. The
// RTF file named like the help file is read last if the list did not contain it.
bool TXqvImporterWinhelp::DoParseRTFFiles() {
  const QString base = QFileInfo(FileName()).completeBaseName() + QStringLiteral(".rtf");
  const QString defaultFile = FileOfFolder(Folder(), base);
  bool defaultRead = false;
  for (const QString& entry : std::as_const(FRtfFiles)) {
    // A missing file, or one outside the working folder, ends the list.
    const QString path = FileOfFolder(Folder(), entry);
    // The answer is true, so the import still counts as done and pending jumps are still
    // converted, but neither the remaining entries nor the default file is read.
    if (path.isEmpty()) return true;
    if (!defaultFile.isEmpty() && path.compare(defaultFile, Qt::CaseInsensitive) == 0) defaultRead = true;
    if (!DoParseRTFFile(path)) return false;
  }
  if (!defaultRead && !defaultFile.isEmpty()) return DoParseRTFFile(defaultFile);
  return true;
}

// Answers false only when the RTF text could not be loaded; a file that is not there, or a missing
// topic or editor service, is passed over with true.
bool TXqvImporterWinhelp::DoParseRTFFile(const QString& aPath) {
  if (!QFileInfo(aPath).isFile() || !XqvTopics || !XqvEditor) return true;
  // Must come before the load, as it rewrites on disk the very file that is read below.
  DoPreprocessRTF(aPath);
  struct TCacheLimit {
    // The initializer runs before the constructor's body, so it holds the limit that was in force
    // until now. The destructor puts it back on every way out, early returns and exceptions
    // included.
    int Previous = TRVLayout::PictureCacheLimit();
    TCacheLimit() { TRVLayout::SetPictureCacheLimit(100); }
    ~TCacheLimit() { TRVLayout::SetPictureCacheLimit(Previous); }
  } cacheLimit;
  TXqvImporterTempEditor temp;
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(RVControlOf(temp.Editor()));
  if (!edit) return true;
  // The footnotes carry the ids, titles and keywords; with notes ignored DoCreateTopics would find
  // no topic at all.
  edit->RTFReadProperties.IgnoreNotes = false;
  edit->OnReadField = [this, edit](const QString& anInstruction) { return DoReadPictureField(*edit, anInstruction); };
  edit->UndoLimit() = -1;   // nothing of the load is undone
  XqvEditor->Clear(temp.Editor());
  edit->Editor().DeleteUnusedStyles(true, true, true);
  QCoreApplication::processEvents();
  UpdateProgress(Format(XqvTr("Importing content file \"%s\""), {QFileInfo(aPath).fileName()}) +
                     QStringLiteral("..."),
                 -1, -1);
  QString error;
  bool loaded = false;
  // A failure here becomes a message for the user, whether it comes as an exception or as false
  // with a text in error, so this exception does not reach Traced.
  try {
    loaded = InsertRTFFromFileEd(edit->Editor(), aPath, edit->ReaderSettings(), &error);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!loaded) {
    // The author is told which file failed and why; the import ends here.
    AddError(Format(QStringLiteral("%s: \"%s\""),
                    {XqvTr("Error importing HLP file - RTF content file couldn't be loaded"), error}));
    return false;
  }
  edit->Format();
  QCoreApplication::processEvents();
  // Item numbers of an earlier file mean nothing in this document, so DoSetTopicsContent may touch
  // only the infos collected from here on.
  FTopicsOfFile.clear();
  // Topics come first so that jumps within the file find their targets, and links are converted
  // before the content is cut out, so that the saved parts already hold them. Conversion replaces
  // items one for one, which keeps the title positions valid.
  DoCreateTopics(*edit);
  DoConvertLinks(*edit);
  DoSetTopicsContent(*edit);
  return true;
}

void TXqvImporterWinhelp::DoPreprocessRTF(const QString& aPath) {
  UpdateProgress(Format(XqvTr("Preprocessing content file \"%s\""), {QFileInfo(aPath).fileName()}) +
                     QStringLiteral("..."),
                 -1, -1);
  // Only a file of the working folder is rewritten.
  if (!XqvImporterPathIsInside(Folder(), aPath)) return;
  const QByteArray text = XqvImporterReadFile(aPath);
  if (text.isEmpty()) return;
  int count = 0;
  const QByteArray replaced = XqvWinhelpReplacePictureReferences(text, &count);
  // With nothing replaced the file is left as it is.
  if (count == 0) return;
  QFile f(aPath);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(replaced);
}

std::unique_ptr<TCustomRVItemInfo> TXqvImporterWinhelp::DoReadPictureField(TCustomRichViewEdit& anEditor,
                                                                            const QString& anInstruction) {
  const QStringList words = anInstruction.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // The field needs the word XQVBMP, in any letter case, and at least one more; the last word is
  // taken as the picture's name. For other fields the answer is nullptr.
  if (words.size() < 2 || words.first().compare(QLatin1String("XQVBMP"), Qt::CaseInsensitive) != 0) return nullptr;
  // Without a library item the file name itself stays as the reference.
  const QString name = FImportedLibItems.value(words.last(), words.last());
  auto picture = std::make_unique<TXqvRVGraphicItemInfo>();
  picture->ItemText = name;
  if (const TRVPictureNeededEvent& needed = anEditor.OnRVFPictureNeeded()) {
    QByteArray data;
    QString format;
    // When no handler is set, or it answers false, the item is still returned: it keeps the name
    // but has no picture data.
    if (needed(anEditor.RVData(), name, picture.get(), -1, -1, data, format)) {
      picture->GraphicData = data;
      picture->GraphicFormat = format;
    }
  }
  return picture;
}

// A topic ends only where a page break is followed by a footnote. Say item 1 is the first
// footnote, item 5 has a page break and item 6 is a footnote: at 6 the topic starting at 1 is
// created and the next one starts at 5, so that a mark written before its footnote belongs to it.
// A page break with no footnote after it stays inside the topic.
void TXqvImporterWinhelp::DoCreateTopics(TCustomRichViewEdit& anEditor) {
  const TCustomRVData& data = anEditor.RVData();
  const int count = data.ItemCount();
  int start = -1, pageBreak = -1;
  for (int i = 0; i < count; ++i) {
    // The page break first: a footnote that starts the page itself (no mark
    // written before it) begins the next topic as well.
    if (data.PageBreaksBeforeItems(i) && start >= 0) pageBreak = i;
    if (IsFootnote(data, i)) {
      if (start < 0 && pageBreak < 0) {
        start = i;
      } else if (start >= 0 && pageBreak > 0) {
        DoCreateTopic(anEditor, start, i, count - 1);
        start = pageBreak;
        pageBreak = -1;
      }
    }
    // No page break follows the last topic, so the end of the document closes it. If no footnote
    // was found, start is still -1 and DoCreateTopic returns at once.
    if (i == count - 1) {
      DoCreateTopic(anEditor, start, i, count - 1);
      pageBreak = i;
    }
  }
  anEditor.Editor().Deselect();
}

void TXqvImporterWinhelp::DoCreateTopic(TCustomRichViewEdit& anEditor, int aStartItemNo, int aPosition, int aMax) {
  const TCustomRVData& data = anEditor.RVData();
  if (!data.IsValidItemNo(aStartItemNo)) return;
  QString id, title, keywords;
  int titleItem = aStartItemNo;
  // Stops at the first item that is neither a footnote nor blank or mark text; that is the title.
  // On a page with nothing else it runs to ItemCount(), and DoSetTopicsContent then skips the
  // topic.
  for (; titleItem < data.ItemCount(); ++titleItem) {
    if (IsFootnote(data, titleItem)) {
      const QString text = NoteText(data.GetItem(titleItem));
      if (text.size() <= 2) continue;
      // Drops the mark and the character after it: "# intro" gives the id "intro", "K print;save"
      // gives the keywords "print;save". Notes of two characters or fewer hold no value and were
      // skipped above.
      const QString value = text.mid(2).trimmed();
      switch (text.front().toUpper().unicode()) {
        case '#': id = value; break;
        case '$': title = value; break;
        case 'K': keywords = value; break;
        default: break;
      }
    } else if (!IsFootnoteBlockText(data, titleItem)) {
      break;
    }
  }
  // A page without a "#" footnote still needs an id, as the topic list is keyed by it.
  if (id.isEmpty()) id = NewCompactId(32);
  UpdateProgress(Format(XqvTr("Creating topic \"%s\""), {title}) + QStringLiteral("..."), aPosition, aMax);
  // The info may exist already, made from the project file's map; its context number is then used
  // below.
  const int index = FTopicList.CreateOrGetTopic(id);
  TXqvImporterWinhelpTopicInfo& info = FTopicList[index];
  if (!title.isEmpty()) info.Help_TopicName = title;
  if (!keywords.isEmpty()) FTopicList.SetTopic_Help_TopicKeywords(id, keywords);
  info.RVF_Title_StartItemNo = titleItem;
  const QString topic = XqvTopics->CreateTopic();
  // The info then keeps an empty XQV_TopicId, and jumps to it find no topic to link to.
  if (topic.isEmpty()) return;
  info.XQV_TopicId = topic;
  FTopicsOfFile.insert(index);
  XqvTopics->MoveTopic(topic, ParentTopic(), xtamAddChild);
  // A topic without a title keeps the caption a new topic gets: an empty
  // caption would hide it in the outline.
  if (!title.isEmpty()) XqvTopics->SetTopicCaption(topic, title);
  XqvTopics->SetTopicHelpId(topic, id);
  if (info.Help_TopicContextNb >= 0) {
    XqvTopics->SetTopicHelpContext(topic, info.Help_TopicContextNb);
  } else {
    // A topic the map gives no number keeps the one the new topic got,
    // unless the map gives that number to another topic: the map's numbers
    // are those that programs open the help with, so each mapped topic
    // keeps its own whatever the order of the topics.
    int highest = -1;
    bool reserved = false;
    const int given = XqvTopics->GetTopicHelpContext(topic);
    // With 10 and 20 in the map, a new topic that was given 10 gets 21, while one given 5 keeps
    // it. Infos without a number hold -1, so with an empty map highest + 1 is 0.
    for (int i = 0; i < FTopicList.Count(); ++i) {
      const int number = FTopicList[i].Help_TopicContextNb;
      highest = std::max(highest, number);
      reserved = reserved || number == given;
    }
    if (given < 0 || reserved) XqvTopics->SetTopicHelpContext(topic, highest + 1);
  }
  // Comes after XQV_TopicId is set, since the keywords are tied to the topic by that id.
  DoCreateKeywords(info);
}

// Each keyword text is a path down the keyword tree. With "," as separator "print, to file" finds
// or creates "print" under the project keyword and "to file" under "print"; only the deepest level
// is associated with the topic.
void TXqvImporterWinhelp::DoCreateKeywords(const TXqvImporterWinhelpTopicInfo& aTopicInfo) {
  if (!XqvKeywords || !XqvTopicsKeywords) return;
  const QString root = XqvKeywords->GetProjectKeyword();
  for (const QString& text : aTopicInfo.Help_TopicKeywords) {
    QStringList parts{QString()};
    for (const QChar c : text) {
      // Every character of FIndexSeparators separates by itself; the string is not matched as a
      // whole.
      if (FIndexSeparators.contains(c)) parts.append(QString());
      else parts.last() += c;
    }
    if (IsBlank(parts.last())) parts.removeLast();
    // Blank levels (two separators in a row) name no keyword.
    parts.removeIf([](const QString& aPart) { return IsBlank(aPart); });
    QString parent = root;
    for (int k = 0; k < parts.size(); ++k) {
      const QString caption = parts[k].trimmed();
      // The search is under this parent only, so topics that share a level share its keyword,
      // while the same caption may exist under another parent.
      QString keyword = XqvKeywords->GetKeywordByCaption(caption, parent);
      if (keyword.isEmpty()) {
        keyword = XqvKeywords->CreateKeyword();
        if (keyword.isEmpty()) break;
        XqvKeywords->MoveKeyword(keyword, parent, xkamAddChild);
        XqvKeywords->SetKeywordCaption(keyword, caption);
      }
      if (k == parts.size() - 1) XqvTopicsKeywords->AssociateTopicWithKeyword(aTopicInfo.XQV_TopicId, keyword);
      else parent = keyword;
    }
  }
}

QString TXqvImporterWinhelp::DoGetValidLink(const QString& aText) { return XqvWinhelpValidLink(aText); }

// Looks at the item after anItemNo for the hidden target. There are three answers: empty when
// there is no hidden text or its id is unknown, "topiclink," when the id is known but has no
// project topic yet, and "topiclink," with the topic's id once it has one.
QString TXqvImporterWinhelp::DoGetLinkTitle(const TCustomRVData& aRVData, int anItemNo) const {
  const int next = anItemNo + 1;
  if (!IsHiddenText(aRVData, next)) return {};
  const int index = FTopicList.GetTopicIndex(DoGetValidLink(aRVData.GetItemText(next)));
  if (index < 0) return {};
  return Format(QStringLiteral("%s,%s"), {QStringLiteral("topiclink"), FTopicList[index].XQV_TopicId});
}

bool TXqvImporterWinhelp::DoConvertLinks(TCustomRichViewEdit& anEditor, bool doPendingOnly) {
  static const QString kNoTopic = QStringLiteral("topiclink,");
  TCustomRVData& data = anEditor.RVData();
  const TRVStyle& style = anEditor.Style();
  bool changed = false;
  // Stops before the last item, because a jump needs a hidden item after it.
  for (int i = 0; i < data.ItemCount() - 1; ++i) {
    TCustomRVItemInfo* item = data.GetItem(i);
    const bool isText = item->IsText();
    if (isText && (item->StyleNo >= style.TextStyles.Count() || style.TextStyles[item->StyleNo].IsHidden())) continue;
    if (!isText && item->StyleNo != rvsPicture && item->StyleNo != rvsHotPicture) continue;
    // On the second pass a tag that names a topic is final; only items with no tag or with
    // "topiclink," alone are tried again.
    if (doPendingOnly && !item->Tag.isEmpty() && item->Tag != kNoTopic) continue;
    if (!doPendingOnly && item->StyleNo == rvsHotPicture) continue;
    const QString title = DoGetLinkTitle(data, i);
    // Both an unknown target and one known only from the map may lie in a file that is read later,
    // so either asks for the second pass. On the first pass the latter is still tagged
    // "topiclink,", which marks it for that pass.
    if (!doPendingOnly && (title == kNoTopic || (title.isEmpty() && IsHiddenText(data, i + 1)))) FPendingLinks = true;
    if (title.isEmpty() || (doPendingOnly && title == kNoTopic)) continue;
    changed = true;
    if (isText) {
      item->Tag = title;
      item->StyleNo = anEditor.Editor().GetHyperlinkStyleNo(item->StyleNo);
    } else if (item->StyleNo == rvsHotPicture) {
      item->Tag = title;
    } else if (const auto* picture = dynamic_cast<const TRVGraphicItemInfo*>(item)) {
      // A plain picture is exchanged for a hot one at the same item number. Text, paragraph and
      // options are copied one by one after Assign, and the checkpoint is moved over from the old
      // item, which ReplaceItem hands back.
      auto hot = std::make_unique<TRVHotGraphicItemInfo>();
      hot->Assign(*picture);
      hot->ItemText = picture->ItemText;
      hot->ParaNo = picture->ParaNo;
      hot->ItemOptions = picture->ItemOptions;
      hot->Tag = title;
      TRVItemPtr old = data.ReplaceItem(i, std::move(hot));
      if (old && old->Checkpoint) data.GetItem(i)->Checkpoint = std::move(old->Checkpoint);
    }
  }
  return changed;
}

// By now the contents are stored in their topics and the editors they were read in are gone, so
// each one is loaded again, converted and written back only if a jump changed. All topics are
// visited, since FPendingLinks does not say which of them holds the open jump.
void TXqvImporterWinhelp::DoConvertPendingLinks() {
  if (!FPendingLinks || !XqvEditor || !XqvTopics) return;
  for (int k = 0; k < FTopicList.Count(); ++k) {
    const QString topic = FTopicList[k].XQV_TopicId;
    if (topic.isEmpty()) continue;
    const std::unique_ptr<QBuffer> content = XqvTopics->GetTopicContent(topic);
    if (!content || content->size() == 0) continue;
    TXqvImporterTempEditor temp;
    auto* edit = dynamic_cast<TCustomRichViewEdit*>(RVControlOf(temp.Editor()));
    if (!edit || !XqvEditor->SetContent(temp.Editor(), content.get())) continue;
    if (DoConvertLinks(*edit, true)) XqvEditor->SetAsTopicContent(temp.Editor(), topic);
  }
}

void TXqvImporterWinhelp::DoSetTopicsContent(TCustomRichViewEdit& anEditor) {
  TCustomRVData& data = anEditor.RVData();
  const int count = data.ItemCount();
  // A QSet has no order; sorting by list index makes the run and its progress display the same
  // every time.
  QList<int> topics = FTopicsOfFile.values();
  std::sort(topics.begin(), topics.end());
  for (const int k : std::as_const(topics)) {
    const TXqvImporterWinhelpTopicInfo& info = FTopicList[k];
    const int title = info.RVF_Title_StartItemNo;
    if (title < 0 || title >= count) continue;
    int pageBreak = -1;
    for (int i = title; i < count; ++i) {
      if (data.PageBreaksBeforeItems(i)) {
        // The break only divided the pages of the help file, so it is taken off before the content
        // is saved. The loop remembers it in pageBreak, as the item itself no longer shows it.
        data.GetItem(i)->SetOption(rvioPageBreakBefore, false);
        pageBreak = i;
      }
      if (IsFootnote(data, i) && pageBreak > 0) {
        // Content runs from the item after the title to the one before the page break: title at 3
        // and break at 5 save item 4 alone. The last topic takes the branch below and runs to the
        // end of the document.
        DoSaveTopicContent(anEditor, title + 1, pageBreak - 1, -1, k, FTopicList.Count());
        break;
      }
      if (i == count - 1) {
        DoSaveTopicContent(anEditor, title + 1, i, data.GetOffsAfterItem(i), k, FTopicList.Count());
        break;
      }
    }
  }
  anEditor.Editor().Deselect();
}

void TXqvImporterWinhelp::DoSaveTopicContent(TCustomRichViewEdit& anEditor, int aFirstItemNo, int aLastItemNo,
                                             int aLastItemOffs, int anIndex, int aMax) {
  (void)aLastItemOffs;   // the ranges are whole items
  const TCustomRVData& data = anEditor.RVData();
  // A topic with a title and no body arrives with its last item before its first; nothing is saved
  // and the new topic's content is left alone.
  if (!data.IsValidItemNo(aFirstItemNo) || !data.IsValidItemNo(aLastItemNo) || aLastItemNo < aFirstItemNo) return;
  TXqvImporterWinhelpTopicInfo& info = FTopicList[anIndex];
  UpdateProgress(Format(XqvTr("Importing topic \"%s\""), {info.Help_TopicName}) + QStringLiteral("..."), anIndex,
                 aMax - 1);
  FTopicList.SetTopic_RVF_Content_Position(info.Help_TopicId, aFirstItemNo, aLastItemNo, aLastItemOffs);
  QBuffer range;
  // The third argument is a number of items, hence the + 1: items 4 to 6 are three.
  range.setData(RVSaveRangeToBytes(data, aFirstItemNo, aLastItemNo - aFirstItemNo + 1, anEditor.RVFOptions()));
  range.open(QIODevice::ReadOnly);
  TXqvImporterTempEditor viewer;
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(RVControlOf(viewer.Editor()));
  if (!edit || !XqvEditor->SetContent(viewer.Editor(), &range)) return;
  // The range is loaded into an editor of its own, so normalizing it changes neither the source
  // document nor the item numbers the remaining topics depend on.
  edit->Editor().NormalizeDocument();
  XqvEditor->SetAsTopicContent(viewer.Editor(), info.XQV_TopicId);
}
