/*
 * Moves the pictures held by an editor document into the project's library, and does the smaller
 * whole-document steps on anchors, unused styles, the caret's style template and the selection.
 * The import walks the items from the end backward; a candidate is read from its file or its
 * embedded data, checked as a picture, stored (optimised if the project wants it) and then named
 * by the new item's id. The free functions do the work and the helper's methods at the end forward
 * to them. The library is reached through the global XqvLibraryItems, and services are resolved
 * from the global container at each use, so each use handles a missing one itself.
 */
#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Editor.Content.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSvgRenderer>

#include <typeinfo>
#include <unordered_map>
#include <optional>

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.RVItem.Barcode.h"
#include "Xqv.Cli.RVItem.Equation.h"
#include "Xqv.Cli.RVItem.ImageMap.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"

namespace {

constexpr TXqvDataCtrlGroups kLibraryGroup = 16;
constexpr int kPictureKind = 1;
constexpr int kStoredSource = 1;
// Files larger than this are not read into the library.
constexpr qint64 kMaxImportedFileBytes = 256 * 1024 * 1024;

// Answers true when no project is open and when the project has no value of its own, so optimising
// is the default on both paths.
bool CompressIncludedPics() {
  if (!XqvProjects || !XqvProjectsMeta) return true;
  return XqvProjectsMeta->GetItemMetaBoolValue(XqvProjects->GetProjectId(), QStringLiteral("CompressIncludedPics"),
                                               true);
}

// The picture format of aData as the graphics service recognises it, or
// nothing. The service judges by the first bytes (any XML counts as SVG),
// so a picture must also decode: QtSvg for SVG, Qt's image readers for the
// raster formats (metafiles, which nothing here decodes, by their header).
std::optional<QString> RecognisedExtension(const QByteArray& aData) {
  // Without the graphics service nothing counts as recognised, so the document import then stores
  // no picture at all.
  auto graphics = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceGraphics>();
  if (!graphics || aData.isEmpty()) return std::nullopt;
  const TXqvPictureClass* cls = nullptr;
  QString ext;
  if (!graphics->FindGraphicClass(aData, cls, ext) || !cls) return std::nullopt;
  // The comparisons below and the stored extension expect a bare lower-case form: ".SVG" becomes
  // "svg".
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  ext = ext.toLower();
  if (ext == QLatin1String("svg")) {
    if (!QSvgRenderer(aData).isValid()) return std::nullopt;
  } else if (ext != QLatin1String("wmf") && ext != QLatin1String("emf")) {
    if (QImage::fromData(aData).isNull()) return std::nullopt;
  }
  return ext;
}

// A running generator's log gets the message; otherwise the debug log does. With neither present
// the message is dropped.
void LogWarning(const QString& aMessage) {
  if (CurrentGenerator) {
    CurrentGenerator->Log(aMessage, TXqvGeneratorLogType::ltWarning);
  } else if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) {
    log->LogWarning(aMessage);
  }
}

// Stores aData as the content of anId: optimised first by the graphics
// service when the project asks for it (a failed optimisation stores the
// data as it is). Answers the extension to keep.
QString StoreContent(const QString& anId, const QByteArray& aData, const QString& anExtension) {
  auto graphics = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceGraphics>();
  if (CompressIncludedPics() && graphics) {
    try {
      // The optimiser works on a copy, so aData still holds the original bytes for the plain store
      // below if anything here fails.
      QByteArray optimised = aData;
      QBuffer content(&optimised);
      content.open(QIODevice::ReadWrite);
      const QString ext = graphics->OptimizePicture(anExtension, &content);
      // Optimising leaves the buffer's position wherever it stopped; the store has to begin at the
      // first byte.
      content.seek(0);
      // A refused store raises inside the try block on purpose of control flow: the handlers below
      // log it and the original data gets a second chance after them.
      if (!XqvLibraryItems->SetItemContent(anId, &content))
        throw EInOutError(QStringLiteral("The optimised picture could not be stored"));
      return ext;
    } catch (const Exception& e) {
      if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>())
        log->LogException(e, QStringLiteral("Picture compression exception"));
      TXqvGeneratorAbstract::LogException(e);
    } catch (const std::exception& e) {
      if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>())
        log->LogException(e, QStringLiteral("Picture compression exception"));
      // The generator's log takes an Exception, so a plain standard exception is wrapped with its
      // message first.
      TXqvGeneratorAbstract::LogException(Exception(QString::fromLocal8Bit(e.what())));
    }
  }
  // Reached when optimising is off, the service is missing, or the attempt above failed. A refusal
  // here is final and goes to the caller.
  QByteArray copy = aData;
  QBuffer content(&copy);
  content.open(QIODevice::ReadOnly);
  if (!XqvLibraryItems->SetItemContent(anId, &content))
    throw EInOutError(QStringLiteral("The picture could not be stored in the library"));
  return anExtension;
}

