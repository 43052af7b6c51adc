/*
 * Builds an EPUB book from the pages a template's scripts export below "OEBPS/" by packing the
 * whole output folder into one zip file. Pieces of HTML pass through XqvAnchorNamesAsIds on their
 * way to the base class. The finalize stage drives the rest: the cover picture is made before it
 * and PackageFiles runs after it, but only if FRunSucceeded is set. The init stage clears that
 * flag and the post-build actions set it. Temporary files are deleted after packing, since the
 * packer reads them from disk.
 */
#include "Xqv.Cli.Generators.Epub.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "RVZip.h"
#include "Xqv.Parallel.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Di.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {

using LT = TXqvGeneratorLogType;

// Only the caption and the description are translated; the id and the kind are keys that code
// compares. default_ is left for the caller to fill.
TXqvTemplateVariableInfo Variable(const char* anId, const char* aKind, const char* aCaption,
                                  const char* aDescription) {
  TXqvTemplateVariableInfo v;
  v.id = QLatin1String(anId);
  v.kind = QLatin1String(aKind);
  v.name = XqvTr(aCaption);
  v.description = XqvTr(aDescription);
  return v;
}

// Changes entries already in the list, so it must run after the base class has added its own. An
// id that is not there changes nothing.
void SetDefault(TXqvTemplateVariableInfoArray& aList, const char* anId, const char* aDefault) {
  for (TXqvTemplateVariableInfo& v : aList)
    if (v.id == QLatin1String(anId)) v.default_ = QLatin1String(aDefault);
}

// The flush brings a failed buffered write, such as one on a full disk, into the result; closing
// the file in the destructor would hide it.
bool WriteBytes(const QString& aPath, const QByteArray& aBytes) {
  QFile f(aPath);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(aBytes) == aBytes.size() && f.flush();
}

// One file to pack: its path and its entry name.
struct TEntry {
  QString Path;
  QByteArray Name;
};

// The files of aFolder (names sorted, so every machine packs the same
// order), then each subfolder's the same way. A file named "mimetype",
// one with the extension ".epub" (letter case kept: ".EPUB" is packed) and
// the output file itself are left out; linked folders are not entered (a
// link may lead back up).
void CollectFolder(const QString& aFolder, const QString& aBase, const QString& anOutputFile,
                   std::vector<TEntry>& anEntries, int& aTotal) {
  const QDir dir(aFolder);
  const QFileInfoList files =
      dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  // Counted before the skips below, so the total includes "mimetype", which PackageFiles adds on
  // its own ahead of these entries.
  aTotal += int(files.size());
  for (const QFileInfo& f : files) {
    if (f.fileName() == QLatin1String("mimetype") || f.fileName().endsWith(QLatin1String(".epub"))) continue;
    // Needed for an output file with another extension, which would otherwise pack the earlier
    // book into the new one.
    if (f.absoluteFilePath() == anOutputFile) continue;
    // aBase must be absolute and end in '/', as its length is simply cut off: "/out/OEBPS/a.html"
    // under "/out/" becomes "OEBPS/a.html".
    anEntries.push_back({f.absoluteFilePath(), f.absoluteFilePath().mid(aBase.size()).toUtf8()});
  }
  for (const QFileInfo& d :
       dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
    CollectFolder(d.absoluteFilePath(), aBase, anOutputFile, anEntries, aTotal);
}

QByteArray ReadWhole(const QString& aPath) {
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly)) throw EInOutError(QStringLiteral("\"%1\" can't be read: %2").arg(aPath, f.errorString()));
  QByteArray bytes = f.readAll();
  // readAll has no failure result of its own; without this check a read that broke off half-way
  // would pass for a shorter file.
  if (f.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("\"%1\" can't be read: %2").arg(aPath, f.errorString()));
  return bytes;
}

}  // namespace

