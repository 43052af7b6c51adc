// TXqvEditor: putting outside content into a document (topic contents,
// files, library items, HTML, links, anchors, page breaks) and listing what
// a document refers to.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "RVZipEntryReader.h"
#include "Xqv.Cli.Editor.Content.h"
#include "Xqv.Cli.Editor.OfficeConverter.h"
#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.RVItem.Barcode.h"
#include "Xqv.Cli.RVItem.Equation.h"
#include "Xqv.Cli.RVItem.ImageMap.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Editor.Traced.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

// Inserts topics, files, HTML, library items and links into an edit control's document, and lists
// the anchors and library items a document holds. Files and library documents get a reader by
// their extension, with the import converters and then plain UTF-8 text as fallbacks. The methods
// build on each other: a topic can end in InsertFile, and a picture file becomes a library item
// that InsertLibraryItem puts in. Small local types restore styles and reader modes and remove
// temporary files on return or exception. The library, topic and project services are global
// pointers, checked before use.
constexpr unsigned kAllDataControls = 511;
// InsertFileFromLibraryItem reads the bytes from the library for the first value and from the
// item's file for the second; with any other source it inserts nothing.
constexpr int kStoredSource = 1;
constexpr int kFileSource = 2;
// A native stream file larger than this is not read.
constexpr qint64 kMaxStreamFileBytes = 256 * 1024 * 1024;

QString Quoted(const QString& aText) { return QLatin1Char('"') + aText + QLatin1Char('"'); }
const char* TrueFalse(bool aValue) { return aValue ? "True" : "False"; }

// GetAnchorList and GetUsedLibraryItems do not use this, since they also serve views that cannot
// be edited.
TCustomRichViewEdit* EditOf(QObject* anObject) { return dynamic_cast<TCustomRichViewEdit*>(RVControlOf(anObject)); }

// What the readers inserting into the control are told: its own reader
// settings and the zip reader for packages.
TRVReaderSettings SettingsOf(TCustomRichViewEdit& anEdit) {
  // A copy, so that a caller can change a field for one insertion, as the docx branches do,
  // without altering the control.
  TRVReaderSettings s = anEdit.ReaderSettings();
  s.OnOpenPackage = &TRVZipEntryReader::Open;
  return s;
}

// The folder of the open project's file (empty without a project).
QString ProjectFolder() {
  if (!XqvProjects || XqvProjects->GetProjectName().isEmpty()) return {};
  return QFileInfo(XqvProjects->GetProjectName()).absolutePath();
}

// Without a logging service the message is dropped.
void DebugLog(const std::exception& e, const QString& aText) {
  if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) log->LogException(e, aText);
}

void GeneratorLog(const std::exception& e) {
  // The generator log takes the program's own Exception type; any other exception is wrapped in
  // one with its text.
  if (auto* x = dynamic_cast<const Exception*>(&e))
    TXqvGeneratorAbstract::LogException(*x);
  else
    TXqvGeneratorAbstract::LogException(Exception(QString::fromLocal8Bit(e.what())));
}

void GeneratorLogLine(const QString& aText, TXqvGeneratorLogType aType) {
  if (CurrentGenerator) CurrentGenerator->Log(aText, aType);
}

// Whether a converter's masks ("*.odt;*.doc") name the extension (with or
// without its dot).
bool FilterHasExtension(const QString& aFilter, QString anExtension) {
  // For the filter "*.odt; *.DOC" and the extension ".doc" the mask becomes "*.doc" and equals the
  // second part once that is lowered and trimmed. Whole masks are compared, so "*.doc" does not
  // cover "docx", and a wildcard such as "*.*" is not expanded.
  if (anExtension.startsWith(QLatin1Char('.'))) anExtension.remove(0, 1);
  // Otherwise a name without an extension would be looked up as the mask "*.".
  if (anExtension.isEmpty()) return false;
  const QString mask = QStringLiteral("*.") + anExtension.toLower();
  for (const QString& m : aFilter.toLower().split(QLatin1Char(';')))
    if (m.trimmed() == mask) return true;
  return false;
}

// A file that cannot be opened gives false, one above the limit throws. The size is tested before
// readAll, so that a huge file is refused before memory is taken for it; a file of exactly the
// limit is still read.
bool ReadFile(const QString& aFileName, QByteArray& aBytes) {
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  if (f.size() > kMaxStreamFileBytes)
    throw EInOutError(QStringLiteral("The file \"%1\" is too large to be inserted").arg(aFileName));
  aBytes = f.readAll();
  return true;
}