// A new picture library item (kind 1, stored in the project) holding aData;
// its extension is kept without a leading dot.
QString StorePictureItem(const QString& aCaption, const QByteArray& aData, QString anExtension) {
  if (anExtension.startsWith(QLatin1Char('.'))) anExtension.remove(0, 1);
  const QString id = XqvLibraryItems->CreateItem();
  // The content goes in before the extension is set, because the optimiser may change the format:
  // a "bmp" handed in can come back as "png", and that answer is what the item must carry.
  const QString ext = StoreContent(id, aData, anExtension);
  // An empty caption is not written, which leaves the caption the library generated for the new
  // item.
  if (!aCaption.isEmpty()) XqvLibraryItems->SetItemCaption(id, aCaption);
  XqvLibraryItems->SetItemKind(id, kPictureKind);
  XqvLibraryItems->SetItemSource(id, kStoredSource);
  XqvLibraryItems->SetItemExtension(id, ext);
  return id;
}

bool IsLibraryPicture(const TCustomRVItemInfo* anItem) {
  return dynamic_cast<const TXqvRVItemBarCode*>(anItem) || dynamic_cast<const TXqvRVItemEquation*>(anItem) ||
         dynamic_cast<const TXqvRVItemImageMap*>(anItem);
}

// One picture; true when it now names a new library item.
bool ImportPicture(TRVGraphicItemInfo& aPicture, bool aCanChange) {
  // The name as written is tried first, so a file really called "a+b.png" is found under that
  // name. Only when there is no such file is it decoded, as "my%20cat.png" to "my cat.png".
  if (!aPicture.ImageFileName.isEmpty() && !QFileInfo(aPicture.ImageFileName).isFile())
    aPicture.ImageFileName = XqvDecodeImageFileName(aPicture.ImageFileName);
  const QFileInfo file(aPicture.ImageFileName);
  // A readable file wins over embedded data. With no name, or a name that leads to no file even
  // after decoding, control falls through to the embedded data below.
  if (!aPicture.ImageFileName.isEmpty() && file.isFile()) {
    // The size is tested before anything is read into memory. A file of exactly the limit still
    // passes; a larger one leaves the picture as it was.
    if (file.size() > kMaxImportedFileBytes) {
      LogWarning(QStringLiteral("The picture file \"%1\" is too large to be imported.").arg(aPicture.ImageFileName));
      return false;
    }
    QFile f(file.filePath());
    // Unlike a file that is too large or no picture, one that cannot be opened raises, and nothing
    // in the import catches it, so the walk ends there.
    if (!f.open(QIODevice::ReadOnly))
      throw EInOutError(QStringLiteral("The picture file \"%1\" cannot be read.").arg(aPicture.ImageFileName));
    const QByteArray data = f.readAll();
    if (!RecognisedExtension(data)) {
      LogWarning(QStringLiteral("The file \"%1\" is not a picture; it was not imported.").arg(aPicture.ImageFileName));
      return false;
    }
    // Taken only once a store is certain, and held until this block is left, so that creating the
    // item and setting its fields happen under one suspension.
    TXqvDataControlsSuspended update(kLibraryGroup);
    // For "cat.v2.png" the caption is "cat.v2" and the extension "png". The extension comes from
    // the file's name here, whereas embedded data has only its recognised format to go by.
    const QString id = StorePictureItem(file.completeBaseName(), data, file.suffix());
    // With the file name gone, a later import does not read the same file again.
    aPicture.ImageFileName.clear();
    if (!aCanChange) return false;
    aPicture.ItemText = id;
    return true;
  }
  if (aPicture.GraphicData.isEmpty()) return false;
  // A picture whose text names an item with a caption is already in the library. This keeps a
  // repeated import from storing embedded data twice; a text that leads to no caption does not
  // count.
  if (!aPicture.ItemText.isEmpty() && !XqvLibraryItems->GetItemCaption(aPicture.ItemText).isEmpty()) return false;
  const std::optional<QString> ext = RecognisedExtension(aPicture.GraphicData);
  // Unrecognised embedded data is passed over silently; only the file branch logs a warning.
  if (!ext) return false;
  TXqvDataControlsSuspended update(kLibraryGroup);
  const QString id = StorePictureItem(QString(), aPicture.GraphicData, *ext);
  if (!aCanChange) return false;
  aPicture.ItemText = id;
  return true;
}