// Turns the name attribute of "<a" tags into id and keeps its value, so links to "#x" still
// arrive. One pass walks the text, with i moving past each tag it has looked at. Only a lower-case
// "<a" is found, while the attribute names match in any case.
QString XqvAnchorNamesAsIds(const QString& aHtml) {
  QString r = aHtml;
  qsizetype i = 0;
  while ((i = r.indexOf(QLatin1String("<a"), i)) >= 0) {
    qsizetype k = i + 2;
    // A blank must follow, which passes over "<abbr" and also "<a>", a tag with no attributes to
    // change.
    if (k >= r.size() || !r[k].isSpace()) {
      i = k;
      continue;
    }
    // The unquoted blanks of the tag: where its attributes start.
    qsizetype nameAt = -1;
    bool hasId = false;
    QChar quote;
    // Inside quotes neither '>' nor a blank counts, so the value in title="a > b name=c" neither
    // ends the tag nor yields an attribute. A tag that is never closed ends with the text.
    for (; k < r.size(); ++k) {
      const QChar c = r[k];
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'>') {
        break;
      } else if (c.isSpace()) {
        const QStringView rest = QStringView(r).mid(k + 1);
        // nameAt is the index of the blank before the attribute, and only the first name in the
        // tag is kept.
        if (nameAt < 0 && rest.startsWith(QLatin1String("name="), Qt::CaseInsensitive)) nameAt = k;
        if (rest.startsWith(QLatin1String("id="), Qt::CaseInsensitive)) hasId = true;
      }
    }
    // A tag that has an id already stays as it is, since a second id would be a duplicate
    // attribute, which XML does not allow.
    if (nameAt >= 0 && !hasId) {
      r.replace(nameAt + 1, 4, QStringLiteral("id"));
      // "id" is two characters shorter than "name", so the end of the tag moves back by two. In <a
      // name="x"> the blank is at 2 and '>' at 11; after the change '>' is at 9.
      k -= 2;
    }
    i = k;
  }
  return r;
}

TXqvGeneratorEPub::TXqvGeneratorEPub() { FSvcGraphics = xqv::di::GlobalContainer().Resolve<IXqvCliServiceGraphics>(); }

TXqvGeneratorEPub::~TXqvGeneratorEPub() = default;

void TXqvGeneratorEPub::AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
  TXqvGeneratorBaseScriptHtml::AddCustomVariables(aVariableList);
  SetDefault(aVariableList, "NormalStyleExport", "0");
  SetDefault(aVariableList, "FontSizeAsPercent", "1");
  TXqvTemplateVariableInfo keep = Variable("KeepTemporaryFiles", "bool", "Keep temporary files",
                                           "Temporary files created to generate the documentation are kept if checked.");
  keep.default_ = QStringLiteral("0");
  aVariableList.push_back(keep);
  aVariableList.push_back(Variable("BookId", "string", "Book ID", "Specify the unique book ID or ISBN."));
  aVariableList.push_back(Variable("CoverPicture", "libpicture", "Cover picture",
                                   "Specify the picture library item used as the cover picture for the book. "
                                   "Recommended formats are JPEG or PNG and size are 600x800 or 300x400."));
}

// Both parts have to end in '/', because file names are appended directly.
QString TXqvGeneratorEPub::GetHtmlExportPath() { return FOutputPath + QStringLiteral("OEBPS/"); }

void TXqvGeneratorEPub::AppendHtmlPiece(const QString& aKey, const QString& aHtml) {
  TXqvGeneratorBaseScriptHtml::AppendHtmlPiece(aKey, XqvAnchorNamesAsIds(aHtml));
}

void TXqvGeneratorEPub::DoBeforeHtmlSplit() {
  // Saved before the inherited call and forced after it, so nothing the base sets there wins.
  // DoAfterHtmlSplit mirrors this and restores the value last.
  FSavedSplitNbsp = FSplitNbspAsCharacter;
  TXqvGeneratorBaseScriptHtml::DoBeforeHtmlSplit();
  FSplitNbspAsCharacter = true;
}

void TXqvGeneratorEPub::DoAfterHtmlSplit() {
  TXqvGeneratorBaseScriptHtml::DoAfterHtmlSplit();
  FSplitNbspAsCharacter = FSavedSplitNbsp;
}

bool TXqvGeneratorEPub::DoBeforeCompile() {
  if (!TXqvGeneratorBaseScriptHtml::DoBeforeCompile()) return false;
  // A missing book ID only warns; the build goes on.
  if (GetGeneratorInfo()->GetCustomSettingValue(QStringLiteral("BookId")).toString().isEmpty())
    Log(XqvTr("Unique book ID hasn't been defined. Using project title instead."), LT::ltWarning);
  return true;
}

bool TXqvGeneratorEPub::DoRunBuildActions(int aWhen) {
  const bool ok = TXqvGeneratorBaseScriptHtml::DoRunBuildActions(aWhen);
  // The post-build actions run only after every step succeeded.
  if (aWhen == 1) FRunSucceeded = ok;
  return ok;
}