// An empty result stands for a missing library, an item without content and an item whose content
// is empty alike; callers cannot tell them apart.
QByteArray ContentOf(const QString& anItemId) {
  if (!XqvLibraryItems) return {};
  std::unique_ptr<QBuffer> b = XqvLibraryItems->GetItemContent(anItemId);
  return b ? b->data() : QByteArray();
}

// The editor's current text style, put back on every way out.
class TTextStyleKeeper {
 public:
  // Reads the style on construction, so it has to be created before the caller sets another one.
  explicit TTextStyleKeeper(TRVEditor& anEditor) : FEditor(anEditor), FStyleNo(anEditor.CurTextStyleNo()) {}
  ~TTextStyleKeeper() { FEditor.SetCurTextStyleNo(FStyleNo); }
  TTextStyleKeeper(const TTextStyleKeeper&) = delete;
  TTextStyleKeeper& operator=(const TTextStyleKeeper&) = delete;

 private:
  TRVEditor& FEditor;
  int FStyleNo;
};

// A file removed on every way out.
class TTempFile {
 public:
  // Takes a path that need not exist yet; the caller creates the file afterwards.
  explicit TTempFile(QString aPath) : FPath(std::move(aPath)) {}
  ~TTempFile() { QFile::remove(FPath); }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  const QString& Path() const { return FPath; }

 private:
  QString FPath;
};

// The picture of a library item as the control's picture-needed handler
// answers it.
bool LibraryPicture(TCustomRichViewEdit& anEdit, const QString& anId, QByteArray& aData, QString& aFormat) {
  TRVDocumentData& doc = anEdit.RVData();
  if (!doc.OnRVFPictureNeeded) return false;
  // No real item exists at this point, so the handler gets a temporary one that carries the id,
  // with -1 for both position arguments.
  TRVGraphicItemInfo probe;
  probe.ItemText = anId;
  // An answer without bytes counts as no picture.
  return doc.OnRVFPictureNeeded(doc, anId, &probe, -1, -1, aData, aFormat) && !aData.isEmpty();
}

// Lists the names in document order: an item's own anchor first, then, for a table, those of its
// cells row by row, nested tables included. Null cells are skipped, and a name that occurs twice
// is listed twice.
QStringList AnchorsOf(const TCustomRVData& aData) {
  QStringList list;
  for (int i = 0; i < aData.ItemCount(); ++i) {
    if (const TRVCheckpoint* cp = aData.GetItemCheckpoint(i)) list << cp->Name;
    if (auto* table = dynamic_cast<const TRVTableItemInfo*>(aData.GetItem(i)))
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
          if (const TRVTableCellData* cell = table->Cell(r, c)) list << AnchorsOf(*cell);
  }
  return list;
}

}  // namespace

// ------------------------------------------------------------ topics and files

void TXqvEditor::InsertTopicContent(QObject* anEditor, const QString& aTopicId) {
  Traced(QStringLiteral("TXqvEditor.InsertTopicContent(OBJECT, %1)").arg(Quoted(aTopicId)), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e || !XqvTopics) return;
    // Kind 0 has content of its own and kind 3 names a file; other kinds insert nothing.
    switch (XqvTopics->GetTopicKind(aTopicId)) {
      case 0: {
        std::unique_ptr<QBuffer> content = XqvTopics->GetTopicContent(aTopicId);
        if (!content || content->size() == 0) return;
        // The index equals the item count, so the content is appended wherever the caret stands: a
        // document of 5 items gets it at index 5.
        e->Editor().InsertRVFFromStream(content->data(), e->RVData().ItemCount());
        return;
      }
      case 3:
        InsertFile(anEditor, XqvTopics->GetTopicUrlFile(aTopicId));
        return;
      default:
        return;
    }
  });
}

void TXqvEditor::InsertTopicDocument(QObject* anEditor, const QString& aTopicId, const QByteArray& aContent,
                                     TRVDetachedStream* aDetached) {
  // Traced under the name of InsertTopicContent, so both look the same in a trace. The text is
  // built by a lambda, which leaves it to TracedLazily whether to pay for it.
  const auto trace = [&] { return QStringLiteral("TXqvEditor.InsertTopicContent(OBJECT, %1)").arg(Quoted(aTopicId)); };
  TracedLazily(trace, [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e || aContent.isEmpty()) return;
    // The detached stream is passed together with the bytes; both forms append at the end, as
    // InsertTopicContent does.
    if (aDetached)
      e->Editor().InsertDetachedRVF(*aDetached, aContent, e->RVData().ItemCount());
    else
      e->Editor().InsertRVFFromStream(aContent, e->RVData().ItemCount());
  });
}