// Tables are entered cell by cell through recursion, so anchors in nested tables are reached as
// well.
void LowerAnchors(TCustomRVData& aData) {
  for (int i = 0; i < aData.ItemCount(); ++i) {
    if (const TRVCheckpoint* cp = aData.GetItemCheckpoint(i)) {
      QString name = cp->Name;
      // Only the 26 ASCII capitals change, by adding 32: "Q" (81) becomes "q" (113), while "Ä"
      // stays as it is.
      for (QChar& ch : name)
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ch = QChar(ch.unicode() + 32);
      // The checkpoint is read-only here, so it is set anew as a whole; tag and event flag are
      // handed back unchanged.
      aData.SetCheckpointInfo(i, cp->Tag, name, cp->RaiseEvent);
    }
    if (auto* table = dynamic_cast<TRVTableItemInfo*>(aData.GetItem(i)))
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
          if (TRVTableCellData* cell = table->Cell(r, c)) LowerAnchors(*cell);
  }
}

}  // namespace

// Works on bytes and not on characters, because one character can be spread over several escapes:
// "%C3%A9" gives the bytes C3 and A9, which only together read as "é".
QString XqvDecodeImageFileName(const QString& aName) {
  const QByteArray in = aName.toUtf8();
  QByteArray out;
  out.reserve(in.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (int i = 0; i < in.size(); ++i) {
    const char c = in[i];
    // An escape needs two hexadecimal digits after it. In "100%" or "%4" at the end, or in "%zz",
    // the percent sign is copied as an ordinary character.
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < in.size() && hex(in[i + 1]) >= 0 &&
               hex(in[i + 2]) >= 0) {
      const char b = char(hex(in[i + 1]) * 16 + hex(in[i + 2]));
      // For "%0A" only the percent sign is copied and the index is not moved on, so "0" and "A"
      // follow in the next rounds and the escape comes out as written.
      if (b == '\r' || b == '\n') {
        out += c;
      } else {
        out += b;
        i += 2;
      }
    } else {
      out += c;
    }
  }
  return QString::fromUtf8(out);
}

// Raises where the document import would only warn, since the caller asked for this one file and
// expects an id back.
QString XqvCreatePictureLibraryItemFromFile(const QString& aFileName) {
  if (!XqvLibraryItems) throw EInvalidOperation(QStringLiteral("No project is open"));
  const QFileInfo file(aFileName);
  // A missing file has size 0 and passes this test; the failing open below reports it.
  if (file.size() > kMaxImportedFileBytes)
    throw EInOutError(QStringLiteral("The picture file \"%1\" is too large to be imported.").arg(aFileName));
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("The picture file \"%1\" cannot be read.").arg(aFileName));
  return StorePictureItem(file.completeBaseName(), f.readAll(), file.suffix());
}

bool XqvIsPictureToImport(const TCustomRVItemInfo& anItem) {
  // Worked out once for each class (the walks meet every item).
  thread_local std::unordered_map<const std::type_info*, bool> importable;
  // Keyed by the address of the item's dynamic type, which lives as long as the program. The map
  // belongs to one thread, so it needs no lock. A new class goes in as false and is then settled
  // by the casts.
  const auto [at, fresh] = importable.try_emplace(&typeid(anItem), false);
  if (fresh) at->second = dynamic_cast<const TRVGraphicItemInfo*>(&anItem) && !IsLibraryPicture(&anItem);
  return at->second;
}