bool TXqvGeneratorEPub::DoRunGenerationStage(const QString& aStageName, bool isAfter) {
  bool ok = true;
  // Without this reset, a success left from an earlier run of the same object would let a failed
  // run be packed.
  if (aStageName == QLatin1String(cXqvGenerationStageInit) && !isAfter) FRunSucceeded = false;
  if (aStageName == QLatin1String(cXqvGenerationStageFinalize)) {
    if (!isAfter) {
      // The picture has to be on disk before the inherited stage and the packing that follows it.
      GenerateCoverPicture();
    } else {
      try {
        // A run that failed already does not replace an earlier book with
        // what the folder happens to hold.
        ok = FRunSucceeded && PackageFiles();
      } catch (...) {
        // PackageFiles turns the usual exceptions into false, but others pass through. Clean-up
        // and the inherited stage still take place before such an exception goes on.
        DeleteTemporaryFiles();
        TXqvGeneratorBaseScriptHtml::DoRunGenerationStage(aStageName, isAfter);
        throw;
      }
      DeleteTemporaryFiles();
    }
  }
  // Called on its own line and not behind "ok &&", which would skip the inherited stage after a
  // failed packing.
  const bool inherited = TXqvGeneratorBaseScriptHtml::DoRunGenerationStage(aStageName, isAfter);
  return ok && inherited;
}

void TXqvGeneratorEPub::AddGeneratedFile(const QString& aPath) {
  QStringList& files = GetGeneratorInfo()->_GeneratedFiles();
  if (!files.contains(aPath)) files << aPath;
}

// Writes two files: the picture as JPEG under a fixed name beside the pages, and its unchanged
// bytes in the library items folder. Each failure here is a warning only, and the book is built
// without the file.
void TXqvGeneratorEPub::GenerateCoverPicture() {
  const QString id = GetGeneratorInfo()->GetCustomSettingValue(QStringLiteral("CoverPicture")).toString();
  if (id.isEmpty()) {
    Log(XqvTr("No cover picture has been set: cover picture is displayed in most readers"), LT::ltWarning);
    return;
  }
  Log(XqvTr("Generating a cover picture as a JPEG file") + QStringLiteral("..."), LT::ltInfo);
  std::unique_ptr<QBuffer> stream = XqvLibraryItems ? XqvLibraryItems->GetItemContent(id) : nullptr;
  QByteArray original;
  bool converted = false;
  if (stream) {
    // The conversion replaces the buffer's content, so the original bytes are taken first for the
    // library copy and for finding their format.
    original = stream->data();
    // The converter should read from the start of the picture, wherever the stream stood.
    stream->seek(0);
    try {
      converted = FSvcGraphics && FSvcGraphics->ConvertPictureToJpeg(stream.get());
    } catch (const Exception& E) {
      LogException(E);
    } catch (const std::exception& e) {
      LogException(Exception(QString::fromUtf8(e.what())));
    }
  }
  if (!converted) {
    Log(XqvTr("An error occurred while trying to convert the cover picture to JPEG"), LT::ltWarning);
    return;
  }
  const auto saveError = [this](const QString& aPath) {
    Log(Format(XqvTr("An error occurred while saving the file: \"%s\""), {aPath}), LT::ltWarning);
  };
  const QString cover = GetHtmlExportPath() + QStringLiteral("_cover.jpg");
  if (QDir().mkpath(GetHtmlExportPath()) && WriteBytes(cover, stream->data()))
    AddGeneratedFile(cover);
  else
    saveError(cover);
  // The library copy holds the item's own picture: its extension names
  // that format (JPEG bytes under ".png" are a wrong media type to readers).
  const QString folder = GetLibraryItemsExportPath();
  if (folder.isEmpty()) return;
  // XqvLibraryItems cannot be null here: without it there was no stream, and the method has
  // returned above.
  QString ext = XqvSafeFileExtension(XqvLibraryItems->GetItemExtension(id));
  // When the library names no extension, the format is looked up from the picture's own bytes.
  if (ext.isEmpty() && FSvcGraphics) {
    const TXqvPictureClass* cls = nullptr;
    FSvcGraphics->FindGraphicClass(original, cls, ext);
  }
  QString base = XqvSafeFileNamePart(XqvLibraryItems->GetItemCaption(id));
  if (base.isEmpty()) base = QStringLiteral("cover");
  // "Front" with "png" gives "Front.png"; with no extension found the name stays "Front", without
  // a trailing dot.
  const QString copy = folder + base + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
  // The joined path is tested before any folder or file is created, because its name comes from
  // the item's caption.
  if (XqvIsInsideFolder(folder, copy) && QDir().mkpath(folder) && WriteBytes(copy, original))
    AddGeneratedFile(copy);
  else
    saveError(copy);
}

void TXqvGeneratorEPub::OnZipProgress(const TRVZipCommonFileHeader& aHeader, int64_t aPosition) {
  // An entry counts as done when its position reaches its full size; for an empty file that is
  // already so at position 0.
  if (aPosition >= int64_t(aHeader.UncompressedSize)) ++FCompressionProcessedFileCount;
  // 3 of 8 files make 37.5, which rounds to 38. A total of 0 shows as 0 and avoids a division by
  // zero.
  const int percent = FCompressionTotalFileCount >= 1
                          ? int(std::lround(double(FCompressionProcessedFileCount) / FCompressionTotalFileCount * 100.0))
                          : 0;
  Log(Format(XqvTr("Progress: %d%%"), {percent}), LT::ltVolatile);
}