// Tries the converters whose masks name the extension, in list order, until the RTF of one is
// inserted. A converter that returns false hands over to the next, while one that throws ends the
// search and sets aConverterFailed.
bool TXqvEditor::DoInsertByConverters(QObject* anEditor, const QString& aFile, const QString& anExtension,
                                      bool doPrepare, bool& aConverterFailed) {
  TCustomRichViewEdit* e = EditOf(anEditor);
  // Set before the first return, so the caller can read it in every case.
  aConverterFailed = false;
  if (!e) return false;
  for (const std::unique_ptr<TXqvImportConverter>& converter : XqvImportConverters()) {
    if (!FilterHasExtension(converter->Filter(), anExtension)) continue;
    try {
      QByteArray rtf;
      if (!converter->ImportRTF(aFile, rtf)) continue;
      // Waits until a converter has delivered RTF, so a failed conversion does not prepare the
      // document for nothing.
      if (doPrepare) PrepareInsertion(anEditor);
      if (InsertRTFFromStreamEd(e->Editor(), rtf, SettingsOf(*e))) return true;
    } catch (const std::exception& x) {
      // The exception ends here, so it goes to the debug log as well as to the generator's log.
      DebugLog(x, QStringLiteral("InsertFile OfficeConverter exception"));
      GeneratorLog(x);
      aConverterFailed = true;
      return false;
    }
  }
  return false;
}

// Pictures go through the library, plain text returns directly, and the other formats end in the
// common image import. False means that the control or the file is missing or that the reader
// failed.
bool TXqvEditor::InsertFile(QObject* anEditor, const QString& aFile) {
  return Traced(QStringLiteral("TXqvEditor.InsertFile(OBJECT, %1)").arg(Quoted(aFile)), [&]() -> bool {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e) return false;
    QString file = aFile.trimmed();
    if (file.isEmpty()) return false;
    // The path is tried as given first, then against the project's folder: "img/a.png" with a
    // project in "D:/docs" becomes "D:/docs/img/a.png". Without an open project there is no second
    // try.
    if (!QFileInfo(file).isFile()) {
      const QString folder = ProjectFolder();
      if (folder.isEmpty()) return false;
      file = QFileInfo(QDir(folder), file).absoluteFilePath();
      if (!QFileInfo(file).isFile()) return false;
    }
    const QString suffix = QFileInfo(file).suffix().toLower();
    // Lower case with its dot, so "Photo.PNG" gives ".png". A name without a suffix leaves it
    // empty, and FilterHasExtension then rejects each converter.
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    TRVEditor& editor = e->Editor();
    if (IsImageFileExtension(ext)) {
      // A picture needs the library (never read as text), and a control
      // that takes it.
      if (!XqvLibraryItems || !editor.CanChange()) return false;
      QString id;
      {
        // The suspension covers the creation of the library item and ends with this scope, before
        // the editor is changed.
        TXqvDataControlsSuspended update(kAllDataControls);
        id = XqvCreatePictureLibraryItemFromFile(file);
      }
      editor.BeginUpdate();
      // Closes the update even when InsertLibraryItem throws.
      struct TEnd {
        TRVEditor& ed;
        ~TEnd() { ed.EndUpdate(); }
      } end{editor};
      InsertLibraryItem(anEditor, id, false);
      return true;
    }
    const TRVReaderSettings settings = SettingsOf(*e);
    bool inserted = false;
    if (ext == QLatin1String(".rtf")) {
      PrepareInsertion(anEditor);
      inserted = InsertRTFFromFileEd(editor, file, settings);
    } else if (ext == QLatin1String(".rvf")) {
      PrepareInsertion(anEditor);
      QByteArray bytes;
      // An unreadable file gives false here, while one above the size limit leaves the method as
      // an exception.
      inserted = ReadFile(file, bytes) && editor.InsertRVFFromStreamEd(bytes);
    } else if (ext == QLatin1String(".txt")) {
      PrepareInsertion(anEditor);
      // Returns at once because plain text brings no images that the import below could find.
      return InsertTextFromFileUTF8(editor, file, settings);
    } else if (ext == QLatin1String(".md")) {
      PrepareInsertion(anEditor);
      // 65001 is the code page number of UTF-8.
      inserted = InsertMarkdownFromFileEd(editor, file, 65001, settings);
    } else if (ext == QLatin1String(".htm") || ext == QLatin1String(".html") || ext == QLatin1String(".xhtml")) {
      PrepareInsertion(anEditor);
      inserted = DoInsertHTML(anEditor, file, nullptr);
    } else if (ext == QLatin1String(".docx")) {
      PrepareInsertion(anEditor);
      try {
        // Changed on a copy, so the setting applies to this format alone.
        TRVReaderSettings docx = settings;
        docx.CanReuseNumberedLists = false;
        inserted = InsertDocXFromFileEd(editor, file, docx);
      } catch (const std::exception& x) {
        GeneratorLog(x);
        return false;
      }
    } else {
      bool failed = false;
      inserted = DoInsertByConverters(anEditor, file, ext, true, failed);
      // When the converters inserted nothing, the file is read as text, again without the image
      // import.
      if (!inserted) {
        PrepareInsertion(anEditor);
        return InsertTextFromFileUTF8(editor, file, settings);
      }
    }
    // Comes after the insertion because it works on the control's document and not on the file.
    if (inserted) XqvImportImagesToLibrary(anEditor);
    return inserted;
  });
}