void XqvImportImagesToLibrary(QObject* anEditor) {
  TCustomRichView* v = TXqvEditor::RichViewOf(anEditor);
  // Without a rich view behind the object or an open library there is nothing to do, and that is
  // no error.
  if (!v || !XqvLibraryItems) return;
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(anEditor);
  const bool canChange = edit && edit->CanChange();
  // The walk reads items only; a hidden editor (a generation's) is never laid
  // out for it, a shown one is laid out again when a picture changed (its
  // layout still holds otherwise: a topic saved on its way out is not laid
  // out once more).
  const bool wasFormatted = v->IsFormatted();
  bool changed = false;
  auto step = [&](TCustomRVData&, TCustomRVItemInfo* anItem, int, int) {
    if (anItem->IsText()) return true;  // most items; a type test costs more
    // The cast cannot give null: the class test before it has already established that the item is
    // a graphic one.
    if (XqvIsPictureToImport(*anItem) && ImportPicture(*dynamic_cast<TRVGraphicItemInfo*>(anItem), canChange))
      changed = true;
    return true;
  };
  if (auto rich = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceRichView>())
    rich->IterateRVItems_Backward(&v->RVData(), step, 0);
  else
    v->RVData().IterateBackward([&](TCustomRVData& d, int i) { return step(d, d.GetItem(i), i, 0); });
  if (wasFormatted && changed) v->Format();
  // One signal covers the whole walk, however many pictures changed. edit is not null here,
  // because canChange is true only for an edit control.
  if (changed && canChange) edit->Change();
}

void XqvReplaceAnchorsToLowercase(QObject* anEditor) {
  if (TCustomRichView* v = TXqvEditor::RichViewOf(anEditor)) LowerAnchors(v->RVData());
}

void XqvCleanContent(QObject* anEditor) {
  try {
    TCustomRichView* v = TXqvEditor::RichViewOf(anEditor);
    if (!v) return;
    // An edit control is cleaned through its editor object, a plain view directly through its
    // data.
    if (auto* edit = dynamic_cast<TCustomRichViewEdit*>(anEditor))
      edit->Editor().DeleteUnusedStyles(true, true, true);
    else
      v->RVData().DeleteUnusedStyles(true, true, true);
  } catch (const std::exception& e) {
    if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>())
      log->LogException(e, QStringLiteral("TXqvEditorHelper.CleanContent(OBJECT)"));
  }
}

void XqvGetCurrentStyleTemplateInfo(QObject* anEditor, int& aStyleTemplateId, QString& aStyleTemplateName) {
  // Both results are reset first, so each early way out leaves the "none" answer.
  aStyleTemplateId = -1;
  aStyleTemplateName.clear();
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(anEditor);
  if (!edit) return;
  const TRVStyle& style = edit->Style();
  const int text = edit->Editor().CurTextStyleNo();
  if (text >= 0 && text < style.TextStyles.Count()) aStyleTemplateId = style.TextStyles[text].StyleTemplateId;
  const int para = edit->Editor().CurParaStyleNo();
  // The paragraph counts only when the text style names no template: text template -1 with
  // paragraph template 5 gives 5, but text template 3 gives 3 whatever the paragraph has.
  if (aStyleTemplateId < 0 && para >= 0 && para < style.ParaStyles.Count())
    aStyleTemplateId = style.ParaStyles[para].StyleTemplateId;
  // An id without a matching template is still returned, with an empty name.
  if (const TRVStyleTemplate* t = style.StyleTemplates.FindItemById(aStyleTemplateId)) aStyleTemplateName = t->Name;
}

void XqvScrollToSelection(QObject* anEditor) {
  if (auto* edit = dynamic_cast<TCustomRichViewEdit*>(anEditor)) edit->ScrollToSelection();
}

// ---- the editor helper's operations

void TXqvEditorHelper::ImportImagesToLibrary(QObject* anEditor) { XqvImportImagesToLibrary(anEditor); }
void TXqvEditorHelper::ReplaceAnchorsToLowercase(QObject* anEditor) { XqvReplaceAnchorsToLowercase(anEditor); }
void TXqvEditorHelper::CleanContent(QObject* anEditor) { XqvCleanContent(anEditor); }
void TXqvEditorHelper::GetCurrentStyleTemplateInfo(QObject* anEditor, int& aStyleTemplateId,
                                                   QString& aStyleTemplateName) {
  XqvGetCurrentStyleTemplateInfo(anEditor, aStyleTemplateId, aStyleTemplateName);
}
void TXqvEditorHelper::ScrollToSelection(QObject* anEditor) { XqvScrollToSelection(anEditor); }