bool TXqvGeneratorEPub::PackageFiles() {
  Log(XqvTr("Building EPub file") + QStringLiteral("..."), LT::ltInfo);
  const QString base = FOutputPath;
  FCompressionProcessedFileCount = 0;
  FCompressionTotalFileCount = 0;
  Log(XqvTr("Saving EPub file") + QStringLiteral("..."), LT::ltInfo);
  const auto failed = [this](const QString& aMessage) {
    Log(Format(XqvTr("An error occurred while saving the file: \"%s\""), {aMessage}), LT::ltError);
    return false;
  };
  try {
    const QString mimetype = base + QStringLiteral("mimetype");
    // The EPUB container format demands this entry, so a folder without it cannot become a book.
    if (!QFileInfo(mimetype).isFile()) throw EInOutError(QStringLiteral("\"%1\" doesn't exist").arg(mimetype));
    std::vector<TEntry> entries;
    // Collected before the book is opened: QSaveFile puts its temporary file beside the output,
    // and a later listing could pick that up as an entry.
    CollectFolder(base, base, QFileInfo(FFileName).absoluteFilePath(), entries, FCompressionTotalFileCount);
    // Written beside the output file and renamed over it when complete.
    QSaveFile book(FFileName);
    if (!book.open(QIODevice::WriteOnly))
      throw EInOutError(QStringLiteral("\"%1\" can't be created: %2").arg(FFileName, book.errorString()));
    // Closed before the book: it writes into the book's stream.
    TRVZipPacker zip;
    zip.OnProgress = [this](const QByteArray&, const TRVZipCommonFileHeader& aHeader, int64_t aPosition) {
      OnZipProgress(aHeader, aPosition);
    };
    zip.CreateZipInStream(&book);
    // EPUB requires "mimetype" to be the first entry and to be stored without compression, so it
    // is added before the loop.
    if (!zip.Add("mimetype", ReadWhole(mimetype), TRVZipMethod::Stored)) throw EInOutError(zip.LastError());
    // The entries are read and deflated side by side, a batch at a time (so
    // that only one batch waits in memory), and written in their order.
    constexpr size_t kBatch = 64;
    std::vector<TRVZipPreparedEntry> ready(std::min(kBatch, entries.size()));
    std::vector<std::exception_ptr> failures(ready.size());
    for (size_t first = 0; first < entries.size(); first += kBatch) {
      // With 150 entries the batches hold 64, 64 and 22.
      const size_t count = std::min(kBatch, entries.size() - first);
      // Each call touches only the slots of its own k, so no lock is needed. The packer itself is
      // used only outside this call, one entry at a time.
      XqvParallelFor(int(count), [&](int k) {
        try {
          // The slots are reused by later batches, so each starts without a failure.
          failures[size_t(k)] = nullptr;
          ready[size_t(k)] = TRVZipPacker::Prepare(ReadWhole(entries[first + size_t(k)].Path));
        } catch (...) {
          // Kept and not thrown on, so that the loop below raises it on the calling thread; if
          // several files fail, the first in packing order is reported.
          failures[size_t(k)] = std::current_exception();
        }
      });
      for (size_t k = 0; k < count; ++k) {
        if (failures[k]) std::rethrow_exception(failures[k]);
        if (!zip.Add(entries[first + k].Name, ready[k])) throw EInOutError(zip.LastError());
        // Frees the packed bytes at once, not when the next batch overwrites the slot.
        ready[k] = TRVZipPreparedEntry();
      }
    }
    // Closing writes the zip directory into the book's stream, so it has to succeed before the
    // commit.
    if (!zip.Close()) throw EInOutError(zip.LastError());
    // Until here an earlier book is untouched. Any exception above leaves without a commit, and
    // QSaveFile then discards what was written.
    if (!book.commit()) throw EInOutError(QStringLiteral("\"%1\" can't be written: %2").arg(FFileName, book.errorString()));
    return true;
  } catch (const Exception& E) {
    return failed(E.Message());
  } catch (const std::exception& e) {
    return failed(QString::fromUtf8(e.what()));
  }
}

void RegisterGeneratorEPub() {
  XqvRegisterGeneratorClass(TXqvGeneratorEPub::ClassKind(), &TXqvGeneratorClassOf<TXqvGeneratorEPub>::Instance());
}