// Inserts what a library item contains, not a reference to it. Unlike InsertFile it does not call
// PrepareInsertion and tells DoInsertByConverters not to either, and it imports new images when
// the caller asks for that.
bool TXqvEditor::InsertFileFromLibraryItem(QObject* anEditor, const QString& aLibraryItem,
                                           bool doImportNewImagesToLibrary) {
  return Traced(QStringLiteral("TXqvEditor.InsertFileFromLibraryItem(OBJECT, %1)").arg(Quoted(aLibraryItem)),
                [&]() -> bool {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e || !XqvLibraryItems) return false;
    TRVEditor& editor = e->Editor();
    const QString caption = XqvLibraryItems->GetItemCaption(aLibraryItem);
    const int source = XqvLibraryItems->GetItemSource(aLibraryItem);
    // Filled for a file source alone, so hasFile also implies that source. The HTML branch and the
    // last converter branch rely on this.
    const QString file = source == kFileSource ? XqvLibraryItems->GetItemUrlFileAbsolute(aLibraryItem) : QString();
    const bool hasFile = !file.isEmpty() && QFileInfo(file).isFile();
    QString ext = XqvLibraryItems->GetItemExtension(aLibraryItem).toLower();
    // Held without the dot here, while InsertFile compares extensions with it.
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    const TRVReaderSettings settings = SettingsOf(*e);

    // The item as UTF-8 text (its file or its content).
    auto asText = [&]() -> bool {
      if (source == kFileSource) return hasFile && InsertTextFromFileUTF8(editor, file, settings);
      if (source != kStoredSource) return false;
      const QByteArray bytes = ContentOf(aLibraryItem);
      // An empty item is reported as not inserted.
      if (bytes.isEmpty()) return false;
      editor.InsertText(RVDecodeUtf8Text(bytes));
      return true;
    };
    // Hands the reader's result through and adds the image import after a success, so each branch
    // below can return in one expression.
    auto imported = [&](bool anInserted) {
      if (anInserted && doImportNewImagesToLibrary) XqvImportImagesToLibrary(anEditor);
      return anInserted;
    };
    // The bytes of a stored item (none: nothing to insert).
    QByteArray content;
    // The order of the && operands keeps the library from being read for a file source. Once
    // stored is true, content is not empty.
    const bool stored = source == kStoredSource && !(content = ContentOf(aLibraryItem)).isEmpty();

    if (ext == QLatin1String("txt")) return asText();
    if (ext == QLatin1String("rtf")) {
      if (source == kFileSource) return imported(hasFile && InsertRTFFromFileEd(editor, file, settings));
      return imported(stored && InsertRTFFromStreamEd(editor, content, settings));
    }
    if (ext == QLatin1String("rvf")) {
      if (source == kFileSource) {
        QByteArray bytes;
        return imported(hasFile && ReadFile(file, bytes) && editor.InsertRVFFromStreamEd(bytes));
      }
      return imported(stored && editor.InsertRVFFromStreamEd(content));
    }
    if (ext == QLatin1String("htm") || ext == QLatin1String("html") || ext == QLatin1String("xhtml")) {
      // A file is read from its own path. Stored bytes have no folder, so DoInsertHTML uses the
      // project's folder as their base.
      if (hasFile) return imported(DoInsertHTML(anEditor, file, nullptr));
      return imported(stored && DoInsertHTML(anEditor, QString(), &content));
    }
    if (ext == QLatin1String("docx")) {
      TRVReaderSettings docx = settings;
      docx.CanReuseNumberedLists = false;
      if (source == kFileSource) return imported(hasFile && InsertDocXFromFileEd(editor, file, docx));
      return imported(stored && InsertDocXFromStreamEd(editor, content, docx));
    }
    if (ext == QLatin1String("md")) {
      if (source == kFileSource) return imported(hasFile && InsertMarkdownFromFileEd(editor, file, 65001, settings));
      return imported(stored && InsertMarkdownFromStreamEd(editor, content, QString(), 65001, settings));
    }

    // Any other format: through the import converters, else as text.
    bool inserted = false;
    // The converters read from a path, so stored bytes are written to a temporary file first.
    if (source == kStoredSource) {
      if (!stored) return false;
      // The name is appended directly, so the folder has to end with a separator; QDir::tempPath
      // has none at its end, hence the slash.
      const QString folder = FSvcFiles ? FSvcFiles->TempPath_GetVolatile() : QDir::tempPath() + QLatin1Char('/');
      // 32 hexadecimal digits without braces or hyphens, so an item with the extension "odt" gets
      // a unique name ending in ".odt".
      QString name = QUuid::createUuid().toString(QUuid::Id128).toUpper();
      if (!ext.isEmpty()) name += QLatin1Char('.') + ext;
      // Created before the file is opened, so a partly written file is removed too, and alive
      // until the converters are done with it.
      TTempFile temp(folder + name);
      {
        // This scope closes the file, and so flushes it, before a converter opens it by name. A
        // short write counts as a failure.
        QFile f(temp.Path());
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
          throw EInOutError(QStringLiteral("The temporary file \"%1\" cannot be written").arg(temp.Path()));
      }
      bool failed = false;
      inserted = DoInsertByConverters(anEditor, temp.Path(), ext, false, failed);
    } else if (hasFile) {
      bool failed = false;
      inserted = DoInsertByConverters(anEditor, file, ext, false, failed);
    }
    if (inserted) return imported(true);
    GeneratorLogLine(
        QStringLiteral("The format of the \"%1\" library item is unknown. Importing it as a text file instead.")
            .arg(caption),
        TXqvGeneratorLogType::ltWarning);
    // The last fallback turns an exception into a log line and false, where the text branch for
    // "txt" lets it pass to the caller.
    try {
      return asText();
    } catch (const std::exception& x) {
      GeneratorLogLine(QStringLiteral("The unknown format of the \"%1\" library item failed to import: \"%2\"")
                           .arg(caption, QString::fromLocal8Bit(x.what())),
                       TXqvGeneratorLogType::ltError);
      return false;
    }
  });
}

// ------------------------------------------------------------ HTML and snippets

bool TXqvEditor::DoInsertHTML(QObject* anEditor, const QString& aFilePath, const QByteArray* aStream) {
  // An existing file takes precedence over the bytes; with neither the result is false. Exceptions
  // from the readers are logged in both logs and do not reach the caller.
  try {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e) return false;
    TRVReaderSettings settings = SettingsOf(*e);
    if (!aFilePath.isEmpty() && QFileInfo(aFilePath).isFile())
      return InsertHTMLFromFileEd(e->Editor(), aFilePath, 0, settings);
    if (aStream) {
      // What the program hands over as text is UTF-8.
      settings.BasePath = ProjectFolder();
      return InsertHTMLFromStreamEd(e->Editor(), *aStream, settings.BasePath, 65001, settings);
    }
    return false;
  } catch (const std::exception& x) {
    DebugLog(x, QStringLiteral("Insert HTML exception (%1)").arg(Quoted(aFilePath)));
    GeneratorLog(x);
    return false;
  }
}

void TXqvEditor::InsertContentFromHTML(QObject* anEditor, const QString& aHtmlContent) {
  // The conversion to UTF-8 matches the code page DoInsertHTML names for bytes, and the array
  // lives until that call returns.
  const QByteArray bytes = aHtmlContent.toUtf8();
  DoInsertHTML(anEditor, QString(), &bytes);
}

bool TXqvEditor::InsertContentFromHTMLFile(QObject* anEditor, const QString& aFilePath) {
  if (!QFileInfo(aFilePath).isFile()) return false;
  return DoInsertHTML(anEditor, aFilePath, nullptr);
}

bool TXqvEditor::DoInsertSnippet(QObject* anEditor, const QByteArray* aStream) {
  TCustomRichViewEdit* e = EditOf(anEditor);
  if (!e || !aStream) return false;
  // References into the control, so the assignments below change its own modes until TRestore puts
  // them back.
  TRVFReaderStyleMode& text = e->RVFTextStylesReadMode();
  TRVFReaderStyleMode& para = e->RVFParaStylesReadMode();
  TRVStyleTemplateInsertMode& templates = e->RVData().StyleTemplateInsertMode;
  struct TRestore {
    TRVFReaderStyleMode& text;
    TRVFReaderStyleMode& para;
    TRVStyleTemplateInsertMode& templates;
    // These copies are taken when restore is created, before the new modes are set. They read the
    // references declared above them, so the order of the members matters.
    TRVFReaderStyleMode oldText = text, oldPara = para;
    TRVStyleTemplateInsertMode oldTemplates = templates;
    ~TRestore() {
      text = oldText;
      para = oldPara;
      templates = oldTemplates;
    }
  } restore{text, para, templates};
  // Styles of the snippet are merged into those of the document, and its style templates follow
  // the formatting of the target.
  text = TRVFReaderStyleMode::rvf_sInsertMerge;
  para = TRVFReaderStyleMode::rvf_sInsertMerge;
  templates = TRVStyleTemplateInsertMode::rvstimUseTargetFormatting;
  return e->Editor().InsertRVFFromStreamEd(*aStream);
}

// ------------------------------------------------------------ library items

TCustomRVItemInfo* TXqvEditor::InsertLibraryItem(QObject* anEditor, const QString& aLibraryItem,
                                                 bool OnlyReplaceContent) {
  // Kind 11 is the one that returns its item; the others return null after a successful insertion
  // too, so null is no sign of failure.
  return Traced(QStringLiteral("TXqvEditor.InsertLibraryItem(OBJECT, %1, %2)")
                    .arg(Quoted(aLibraryItem), QLatin1String(TrueFalse(OnlyReplaceContent))),
                [&]() -> TCustomRVItemInfo* {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e || !XqvLibraryItems) return nullptr;
    TRVEditor& editor = e->Editor();
    const TCustomRVItemInfo* current = editor.GetCurrentItem();
    // A new library item takes the style of the text at the caret. Items that are not text have a
    // negative StyleNo, so beside a table, or with no current item, style 0 is used.
    const int textStyle = current && current->StyleNo >= 0 ? current->StyleNo : 0;
    const int kind = XqvLibraryItems->GetItemKind(aLibraryItem);
    // Works on the current picture, so it has to run right after a successful insertion, while the
    // new picture is current.
    auto pictureDefaults = [&] {
      if (!XqvLibraryItemsMeta) return;
      auto intMeta = [&](const char* aKey, int aDefault) {
        return XqvLibraryItemsMeta->GetItemMetaIntValue(aLibraryItem, QLatin1String(aKey), aDefault);
      };
      auto strMeta = [&](const char* aKey) {
        return XqvLibraryItemsMeta->GetItemMetaStringValue(aLibraryItem, QLatin1String(aKey));
      };
      // The default -1 marks a missing value, so an alignment, margin or padding of 0 is still
      // applied.
      if (const int v = intMeta("defaultalign", -1); v >= 0) SetCurrentPictureVAlign(anEditor, TXqvVAlign(v));
      if (const QString v = strMeta("defaultalttext"); !v.isEmpty()) SetCurrentPictureAltText(anEditor, v);
      if (const QString v = strMeta("defaultclassnames"); !v.isEmpty()) SetCurrentPictureClassNames(anEditor, v);
      if (const int v = intMeta("defaultmarginleftright", -1); v >= 0) SetCurrentPictureMarginLeftRight(anEditor, v);
      if (const int v = intMeta("defaultmargintopbottom", -1); v >= 0) SetCurrentPictureMarginTopBottom(anEditor, v);
      if (const int v = intMeta("defaultpadding", -1); v >= 0) SetCurrentPicturePadding(anEditor, v);
      // A size has to be above 0, so a stored 0 leaves the picture's own height or width.
      if (const int v = intMeta("defaultheight", 0); v > 0) SetCurrentPictureHeight(anEditor, v, false);
      if (const int v = intMeta("defaultwidth", -1); v > 0) SetCurrentPictureWidth(anEditor, v, false);
    };
    switch (kind) {
      case 1: case 9: case 10: case 12: {
        QByteArray data;
        QString format;
        // Without picture data none of these kinds is inserted.
        if (!LibraryPicture(*e, aLibraryItem, data, format)) return nullptr;
        if (kind == 1) {
          // An existing picture gets a new id and new data but keeps its other properties, so the
          // library defaults are not applied. When the current item is no picture, a new one is
          // inserted despite the flag.
          if (OnlyReplaceContent && dynamic_cast<const TRVGraphicItemInfo*>(current)) {
            editor.SetCurrentPictureInfo(aLibraryItem, data, format);
            return nullptr;
          }
          auto picture = std::make_unique<TRVGraphicItemInfo>();
          picture->GraphicData = data;
          picture->GraphicFormat = format;
          if (editor.InsertItem(aLibraryItem, std::move(picture))) pictureDefaults();
          return nullptr;
        }
        if (!editor.CanChange()) return nullptr;
        TRVItemPtr item;
        if (kind == 9)
          item = std::make_unique<TXqvRVItemImageMap>(data, format, TRVVAlign::rvvaBaseline);
        else if (kind == 10)
          item = std::make_unique<TXqvRVItemBarCode>(data, format, TRVVAlign::rvvaBaseline);
        else
          item = std::make_unique<TXqvRVItemEquation>(data, format, TRVVAlign::rvvaBaseline);
        // Image maps take the library's picture defaults; bar codes and equations do not.
        if (editor.InsertItem(aLibraryItem, std::move(item)) && kind == 9) pictureDefaults();
        return nullptr;
      }
      case 2: case 3: case 4: case 5: case 6: case 7: case 13: {
        // These items refer to the library by id; their content is not copied into the document
        // here.
        std::unique_ptr<TXqvRVItemFromLib> item;
        switch (kind) {
          case 2: item = std::make_unique<TXqvRVItemLibMovie>(textStyle, QString()); break;
          case 3: item = std::make_unique<TXqvRVItemLibDocument>(textStyle, QString()); break;
          case 6: item = std::make_unique<TXqvRVItemLibRawCode>(textStyle, QString()); break;
          case 7: item = std::make_unique<TXqvRVItemLibSnippet>(textStyle, QString()); break;
          case 13: item = std::make_unique<TXqvRVItemLibDynamicContent>(textStyle, QString()); break;
          // Kinds 4 and 5 end up here; both become variables that carry the item's caption.
          default:
            item = std::make_unique<TXqvRVItemLibVariable>(textStyle, XqvLibraryItems->GetItemCaption(aLibraryItem));
        }
        // Set before the move, after which the item is no longer held here.
        item->SetLibItemId(aLibraryItem);
        editor.InsertItem(aLibraryItem, std::move(item));
        return nullptr;
      }
      case 11: {
        const QString caption = XqvLibraryItems->GetItemCaption(aLibraryItem);
        auto counter = std::make_unique<TXqvRVItemLibCounter>(textStyle, caption);
        counter->SetLibItemId(aLibraryItem);
        // The pointer is taken before ownership moves to the editor. It is returned after a
        // successful insertion alone, and the document owns the item, so the caller must not
        // delete it.
        TXqvRVItemLibCounter* inserted = counter.get();
        return editor.InsertItem(caption, std::move(counter)) ? inserted : nullptr;
      }
      default:
        return nullptr;
    }
  });
}

// For kinds 4 to 7 the result says that the kind is handled here, not that something was inserted;
// kind 3 passes on the result of its reader. False for another kind tells the caller that it has
// no content to insert this way.
bool TXqvEditor::InsertLibraryItemContent(QObject* anEditor, const QString& aLibraryItem) {
  TCustomRichViewEdit* e = EditOf(anEditor);
  if (!e || !XqvLibraryItems) return true;
  const int kind = XqvLibraryItems->GetItemKind(aLibraryItem);
  const int source = XqvLibraryItems->GetItemSource(aLibraryItem);
  switch (kind) {
    case 3:
      return InsertFileFromLibraryItem(anEditor, aLibraryItem, true);
    case 4: case 5:
      e->Editor().InsertText(XqvLibraryItems->GetItemContentAsText(aLibraryItem));
      return true;
    case 6:
      // Stored code is converted to UTF-8 bytes for DoInsertHTML, while a file is handed over by
      // its path.
      if (source == kStoredSource) {
        const QByteArray bytes = XqvLibraryItems->GetItemContentAsText(aLibraryItem).toUtf8();
        DoInsertHTML(anEditor, QString(), &bytes);
      } else if (source == kFileSource) {
        DoInsertHTML(anEditor, XqvLibraryItems->GetItemUrlFileAbsolute(aLibraryItem), nullptr);
      }
      return true;
    case 7:
      if (source == kStoredSource) {
        const QByteArray bytes = ContentOf(aLibraryItem);
        DoInsertSnippet(anEditor, &bytes);
        // Runs after the snippet is in, so that pictures it brought along become library items.
        XqvImportImagesToLibrary(anEditor);
      }
      return true;
    default:
      return false;
  }
}

// ------------------------------------------------------------ links

void TXqvEditor::InsertHyperLinkToTopicId(QObject* anEditor, const QString& aText, const QString& aLinkedTopicId,
                                          const QString& aLinkedAnchor) {
  Traced(QStringLiteral("TXqvEditor.InsertHyperLinkToTopicId(OBJECT, %1, %2)")
             .arg(Quoted(aText), Quoted(aLinkedTopicId)),
         [&] {
           TCustomRichViewEdit* e = EditOf(anEditor);
           if (!e || !XqvEditorHelper) return;
           TXqvHyperlinkInfo info;
           info.Kind = TXqvHyperlinkKind::xlkTopic;
           info.Param1 = aLinkedTopicId;
           info.Param2 = aLinkedAnchor;
           TRVEditor& editor = e->Editor();
           // Has to stand before the style change: it remembers the style in use and sets it again
           // after the insertion, so that text entered next does not look like a link.
           TTextStyleKeeper keep(editor);
           editor.SetCurTextStyleNo(editor.GetHyperlinkStyleNo(-1));
           // The link target travels as a string in the tag of the inserted text; the visible text
           // carries none of it.
           editor.InsertStringTag(aText, XqvEditorHelper->SetHyperlinkInfoToString(info));
         });
}

void TXqvEditor::InsertHyperLinkToUrl(QObject* anEditor, const QString& aText, const QString& anUrl) {
  Traced(QStringLiteral("TXqvEditor.InsertHyperLinkToUrl(OBJECT, %1, %2)").arg(Quoted(aText), Quoted(anUrl)), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e || !XqvEditorHelper) return;
    TXqvHyperlinkInfo info;
    // The address goes into the first parameter as given, without a check of its form.
    info.Kind = TXqvHyperlinkKind::xlkInternetMail;
    info.Param1 = anUrl;
    TRVEditor& editor = e->Editor();
    TTextStyleKeeper keep(editor);
    editor.SetCurTextStyleNo(editor.GetHyperlinkStyleNo(-1));
    editor.InsertStringTag(aText, XqvEditorHelper->SetHyperlinkInfoToString(info));
  });
}

// ------------------------------------------------------------ anchors and page breaks

QStringList TXqvEditor::GetAnchorList(QObject* anEditor) {
  return Traced(QStringLiteral("TXqvEditor.GetAnchorList(OBJECT)"), [&]() -> QStringList {
    TCustomRichView* v = dynamic_cast<TCustomRichView*>(anEditor);
    return v ? AnchorsOf(v->RVData()) : QStringList();
  });
}

QString TXqvEditor::GetCurrentAnchorName(QObject* anEditor) {
  return Traced(QStringLiteral("TXqvEditor.GetCurrentAnchorName"), [&]() -> QString {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e) return {};
    const TCustomRVData& d = e->Editor().GetChosenData();
    const int i = e->Editor().GetCurrentItemNo();
    // The index is tested first because there may be no current item.
    const TRVCheckpoint* cp = d.IsValidItemNo(i) ? d.GetItemCheckpoint(i) : nullptr;
    return cp ? cp->Name : QString();
  });
}

void TXqvEditor::InsertAnchorBeforeCurrentItem(QObject* anEditor, const QString& aName) {
  Traced(QStringLiteral("TXqvEditor.InsertAnchorBeforeCurrentItem(OBJECT, %1)").arg(Quoted(aName)), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    // An anchor without a name could not be linked to, so none is set.
    if (!e || aName.isEmpty()) return;
    TRVEditor& editor = e->Editor();
    editor.SetCheckpointInfoEd(editor.GetChosenData(), editor.GetCurrentItemNo(), QString(), aName, false);
  });
}

void TXqvEditor::RemoveCurrentAnchor(QObject* anEditor) {
  Traced(QStringLiteral("TXqvEditor.RemoveCurrentAnchor"), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e) return;
    TRVEditor& editor = e->Editor();
    editor.RemoveCheckpointEd(editor.GetChosenData(), editor.GetCurrentItemNo());
  });
}

void TXqvEditor::InsertPageBreakBeforeCurrentItem(QObject* anEditor) {
  Traced(QStringLiteral("TXqvEditor.InsertPageBreakBeforeCurrentItem"), [&] {
    if (TCustomRichViewEdit* e = EditOf(anEditor)) e->Editor().InsertPageBreak();
  });
}

// No value means that the object is no rich view, while an empty list means a document without
// library references.
std::optional<QStringList> TXqvEditor::GetUsedLibraryItems(QObject* anEditor) {
  return Traced(QStringLiteral("TXqvEditor.GetUsedLibraryItems(OBJECT)"), [&]() -> std::optional<QStringList> {
    TCustomRichView* v = dynamic_cast<TCustomRichView*>(anEditor);
    if (!v) return std::nullopt;
    QStringList list;
    // Collects ids in document order and keeps repeats, so an item used twice is listed twice.
    // Returning true keeps the iteration going.
    auto step = [&](TCustomRVData&, TCustomRVItemInfo* anItem, int, int) {
      if (auto* ref = dynamic_cast<const TXqvRVItemFromLib*>(anItem))
        list << ref->LibItemId();
      else if (auto* pic = dynamic_cast<const TRVGraphicItemInfo*>(anItem))
        list << pic->ItemText;
      return true;
    };
    // Both iterations feed the same step; the document's own one serves when the service is not
    // there.
    if (FSvcRichView)
      FSvcRichView->IterateRVItems_Forward(&v->RVData(), step, 0);
    else
      v->RVData().IterateForward([&](TCustomRVData& d, int i) { return step(d, d.GetItem(i), i, 0); });
    return list;
  });
}
