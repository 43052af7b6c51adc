/*
 * Prepares rich-text controls for the program and handles the events they raise afterwards.
 * SetupEditorProperties stores the options and installs handlers that reach the helper through a
 * shared pointer cell, which the destructor empties, so a control may outlive the helper. While a
 * document is read, the handlers supply pictures by name and turn link addresses into
 * comma-separated tag strings; while one is written, they export library pictures to the build's
 * folder and turn those tags back into addresses. Much of this depends on CurrentGenerator: with a
 * generation running, links and pictures take the generator's form, without one they take the
 * program's own.
 */
#include "u_Cli_Func_EditorHelper.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <utility>

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Pictures.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Clipboard.Handler.Intf.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.HTTP.Client.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Uri.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

TXqvEditorHelper* XqvEditorHelper = nullptr;

// One shared set, made on first call and handed out by reference, so whoever fills in ActiveForm
// or GeneralModule changes what ConvertColor asks from then on. Either source may be left unset;
// ConvertColor tests both before calling them.
TXqvCurrentColorSources& XqvCurrentColorSources() {
  static TXqvCurrentColorSources sources;
  return sources;
}

// The clean-up sets the global pointer to null before the destructor runs, so code that tests
// XqvEditorHelper during the deletion already finds none.
void XqvRegisterEditorHelper() {
  XqvRegisterFuncObjectExtension(
      25, [] { XqvEditorHelper = new TXqvEditorHelper(); },
      [] { delete std::exchange(XqvEditorHelper, nullptr); });
}

namespace {

// The answer can be null when nothing is registered for the interface, so users of a service test
// it before the call.
template <class I>
std::shared_ptr<I> TryResolve() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

// ------------------------------------------------------------ target string codec

const char* const kKindWords[] = {"topiclink", "navigation", "urltopic", "filelink", "counterlink"};

// A field holding a comma or a double quote is written quoted, its quotes
// doubled.
QString JoinFields(const QStringList& aFields) {
  QStringList out;
  out.reserve(aFields.size());
  for (const QString& f : aFields) {
    // Without the quotes SplitFields would cut the field at its comma. A field a,b is written
    // "a,b" and a field a"b becomes "a""b"; a plain field stays as it is, which keeps ordinary
    // link strings readable and short.
    if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')))
      out << QLatin1Char('"') + QString(f).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    else
      out << f;
  }
  return out.join(QLatin1Char(','));
}

// Splits at commas outside quotes; a quoted field ends at the first quote
// that is not doubled, and what follows it up to the next comma is a field of
// its own. A trailing comma gives an empty last field; an empty text none.
// The text from anAt up to the next comma (or the end); anAt moves there.
QString UpToComma(const QString& s, qsizetype& anAt) {
  // Stops on the comma and does not step over it: SplitFields needs to see whether a comma or the
  // end of the text follows, since a comma at the very end still means one more, empty field.
  qsizetype end = s.indexOf(QLatin1Char(','), anAt);
  if (end < 0) end = s.size();
  QString field = s.mid(anAt, end - anAt);
  anAt = end;
  return field;
}

// Reverses JoinFields. The text topiclink,"a,b", gives three fields: topiclink, then a,b without
// its quotes, then an empty one for the comma at the end. Each round of the loop reads one field
// and leaves i on the comma behind it or at the end.
QStringList SplitFields(const QString& s) {
  QStringList fields;
  if (s.isEmpty()) return fields;
  qsizetype i = 0;
  const qsizetype n = s.size();
  for (;;) {
    QString field;
    if (i < n && s[i] == QLatin1Char('"')) {
      ++i;
      // A quoted field whose closing quote is lacking runs to the end of the text, commas
      // included, and ends the split without an error.
      while (i < n) {
        if (s[i] == QLatin1Char('"')) {
          if (i + 1 < n && s[i + 1] == QLatin1Char('"')) {
            field += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += s[i++];
      }
      // For "ab"cd,e the fields are ab, cd and e: ab is stored here, and cd then takes its place
      // as the field added below.
      if (i < n && s[i] != QLatin1Char(',')) {
        // Text after the closing quote is a field of its own.
        fields << field;
        field = UpToComma(s, i);
      }
    } else {
      field = UpToComma(s, i);
    }
    fields << field;
    if (i >= n) break;
    ++i;  // the comma
    // The comma just passed was the last character, so the loop would otherwise end without the
    // empty field that it announces.
    if (i >= n) {
      fields << QString();
      break;
    }
  }
  return fields;
}

bool IsMailToLink(const QString& aLink) {
  // Most links are no mail links: the prefix is checked before the pattern.
  if (!aLink.startsWith(QLatin1String("mailto:"))) return false;
  // At least one character must follow the colon, so a bare "mailto:" counts as an ordinary
  // address. The pattern is static and thus compiled once, not for each link.
  static const QRegularExpression re(QStringLiteral("^mailto:.+"));
  return re.match(aLink).hasMatch();
}

// A help id or anchor as a Word bookmark wants it.
QString WordSafe(QString aText, QChar aFrom) { return aText.replace(aFrom, QLatin1Char('_')); }

void GenerationWarning(const QString& aText) {
  // Outside a generation there is no build log to write to, and the text is dropped.
  if (CurrentGenerator) CurrentGenerator->Log(aText, TXqvGeneratorLogType::ltWarning);
}

// A string for a JavaScript literal in single quotes inside an HTML
// attribute in double quotes.
QString ScriptStringInAttribute(const QString& aText) {
  QString js;
  for (QChar c : aText) {
    const char16_t u = c.unicode();
    if (u == '\\') js += QLatin1String("\\\\");
    else if (u == '\'') js += QLatin1String("\\'");
    else if (u < 0x20 || u == 0x2028 || u == 0x2029)
      js += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    else js += c;
  }
  // The HTML escape comes last because a browser undoes it first: it decodes the attribute value
  // and then hands the result to the script parser, which undoes the backslashes.
  return js.toHtmlEscaped();
}

// ------------------------------------------------------------ documents

// Every item of aData, and of the cells of its tables, depth first.
void ForEachItem(TCustomRVData& aData, const std::function<void(TCustomRVData&, int)>& aVisit) {
  // A table is visited before its cells, and the item at i is fetched again after the visit. Since
  // the count is read anew in each round, a visitor may change items but should not insert or
  // remove any, or the walk would skip or repeat some. Positions for which Cell answers null are
  // passed over.
  for (int i = 0; i < aData.ItemCount(); ++i) {
    aVisit(aData, i);
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(aData.GetItem(i)))
      for (int r = 0; r < t->RowCount(); ++r)
        for (int c = 0; c < t->ColCount(); ++c)
          if (TRVTableCellData* cell = t->Cell(r, c)) ForEachItem(*cell, aVisit);
  }
}

// Accepts null and answers false for it. Both picture kinds count, the plain one and the one that
// acts as a link.
bool IsPictureItem(const TCustomRVItemInfo* anItem) {
  return anItem && (anItem->StyleNo == rvsPicture || anItem->StyleNo == rvsHotPicture);
}

// One file-name component of a caption or extension: no separators, no
// leading dots, no characters file systems refuse.
QString SafeFileNamePart(const QString& aText) {
  QString s;
  for (QChar c : aText) {
    const char16_t u = c.unicode();
    const bool bad = u < 0x20 || u == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c);
    s += bad ? QChar(QLatin1Char('_')) : c;
  }
  // Blanks go before the dots are looked at, so that a dot behind leading blanks is found too: "
  // .a/b?" first becomes " .a_b_", then ".a_b_", and ends as "a_b_". A text made of nothing but
  // blanks or dots ends up empty; ExportFileName puts "picture" in its place.
  s = s.trimmed();
  while (s.startsWith(QLatin1Char('.'))) s.remove(0, 1);
  // The cap applies to the name alone: ExportFileName adds a number and an extension of at most 16
  // characters afterwards.
  if (s.size() > 200) s.truncate(200);
  return s;
}

// Drops everything but ASCII letters and digits and keeps the letter case: ".PNG" gives "PNG" and
// "tar.gz" gives "targz". The result has no dot, so callers add their own, and it may be empty.
QString SafeExtension(const QString& anExtension) {
  QString e;
  for (QChar c : anExtension)
    if (c.isLetterOrNumber() && c.unicode() < 128) e += c;
  return e.left(16);
}

// True when aPath lies inside aFolder (both made absolute and clean).
bool IsInside(const QString& aFolder, const QString& aPath) {
  // Compares the paths as text, so the file need not exist yet. The slash added to the folder
  // keeps a neighbour with a longer name out: /out/lib2/a.png does not lie in /out/lib. Any ".."
  // is resolved before the comparison, and the folder itself does not count as inside.
  const QString folder = QDir::cleanPath(QDir(aFolder).absolutePath());
  const QString path = QDir::cleanPath(QFileInfo(aPath).absoluteFilePath());
  return path.startsWith(folder + QLatin1Char('/')) && path.size() > folder.size() + 1;
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a write that fails
// half-way leaves an earlier file of that name as it was. False covers a failed open, a short
// write and a failed commit alike.
bool WriteFile(const QString& aPath, const QByteArray& aBytes) {
  QSaveFile f(aPath);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(aBytes) != aBytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

// The names the library picture export gave, for the generation running:
// the same item gets the same file again, another item with the same name a
// numbered one. Forgotten when another generation (or export folder) comes.
struct TExportNames {
  // Generator and Info serve only as marks to compare with; they are not followed, so it does no
  // harm that their objects may be gone by the time of the next comparison.
  const void* Generator = nullptr;
  const void* Info = nullptr;
  QString Folder;
  QHash<QString, QString> ById;   // item id -> file name
  // The two tables are filled together, one entry in each per item. The lower-case key makes
  // Logo.png and logo.png the same name, as they would overwrite each other on a file system that
  // ignores case.
  QHash<QString, QString> Owner;  // file name (lower case) -> item id
};

TExportNames& ExportNames(const QString& aFolder) {
  static TExportNames names;
  const void* info = CurrentGenerator ? CurrentGenerator->GetGeneratorInfo() : nullptr;
  // The info object is compared as well as the generator, so that a generator object used again
  // with a new info object starts with no names taken. A call with another folder also empties the
  // table, so names are unique within one folder at a time.
  if (names.Generator != CurrentGenerator || names.Info != info || names.Folder != aFolder) {
    names = TExportNames();
    names.Generator = CurrentGenerator;
    names.Info = info;
    names.Folder = aFolder;
  }
  return names;
}

// Chooses a name without looking at the disk or writing anything. If item A asks for logo and png,
// it gets logo.png; item B asking for Logo and png finds the lower-case form taken and gets
// Logo_2.png. When A comes again, it gets logo.png whatever base and extension are passed, so
// every reference to one item leads to one file.
QString ExportFileName(const QString& aFolder, const QString& anItemId, const QString& aBase, const QString& anExt) {
  TExportNames& names = ExportNames(aFolder);
  if (const auto it = names.ById.constFind(anItemId); it != names.ById.constEnd()) return it.value();
  const QString base = aBase.isEmpty() ? QStringLiteral("picture") : aBase;
  const QString dotExt = anExt.isEmpty() ? QString() : QLatin1Char('.') + anExt;
  QString name = base + dotExt;
  for (int n = 2; names.Owner.contains(name.toLower()); ++n) name = QStringLiteral("%1_%2%3").arg(base).arg(n).arg(dotExt);
  names.ById.insert(anItemId, name);
  names.Owner.insert(name.toLower(), anItemId);
  return name;
}

}  // namespace

// ------------------------------------------------------------ free helpers

QString XqvLibraryExportFileName(const QString& aFolder, const QString& anItemId, const QString& aBase,
                                 const QString& anExt) {
  // Cleans both parts and draws on the same name table as ExportLibraryPicture, so a picture
  // exported by either way in the same generation and folder has one name.
  return ExportFileName(aFolder, anItemId, SafeFileNamePart(aBase), SafeExtension(anExt));
}
QString XqvSafeFileNamePart(const QString& aText) { return SafeFileNamePart(aText); }
QString XqvSafeFileExtension(const QString& anExtension) { return SafeExtension(anExtension); }

// Replaces every occurrence of the three placeholders, in any letter case. The format
// %HelpId%.html#%AnchorName% with the help id intro and the anchor a1 gives intro.html#a1. An
// empty value removes only the placeholder and leaves the text around it, which is why the link
// code picks a separate format for links without an anchor.
QString XqvFormatTopicLink(QString aFormat, const QString& aTopicId, const QString& aHelpId, const QString& anAnchor) {
  aFormat.replace(QLatin1String("%topicid%"), aTopicId, Qt::CaseInsensitive);
  aFormat.replace(QLatin1String("%helpid%"), aHelpId, Qt::CaseInsensitive);
  aFormat.replace(QLatin1String("%anchorname%"), anAnchor, Qt::CaseInsensitive);
  return aFormat;
}
bool XqvIsInsideFolder(const QString& aFolder, const QString& aPath) { return IsInside(aFolder, aPath); }

// Escapes just what would break an address inside a document: control characters, blanks, double
// quotes and a percent sign that starts no escape. "a b%20c%" becomes "a%20b%20c%25". Encoding the
// result again changes nothing, since every percent sign in it then has two hex digits behind it.
// Letters beyond ASCII pass through, and data: addresses are returned untouched.
QString XqvEncodeLinkTarget(const QString& aTarget) {
  if (aTarget.startsWith(QLatin1String("data:"))) return aTarget;
  auto isHex = [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
  };
  static const char kHex[] = "0123456789ABCDEF";
  QString out;
  out.reserve(aTarget.size() + 8);
  const qsizetype n = aTarget.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = aTarget[i].unicode();
    // An existing escape is the address's own ("%26" is not "&"): kept.
    const bool loneP = u == '%' && !(i + 2 < n && isHex(aTarget[i + 1]) && isHex(aTarget[i + 2]));
    if (u < 0x20 || u == 0x7F || u == ' ' || u == '"' || loneP) {
      out += QLatin1Char('%');
      // Two hex digits are enough, as each character that gets here is below 0x80: a double quote,
      // 0x22, is written %22.
      out += QLatin1Char(kHex[(u >> 4) & 0xF]);
      out += QLatin1Char(kHex[u & 0xF]);
    } else {
      out += aTarget[i];
    }
  }
  return out;
}

// Turns a Qt key into the Windows virtual key code by which shortcuts are compared. Letters,
// digits and function keys are runs in both numberings, so an offset does it: K is 0x41 + 10 =
// 0x4B, the 75 that DoOnKeyDown tests for, and F5 is 0x70 + 4 = 0x74. A key without an entry gives
// 0, which DoOnKeyDown does not offer as a shortcut.
quint16 XqvQtKeyToVirtualKey(int aQtKey) {
  if (aQtKey >= Qt::Key_A && aQtKey <= Qt::Key_Z) return quint16(0x41 + (aQtKey - Qt::Key_A));
  if (aQtKey >= Qt::Key_0 && aQtKey <= Qt::Key_9) return quint16(0x30 + (aQtKey - Qt::Key_0));
  if (aQtKey >= Qt::Key_F1 && aQtKey <= Qt::Key_F24) return quint16(0x70 + (aQtKey - Qt::Key_F1));
  switch (aQtKey) {
    case Qt::Key_Backspace: return 0x08;
    // Qt reports Shift+Tab as a key of its own, Backtab. Both share one code here, and the
    // difference remains visible in the modifiers.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Print: return 0x2C;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    // 0x5D is 93, the code on which DoOnKeyDown asks for the popup menu.
    case Qt::Key_Menu: return 0x5D;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Period: return 0xBE;
    default: return 0;
  }
}

// Carries over Shift, Alt and Ctrl. Other Qt modifiers, such as the one that marks the numeric
// keypad, are dropped, so they cannot keep a shortcut from matching.
quint8 XqvQtModifiersToShiftState(Qt::KeyboardModifiers aModifiers) {
  quint8 s = 0;
  if (aModifiers & Qt::ShiftModifier) s |= xssShift;
  if (aModifiers & Qt::AltModifier) s |= xssAlt;
  if (aModifiers & Qt::ControlModifier) s |= xssCtrl;
  return s;
}

// ------------------------------------------------------------ the helper

TXqvEditorHelper::TXqvEditorHelper()
    : QueryKeyboardModifiers([] {
        // Asking for the keyboard state needs a GUI application. In a program that runs with a
        // plain QCoreApplication, or with none, the answer is that no modifier is held.
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::queryKeyboardModifiers()
                                                                           : Qt::KeyboardModifiers();
      }),
      FSelf(std::make_shared<TXqvEditorHelper*>(this)) {
  // A service that is not registered yet leaves its field null here; Svc looks for it again when
  // it is first needed.
  FOptionsSettings = TryResolve<IXqvCliOptionsSettings>();
  FSvcClipboardHandler = TryResolve<IXqvCliServiceClipboardHandler>();
  FSvcDebugLogging = TryResolve<IXqvServiceDebugLogging>();
  FSvcEvents = TryResolve<IXqvCliServiceEvents>();
  FSvcGraphics = TryResolve<IXqvCliServiceGraphics>();
  FSvcRichView = TryResolve<IXqvCliServiceRichView>();
  FSvcUtils = TryResolve<IXqvCliServiceUtils>();
}

// Empties the cell that the installed handlers share. Controls set up earlier keep their handlers,
// which from now on find null and do nothing or answer false.
TXqvEditorHelper::~TXqvEditorHelper() { *FSelf = nullptr; }

// Looks a service up at the time of use while the field is still null, and keeps it once found.
// The result may be null all the same, so each caller tests it.
template <class I>
std::shared_ptr<I> TXqvEditorHelper::Svc(std::shared_ptr<I>& aField) const {
  if (!aField) aField = TryResolve<I>();
  return aField;
}

void TXqvEditorHelper::LogException(const std::exception& e, const QString& aTrace) const {
  if (auto log = Svc(FSvcDebugLogging)) log->LogException(e, aTrace);
}

void TXqvEditorHelper::LogWarning(const QString& aText) const {
  if (auto log = Svc(FSvcDebugLogging)) log->LogWarning(aText);
}

// ---- set-up

void TXqvEditorHelper::SetupEditorProperties(QObject* anEditor) {
  // The settings up to the cast to an edit control apply to read-only controls as well; formats
  // for pasting, style conversions and keys follow for edit controls alone. The options are
  // assigned as a whole, so whatever a control had in them before is replaced.
  auto* rv = RVControlOf(anEditor);
  if (!rv) return;
  // The handlers reach the helper only while it lives.
  // A shared hold of the pointer, not a weak one: locking a weak pointer
  // writes its count, which the saving threads of a build would all write
  // for every item they ask about.
  const std::shared_ptr<TXqvEditorHelper* const> self = FSelf;
  // Each handler holds a copy of this lambda and with it a share of the cell, so the cell stays
  // valid for as long as any control has a handler, even after the helper is deleted.
  auto helper = [self]() -> TXqvEditorHelper* { return *self; };

  // U+2019 is the typographic apostrophe. The test keeps a second set-up of the same control from
  // adding it twice.
  if (!rv->Delimiters.contains(QChar(0x2019))) rv->Delimiters += QChar(0x2019);
  rv->LiveSpellingMode = TRVLiveSpellingMode::rvlspManualStart;
  rv->MinTextWidth = 0;
  rv->MaxTextWidth = 0;
  rv->UseStyleTemplates() = true;
  rv->Options = rvoAllowSelection | rvoScrollToEnd | rvoClientTextWidth | rvoShowCheckpoints | rvoShowPageBreaks |
                rvoAutoCopyUnicodeText | rvoAutoCopyRVF | rvoAutoCopyImage | rvoAutoCopyRTF | rvoDblClickSelectsWord |
                rvoRClickDeselects | rvoShowItemHints | rvoShowGridLines | rvoFastFormatting | rvoAssignImageFileNames;

  TRVMarkdownProperties& md = rv->MarkdownProperties();
  md.Extensions = rvmdeTables | rvmdeFootnotes;
  md.ImagesPrefix = QStringLiteral("img");
  md.LineWidth = 0;
  md.LoadOptions = rvmdloCollapseWhitespace | rvmdloEnforceListLevels | rvmdloKeepLineBreaks;
  md.SaveHiddenText = false;
  md.SaveOptions = rvmdsoCompact | rvmdsoListInBlockQuote | rvmdsoOverrideImages;

  rv->RTFOptions() = rvrtfSaveJpegAsJpeg | rvrtfSavePngAsPng | rvrtfSavePicturesBinary | rvrtfPNGInsteadOfBitmap |
                     rvrtfSaveDocParameters;
  TRVRTFReaderProperties& rtf = rv->RTFReadProperties;
  rtf.AutoHideTableGridLines = false;
  rtf.BasePathLinks = false;
  rtf.IgnoreNotes = true;
  rtf.ParaStyleMode = TRVReaderStyleMode::rvrsAddIfNeeded;
  rtf.TextStyleMode = TRVReaderStyleMode::rvrsAddIfNeeded;
  TRVHTMLReaderProperties& html = rv->HTMLReadProperties;
  html.BasePathLinks = false;
  html.EnforceListLevels = true;
  html.FontSizePrecision = TRVFontSizePrecision::rvfpHalfPoints;
  html.IDAsCheckpoints = true;
  html.ReadBackground = false;
  html.ReadDocParameters = false;
  html.SkipHiddenText = true;
  html.XHTMLCheck = TRVXHTMLCheck::rvxhtmlcNo;

  // The native stream carries no picture bodies: pictures are named.
  rv->RVFOptions() = rvfoConvUnknownStylesToZero | rvfoConvLargeImageIdxToZero | rvfoSaveBinary | rvfoSaveTextStyles |
                     rvfoSaveParaStyles;
  rv->RVFTextStylesReadMode() = TRVFReaderStyleMode::rvf_sInsertMerge;
  rv->RVFParaStylesReadMode() = TRVFReaderStyleMode::rvf_sInsertMerge;

  TRVStyle& style = rv->Style();
  style.InactiveSelColor = 0xA4A0A0;
  style.InactiveSelTextColor = 0xFFFFFF;
  // Lengths in the styles are pixels at 96 to the inch from here on, and so are the indents that
  // Indent writes into paragraph styles.
  style.Units = TRVStyleUnits::rvstuPixels;
  style.UnitsPixelsPerInch = 96;

  rv->OnCopy = [helper](TCustomRichView& aSender) {
    if (auto* h = helper()) h->DoOnCopy(aSender);
  };
  // The control is captured as a plain pointer. The handler is stored in that same control, so it
  // is not called through the control after the control is gone.
  rv->OnHTMLSaveImage() = [helper, rv](TCustomRVData* aData, int anItemNo, const QString& aPath, TRVColor aColor,
                                       QString& aLocation, bool& aDoDefault) {
    if (auto* h = helper()) h->DoOnHTMLSaveImage(*rv, aData, anItemNo, aPath, aColor, aLocation, aDoDefault);
  };
  rv->OnSaveImage2() = [helper, rv](const QByteArray& aData, const QString& aFormat, TRVSaveFormat aSaveFormat,
                                    const QString& aPath, const QString& aPrefix, int& aSaveNo, QString& aLocation,
                                    bool& aDoDefault) {
    if (auto* h = helper())
      h->DoOnSaveImage2(*rv, aData, aFormat, aSaveFormat, aPath, aPrefix, aSaveNo, aLocation, aDoDefault);
  };
  rv->OnSaveItemToFile() = [helper, rv](const QString& aPath, TCustomRVData& aData, int anItemNo, TRVSaveFormat aFormat,
                                        bool, QString& anOutStr, bool& aDoDefault) {
    if (auto* h = helper()) h->DoOnSaveItemToFile(*rv, aPath, aData, anItemNo, aFormat, anOutStr, aDoDefault);
  };
  rv->OnWriteHyperlink() = [helper, rv](int anId, TCustomRVData& aData, int anItemNo, TRVSaveFormat aFormat,
                                        QString& aTarget, QString& anExtras) {
    if (auto* h = helper()) h->DoOnWriteHyperlink(rv, anId, aData, anItemNo, aFormat, aTarget, anExtras);
  };
  rv->OnReadHyperlink = [helper, rv](const QString& aTarget, const QString& anExtras, TRVReaderFormat aFormat,
                                     int& aStyleNo, QString& aTag, QString& aName) {
    if (auto* h = helper()) h->DoOnReadHyperlink(rv, aTarget, anExtras, aFormat, aStyleNo, aTag, aName);
  };
  rv->OnConvertMetafile = [helper](const QByteArray& aMetafile, QByteArray& aPicture) {
    TXqvEditorHelper* h = helper();
    return h && h->DoOnConvertMetafile(aMetafile, aPicture);
  };
  rv->OnReadWarning = [helper](const QString& aText) {
    if (auto* h = helper()) h->DoOnReadWarning(aText);
  };
  // Supplies the body of a picture that the native stream only names. DoOnRVFPictureNeeded finds
  // or makes the picture object; this handler turns it into bytes and a format name, which is what
  // the control stores. No helper, no picture or no bytes all answer false.
  rv->OnRVFPictureNeeded() = [helper, rv](TCustomRVData&, const QString& aName, TCustomRVItemInfo* anItem, int i1,
                                          int i2, QByteArray& aData, QString& aFormat) {
    TXqvEditorHelper* h = helper();
    if (!h) return false;
    std::unique_ptr<TXqvPicture> gr;
    h->DoOnRVFPictureNeeded(*rv, aName, anItem, i1, i2, gr);
    if (!gr) return false;
    // The layer keeps pictures as their bytes: a placeholder of a
    // generation gives the real picture here.
    aData = gr->SaveToBytes();
    if (aData.isEmpty()) return false;
    // The format is worked out from the bytes themselves. If that leaves it empty, it is given as
    // png.
    const TXqvPictureClass* cls = nullptr;
    if (auto g = h->Svc(h->FSvcGraphics)) g->FindGraphicClass(aData, cls, aFormat);
    if (aFormat.isEmpty()) aFormat = QStringLiteral("png");
    return true;
  };

  auto* edit = dynamic_cast<TCustomRichViewEdit*>(rv);
  // A read-only control is complete at this point.
  if (!edit) return;
  const quint32 formats = rvddRVF | rvddRTF | rvddText | rvddUnicodeText | rvddBitmap | rvddMetafile | rvddFiles | rvddHTML;
  edit->AcceptDragDropFormats = formats;
  edit->AcceptPasteFormats = formats;
  edit->UndoLimit() = 0;
  edit->OnStyleConversion() = [helper, edit](TRVEditor&, int aStyleNo, int aUserData, bool anApplied, int& aNew) {
    if (auto* h = helper()) h->DoOnStyleConversion(*edit, aStyleNo, aUserData, anApplied, aNew);
  };
  edit->OnParaStyleConversion() = [helper, edit](TRVEditor&, int aStyleNo, int aUserData, bool anApplied, int& aNew) {
    if (auto* h = helper()) h->DoOnParaStyleConversion(*edit, aStyleNo, aUserData, anApplied, aNew);
  };
  // A control whose owner handles key presses keeps its own keyboard.
  if (!edit->OnKeyPress) {
    // On a second set-up OnKeyPress is already filled by the first one, so this block is skipped
    // and the first pair of key handlers stays in place. The two are installed together because
    // they share the work on Ctrl+Space.
    edit->OnKeyDown = [helper](TCustomRichView& aSender, int& aKey, Qt::KeyboardModifiers aShift) {
      if (auto* h = helper()) h->DoOnKeyDown(aSender, aKey, aShift);
    };
    edit->OnKeyPress = [helper](TCustomRichView& aSender, QChar& aKey) {
      if (auto* h = helper()) h->DoOnKeyPress(aSender, aKey);
    };
  }
}

// ---- copying

void TXqvEditorHelper::DoOnCopy(TCustomRichView& Sender) {
  // Tells the clipboard handler which library items the copied selection refers to. A failure is
  // logged and goes no further, so that it does not disturb the copy itself.
  try {
    auto* edit = dynamic_cast<TCustomRichViewEdit*>(&Sender);
    if (!edit || !XqvLibraryItems) return;
    TRVEditor& e = edit->Editor();
    TCustomRVData& d = e.GetChosenData();
    int si = 0, so = 0, ei = 0, eo = 0;
    e.GetSelectionBounds(si, so, ei, eo, true);
    if (si < 0 || ei < 0) return;
    // The last item is left out when the selection only touches its start.
    if (ei > si && eo == d.GetOffsBeforeItem(ei)) --ei;
    QStringList ids;
    // Keeps an id once, in the order of first appearance. An empty caption is taken to mean that
    // the library does not know the id, and such an id is left out.
    auto take = [&ids](const QString& anId) {
      if (!anId.isEmpty() && !ids.contains(anId) && !XqvLibraryItems->GetItemCaption(anId).isEmpty()) ids << anId;
    };
    // Handles one item of the selection: a library item names its id itself, a picture carries it
    // as its item text, and a table passes on what its cells hold. It is a std::function because
    // it calls itself for the cells' items.
    std::function<void(TCustomRVItemInfo*)> visit = [&](TCustomRVItemInfo* anItem) {
      if (auto* lib = dynamic_cast<TXqvRVItemFromLib*>(anItem)) {
        take(lib->LibItemId());
      } else if (IsPictureItem(anItem)) {
        take(anItem->ItemText);
      } else if (auto* t = dynamic_cast<TRVTableItemInfo*>(anItem)) {
        for (int r = 0; r < t->RowCount(); ++r)
          for (int c = 0; c < t->ColCount(); ++c)
            if (TRVTableCellData* cell = t->Cell(r, c))
              ForEachItem(*cell, [&](TCustomRVData& aCell, int i) {
                // ForEachItem already goes down into nested tables and visits their items one by
                // one. Calling visit for such a table as well would walk its cells a second time.
                if (!dynamic_cast<TRVTableItemInfo*>(aCell.GetItem(i))) visit(aCell.GetItem(i));
              });
      }
    };
    for (int i = si; i <= ei && i < d.ItemCount(); ++i) visit(d.GetItem(i));
    if (ids.isEmpty()) return;
    if (auto clipboard = Svc(FSvcClipboardHandler)) clipboard->CopyLibraryItems(ids);
  } catch (const std::exception& e) {
    LogException(e, QStringLiteral("TXqvEditorHelper.DoOnCopy"));
  }
}

// ---- keys

QObject* TXqvEditorHelper::EventObject(TCustomRichView& Sender) const {
  // Listeners of the events get the host when the control has one, and otherwise the control
  // itself.
  return Sender.Host ? Sender.Host : static_cast<QObject*>(&Sender);
}

// The order of the tests matters. The popup key comes first and works for read-only controls too;
// then follow Ctrl+Space, the style shortcuts and finally Ctrl+K. Key is set to 0 for Ctrl+Space
// and for a style shortcut, to show that the key has been used up; the popup key and Ctrl+K leave
// it as it is.
void TXqvEditorHelper::DoOnKeyDown(TCustomRichView& Sender, int& Key, Qt::KeyboardModifiers Shift) {
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(&Sender);
  const quint16 vk = XqvQtKeyToVirtualKey(Key);
  const quint8 shift = XqvQtModifiersToShiftState(Shift);
  auto events = Svc(FSvcEvents);
  if (vk == 93 && events) events->OnPopupNeededForRVEditor().Invoke(EventObject(Sender));
  if (!edit) return;
  // Ctrl+Space by the key's own modifiers: by the time the character comes,
  // a quick hand may have let go of Ctrl (and X11 gives the character NUL).
  if (vk == 32 && (shift & xssCtrl) && !(shift & xssShift)) {
    Key = 0;
    if (events) events->OnAutoCompletionNeeded().Invoke(EventObject(Sender), WordAtCaret(*edit));
    return;
  }
  TRVEditor& e = edit->Editor();
  TRVStyle& st = edit->Style();
  // A name that is not among the control's style templates changes nothing. After a template is
  // applied the document is formatted again, since its styles have changed.
  auto applyTemplate = [&](const QString& aName) {
    const int index = st.StyleTemplates.FindByName(aName);
    if (index >= 0) {
      e.ApplyStyleTemplate(index, true);
      edit->Format();
    }
  };
  auto heading = [](int n) { return QStringLiteral("heading %1").arg(n); };
  // The heading level of the caret's style template: 1 to 10, 11 when it is
  // no heading, -1 when the template is not in the style sheet.
  auto level = [&]() {
    // The template of the text style at the caret comes first; the paragraph's is asked only when
    // the text style has none. Names are compared without regard to case, so "Heading 2" counts as
    // level 2.
    int id = -1;
    const int ts = e.CurTextStyleNo();
    if (ts >= 0 && ts < st.TextStyles.Count()) id = st.TextStyles[ts].StyleTemplateId;
    if (id < 0) {
      const int ps = e.CurParaStyleNo();
      if (ps >= 0 && ps < st.ParaStyles.Count()) id = st.ParaStyles[ps].StyleTemplateId;
    }
    const TRVStyleTemplate* t = st.StyleTemplates.FindItemById(id);
    if (!t) return -1;
    for (int n = 1; n <= 10; ++n)
      if (t->Name.compare(heading(n), Qt::CaseInsensitive) == 0) return n;
    return 11;
  };
  if (auto options = Svc(FOptionsSettings)) {
    // The template name is a function and not a string, so the level at the caret is worked out
    // only for the shortcut that was pressed, and not for every key typed.
    struct TShortCut {
      const char* Name;
      std::function<QString()> Template;
    };
    const TShortCut shortcuts[] = {
        {"StyleNormal", [] { return QStringLiteral("Normal"); }},
        {"StyleHeading1", [&] { return heading(1); }},
        {"StyleHeading2", [&] { return heading(2); }},
        {"StyleHeading3", [&] { return heading(3); }},
        {"StylePromotePara",
         [&] {
           // Level 3 gives n = 2 and so heading 2; level 1 gives n = 0 and stays heading 1. Text
           // that is no heading has level 11, so n is 10 and it becomes heading 1. With level -1
           // the name asked for is "heading -1", which is meant to match no template, and
           // applyTemplate then does nothing.
           const int l = level();
           const int n = l - 1;
           return heading(l < 0 ? -1 : (n < 1 || n > 9 ? 1 : n));
         }},
        {"StyleDemotePara",
         [&] {
           // Levels 1 to 8 go one step deeper, so heading 3 becomes heading 4. Text that is no
           // heading has level 11, so n is 12 and it becomes heading 2.
           const int l = level();
           const int n = l + 1;
           return heading(l < 0 ? -1 : (n < 1 || n > 9 ? 2 : n));
         }},
    };
    for (const TShortCut& s : shortcuts) {
      // The first entry that matches wins, and the method ends there, so a style shortcut set to
      // Ctrl+K takes that key from the keyword command below. Key is cleared even if the template
      // does not exist.
      if (vk != 0 && options->IsShortCutFor(QLatin1String(s.Name), vk, shift)) {
        applyTemplate(s.Template());
        Key = 0;
        return;
      }
    }
  }
  if (vk == 75 && (shift & xssCtrl) && events) events->OnAddWordToKeywords().Invoke(EventObject(Sender), WordAtCaret(*edit));
}

void TXqvEditorHelper::DoOnKeyPress(TCustomRichView& Sender, QChar& Key) {
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(&Sender);
  if (!edit) return;
  // This event brings a character without its modifiers, so the keyboard is asked for them. The
  // query is a replaceable function, and an empty one counts as no modifier held.
  const Qt::KeyboardModifiers mods = QueryKeyboardModifiers ? QueryKeyboardModifiers() : Qt::KeyboardModifiers();
  if (Key == QLatin1Char('\t')) {
    // The tab is swallowed only when Indent changed something. Otherwise Key stays as it is and
    // the control deals with the tab as with any other character.
    if (Indent(*edit, (mods & Qt::ShiftModifier) ? -kIndentStep : kIndentStep)) Key = QChar();
    return;
  }
  if (Key == QLatin1Char(' ') && (mods & Qt::ControlModifier)) {
    Key = QChar();
    if (auto events = Svc(FSvcEvents)) events->OnAutoCompletionNeeded().Invoke(EventObject(Sender), WordAtCaret(*edit));
  }
}

// Looks within the caret's own item, so of a word that changes its style half-way just the part at
// the caret is found. Anything other than text, which has a negative style number, gives an empty
// answer.
QString TXqvEditorHelper::WordAtCaret(TCustomRichViewEdit& Sender) const {
  const TRVEditor& e = Sender.Editor();
  TCustomRVData& d = e.GetChosenData();
  const int i = e.CaretItemNo();
  if (!d.IsValidItemNo(i) || d.GetItemStyle(i) < 0) return {};
  // Words end at blanks only here.
  const QString text = d.GetItemText(i);
  // Caret offsets in text count from 1, string positions from 0. In "see foo bar" the caret offset
  // 6 is position 5, inside foo; the search goes back to 4 and forward to 7 and returns "foo".
  // Between two blanks the two ends meet and the answer is empty.
  const int caret = qBound(0, e.CaretOffs() - 1, int(text.size()));
  int from = caret, to = caret;
  while (from > 0 && text[from - 1] != QLatin1Char(' ')) --from;
  while (to < text.size() && text[to] != QLatin1Char(' ')) ++to;
  return text.mid(from, to - from);
}

// Moves the current paragraph or list item by one step, deeper for a positive step and back for a
// negative one. The answer tells DoOnKeyPress whether anything changed: false for a selection, a
// document that cannot be changed, a caret that is not at the start of a paragraph, or an indent
// already at its end.
bool TXqvEditorHelper::Indent(TCustomRichViewEdit& Sender, int aStep) const {
  TRVEditor& e = Sender.Editor();
  if (e.SelectionExists() || !Sender.CanChange()) return false;
  TCustomRVData& d = e.GetChosenData();
  const int i = e.CaretItemNo();
  const int offs = e.CaretOffs();
  if (!d.IsValidItemNo(i)) return false;
  TRVStyle& st = Sender.Style();
  // Right after a list marker: the list level.
  if (offs <= d.GetOffsBeforeItem(i) && i > 0 && d.GetItemStyle(i - 1) == rvsListMarker) {
    const auto* marker = static_cast<const TRVMarkerItemInfo*>(d.GetItem(i - 1));
    if (aStep > 0) {
      // Going deeper needs a level that the list style defines. With three levels, 0 to 2, a
      // marker on level 2 gives 2 + 1 = 3, which is not below 3, so the step is refused.
      if (marker->ListNo < 0 || marker->ListNo >= st.ListStyles.Count() ||
          marker->Level + 1 >= st.ListStyles[marker->ListNo].Levels.size())
        return false;
      e.ChangeListLevels(1);
    } else {
      if (marker->Level <= 0) return false;
      e.ChangeListLevels(-1);
    }
    Sender.Format();
    return true;
  }
  // From here on the caret has to stand before the first item of its paragraph; anywhere else the
  // tab remains an ordinary character.
  if (offs > d.GetOffsBeforeItem(i) || !d.IsParaStart(i)) return false;
  if (offs >= d.GetOffsAfterItem(i) && d.GetItemStyle(i) >= 0) return false;  // an empty paragraph
  const int paraNo = d.GetItemPara(i);
  if (paraNo < 0 || paraNo >= st.ParaStyles.Count()) return false;
  const int f = st.ParaStyles[paraNo].FirstIndent;
  const int l = st.ParaStyles[paraNo].LeftIndent;
  int newFirst = f, newLeft = l;
  // Starting from no indent, the first Tab indents the first line, and each further one moves the
  // left indent until kIndentLimit. Shift+Tab takes the steps back in a different order: first the
  // indent of the first line goes, then the left indent shrinks towards 0.
  if (aStep > 0) {
    if (f == 0) {
      newFirst = kIndentStep;
    } else {
      newLeft = std::min(l + kIndentStep, kIndentLimit);
      if (newLeft <= l) return false;
    }
  } else {
    if (f > 0) {
      newFirst = 0;
    } else {
      newLeft = std::max(l - kIndentStep, 0);
      // The first indent is 0 or negative here. A negative one, which hangs to the left of the
      // paragraph, still counts as something to undo when the left indent is already 0, and it is
      // cleared whenever the left indent reaches 0, where there is no room left for it to hang.
      if (!(newLeft < l || f != 0)) return false;
      if (newLeft == 0) newFirst = 0;
    }
  }
  // Through the paragraph conversion (undoable), with a handler of its own
  // for this one call; the control's handler comes back on every way out.
  TRVEditor::TRVStyleConversionEvent saved = e.OnParaStyleConversion;
  struct TRestore {
    TRVEditor& E;
    TRVEditor::TRVStyleConversionEvent& Saved;
    ~TRestore() { E.OnParaStyleConversion = std::move(Saved); }
  } restore{e, saved};
  // The style itself must not be changed, because other paragraphs may use it. A changed copy is
  // looked up among the existing styles and added only if none is equal, so repeated tabs do not
  // fill the style sheet with duplicates. A style number out of range leaves the new number as it
  // was.
  e.OnParaStyleConversion = [&st, newFirst, newLeft](TRVEditor&, int aStyleNo, int, bool, int& aNewStyleNo) {
    if (aStyleNo < 0 || aStyleNo >= st.ParaStyles.Count()) return;
    TParaInfo copy = st.ParaStyles[aStyleNo];
    copy.FirstIndent = newFirst;
    copy.LeftIndent = newLeft;
    copy.Standard = false;
    const int found = st.ParaStyles.FindSuchStyle(copy, aStyleNo);
    aNewStyleNo = found >= 0 ? found : st.ParaStyles.Add(copy);
  };
  e.ApplyParaStyleConversion(0);
  Sender.Format();
  return true;
}

// ---- colours

int TXqvEditorHelper::ConvertColor(TCustomRichViewEdit& Sender, int aStyleNo, int aCode, bool aPara) const {
  // The active form is asked for the current colours first, and the general module when there is
  // no form or it answers null. With neither of them each colour is clNone.
  const TXqvCurrentColorSources& sources = XqvCurrentColorSources();
  IXqvFormHandlesTextAndParagraphColors* colors = sources.ActiveForm ? sources.ActiveForm() : nullptr;
  if (!colors && sources.GeneralModule) colors = sources.GeneralModule();
  auto current = [colors](int aCode) -> TColor {
    if (!colors) return clNone;
    switch (aCode) {
      case kConvertTextColor: return colors->GetCurrentTextColor();
      case kConvertTextBackColor: return colors->GetCurrentHighlightColor();
      default: return colors->GetCurrentParaColor();
    }
  };
  TRVStyle& st = Sender.Style();
  if (aPara) {
    // A code that is not meant for paragraphs, or a style number out of range, comes back as the
    // same number, which leaves the paragraph as it is.
    if (aCode != kConvertParaBackColor || aStyleNo < 0 || aStyleNo >= st.ParaStyles.Count()) return aStyleNo;
    TParaInfo copy = st.ParaStyles[aStyleNo];
    copy.Background.Color = current(aCode);
    const int found = st.ParaStyles.FindSuchStyle(copy, 0);
    if (found >= 0) return found;
    copy.Standard = false;
    return st.ParaStyles.Add(copy);
  }
  if ((aCode != kConvertTextColor && aCode != kConvertTextBackColor) || aStyleNo < 0 ||
      aStyleNo >= st.TextStyles.Count())
    return aStyleNo;
  TFontInfo copy = st.TextStyles[aStyleNo];
  if (aCode == kConvertTextColor) {
    // Text has to have some colour, so clNone is turned into the window text colour. A background
    // may stay clNone, as the branch below leaves it.
    const TColor c = current(aCode);
    copy.Color = c == clNone ? TColor(clWindowText) : c;
  } else {
    copy.BackColor = current(aCode);
  }
  const int found = st.TextStyles.FindSuchStyle(copy, 0);
  if (found >= 0) return found;
  copy.Standard = false;
  return st.TextStyles.Add(copy);
}

void TXqvEditorHelper::DoOnStyleConversion(TCustomRichViewEdit& Sender, int StyleNo, int UserData, bool,
                                           int& NewStyleNo) {
  // NewStyleNo is set just for the two text colour codes. Any other code belongs to a different
  // conversion, and the number is left as the caller set it.
  if (UserData == kConvertTextColor || UserData == kConvertTextBackColor)
    NewStyleNo = ConvertColor(Sender, StyleNo, UserData, false);
}

void TXqvEditorHelper::DoOnParaStyleConversion(TCustomRichViewEdit& Sender, int StyleNo, int UserData, bool,
                                               int& NewStyleNo) {
  if (UserData == kConvertParaBackColor) NewStyleNo = ConvertColor(Sender, StyleNo, UserData, true);
}

// ---- pictures of stored documents

std::unique_ptr<TXqvPicture> TXqvEditorHelper::PictureFromBytes(const QByteArray& aBytes) const {
  // The picture class is chosen by the bytes alone, so a wrong file extension does no harm. Empty
  // bytes, a missing graphics service or an unknown format give null.
  const TXqvPictureClass* cls = nullptr;
  QString ext;
  auto graphics = Svc(FSvcGraphics);
  if (aBytes.isEmpty() || !graphics || !graphics->FindGraphicClass(aBytes, cls, ext) || !cls) return nullptr;
  std::unique_ptr<TXqvPicture> p = cls->Create();
  p->LoadFromBytes(aBytes);
  return p;
}

std::unique_ptr<TXqvPicture> TXqvEditorHelper::BrokenImage() const {
  // The picture comes from the program's own Qt resources. If it cannot be opened the answer is
  // null, so a caller cannot count on getting a picture.
  QFile f(QStringLiteral(":/xqv/editor/BrokenImage.png"));
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  std::unique_ptr<TXqvPicture> p = XqvPngClass.Create();
  p->LoadFromBytes(f.readAll());
  return p;
}

std::unique_ptr<TXqvPicture> TXqvEditorHelper::DownloadPicture(const QString& anUrl) const {
  // No credentials travel with a picture address.
  const QUrl url(anUrl);
  if (!url.isValid() || !url.userInfo().isEmpty()) {
    LogWarning(QStringLiteral("Error while downloading image \"%1\". StatusCode = 0 ; ResponseSize = 0").arg(anUrl));
    return nullptr;
  }
  auto http = TryResolve<IXqvServiceHTTPClient>();
  if (!http) return nullptr;
  // The code stays 0 until the request sets it, so a warning with StatusCode = 0 means that no
  // answer came. The request is bounded both in size and in time, since it runs while a document
  // is being read.
  int code = 0;
  QString reason;
  QByteArray body;
  try {
    http->SetHandleRedirects(true);
    http->SetTimeOuts(WebPictureTimeOut, WebPictureTimeOut, WebPictureTimeOut);
    body = http->GetBytes(anUrl, MaxWebPictureBytes, WebPictureTimeOut, code, reason);
  } catch (const std::exception& e) {
    LogException(e, QStringLiteral("Error while downloading image \"%1\"").arg(anUrl));
    return nullptr;
  }
  std::unique_ptr<TXqvPicture> p;
  // A picture comes only from status 200 with a body that PictureFromBytes recognises. An error
  // page sent with status 200 therefore ends in the warning too, with its size in the text.
  if (code == 200 && !body.isEmpty()) p = PictureFromBytes(body);
  if (!p)
    LogWarning(QStringLiteral("Error while downloading image \"%1\". StatusCode = %2 ; ResponseSize = %3")
                   .arg(anUrl)
                   .arg(code)
                   .arg(body.size()));
  return p;
}

void TXqvEditorHelper::DoOnRVFPictureNeeded(TCustomRichView& Sender, const QString& ItemName, TCustomRVItemInfo* Item,
                                            int Index1, int Index2, std::unique_ptr<TXqvPicture>& gr) {
  // Three cases are tried in order: the background of a table or cell, which has an empty name and
  // a table as its item; a running generation, which gets a placeholder; and the normal case, in
  // which the real picture is fetched. The broken picture is put in only in the last one, so a
  // background that cannot be found simply stays away.
  gr.reset();
  // Backgrounds of a table (-1, -1) or of its cell (row, column).
  if (ItemName.isEmpty()) {
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(Item)) {
      QString name;
      QByteArray data;
      if (Index1 == -1 && Index2 == -1) {
        name = t->BackgroundImageFileName;
        data = t->BackgroundImageData;
      } else if (TRVTableCellData* cell = t->Cell(Index1, Index2)) {
        name = cell->BackgroundImageFileName;
        data = cell->BackgroundImageData;
      } else {
        return;
      }
      try {
        // A library name goes before bytes stored in the table, which are used only when there is
        // no name.
        if (!name.isEmpty()) {
          if (XqvLibraryItemsEx) gr = XqvLibraryItemsEx->GetItemContentGraphic(name, 0, 0);
        } else if (!data.isEmpty()) {
          gr = PictureFromBytes(data);
        }
      } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TXqvEditorHelper.DoOnRVFPictureNeeded(\"%1\")").arg(name));
        gr.reset();
      }
      return;
    }
  }
  // A generation only needs to know the library picture; its data is
  // written on demand.
  if (CurrentGenerator) {
    if (ItemName.isEmpty()) return;
    // The placeholder carries nothing but the item's id. It saves loading each library picture
    // while a build puts its documents together.
    auto g = std::make_unique<TXqvGeneratorGraphic>();
    g->SetAssociatedLibItemId(ItemName);
    gr = std::move(g);
    return;
  }
  try {
    if (ItemName.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
        ItemName.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
      gr = DownloadPicture(ItemName);
    } else if (XqvLibraryItemsEx && XqvLibraryItems && !XqvLibraryItems->GetItemCaption(ItemName).isEmpty()) {
      // Only an item the library has (an unknown id shows the broken picture).
      int w = 0, h = 0;
      // The size set for the picture in the document goes along with the request. It stays 0 by 0
      // when the item is no graphic or the control has no style sheet.
      if (const auto* g = dynamic_cast<const TRVGraphicItemInfo*>(Item); g && Sender.StylePtr()) {
        w = g->ImageWidth;
        h = g->ImageHeight;
      }
      gr = XqvLibraryItemsEx->GetItemContentGraphic(ItemName, w, h);
    }
  } catch (const std::exception& e) {
    LogException(e, QStringLiteral("TXqvEditorHelper.DoOnRVFPictureNeeded(\"%1\")").arg(ItemName));
    gr.reset();
  }
  if (!gr || gr->GetEmpty()) gr = BrokenImage();
}

// ---- library pictures of HTML-family and Markdown builds

void TXqvEditorHelper::ExportLibraryPicture(const QString& anItemId, TCustomRVData* RVData, int ItemNo,
                                            bool aApplySizeRule, QString& Location) {
  // Puts a library item's picture where the build's pages can refer to it and answers the
  // reference in Location. A web item is referred to by its address, a file item is copied, and a
  // stored item is written from its content. The variable destination gets a path only when a file
  // is to be made and is emptied again on failure, so the last line lists just the files that were
  // really written.
  auto* script = XqvGeneratorAs<IXqvGenerator_Script>();
  TXqvGeneratorInfo* info = CurrentGenerator ? CurrentGenerator->GetGeneratorInfo() : nullptr;
  if (!script || !info || !XqvLibraryItems) return;
  const QString folder = script->GetLibraryItemsExportPath();
  const QString libDir = info->GetOutputDirLib();
  TXqvLibraryItems& items = *XqvLibraryItems;
  const QString caption = items.GetItemCaption(anItemId);
  auto saveError = [](const QString& aPath, const char* aHint) {
    return XqvTr("An error occurred while saving the file: \"%s\"").replace(QLatin1String("%s"), aPath) +
           QStringLiteral(". ") + XqvTr(aHint);
  };
  QString destination;
  switch (items.GetItemSource(anItemId)) {
    case xlsUrl:
      Location = items.GetItemUrlLink(anItemId);
      break;
    case xlsFile: {
      const QString source = items.GetItemUrlFileAbsolute(anItemId);
      if (source.isEmpty() || !QFileInfo(source).isFile()) {
        // Location keeps the value it came with, and the build goes on after the warning.
        GenerationWarning(QStringLiteral("An error occurred while including external library item \"%1\". The linked "
                                         "file doesn't exist on this system.")
                              .arg(caption));
        break;
      }
      const QString name = ExportFileName(folder, anItemId, SafeFileNamePart(QFileInfo(source).completeBaseName()),
                                          SafeExtension(QFileInfo(source).suffix()));
      // The name is simply appended, so the export path has to end with its slash; the test for
      // lying inside the folder on the next line fails otherwise.
      destination = folder + name;
      bool ok = !folder.isEmpty() && IsInside(folder, destination) && QDir().mkpath(folder);
      // When the linked file already is the one in the export folder, it must not be touched:
      // removing the old target would delete the source itself. In the other cases the removal is
      // needed, because QFile::copy does not overwrite.
      if (ok && QFileInfo(destination).absoluteFilePath() != QFileInfo(source).absoluteFilePath()) {
        QFile::remove(destination);
        ok = QFile::copy(source, destination);
      }
      if (ok) {
        Location = libDir + name;
      } else {
        GenerationWarning(saveError(destination, "Make sure you are the owner of both the source and destination "
                                                 "files and you have Read/Write permissions"));
        Location.clear();
        destination.clear();
      }
      break;
    }
    case xlsStored: {
      QString ext = items.GetItemExtension(anItemId);
      const std::unique_ptr<QBuffer> content = items.GetItemContent(anItemId);
      // This stands as the answer when the item has no content, in which case no file is written.
      // With content it is replaced below.
      Location = SafeFileNamePart(caption) + QLatin1Char('.') + SafeExtension(ext);
      if (!content || content->size() == 0) break;
      auto graphics = Svc(FSvcGraphics);
      if (aApplySizeRule && RVData && RVData->IsValidItemNo(ItemNo)) {
        // Asked for by a build setting, one for HTML and another for CHM. It makes the writer put
        // out width and height by filling them into the picture item of the document itself, and
        // only where a dimension is 0, so a size chosen by the user is kept.
        const bool force = (XqvGeneratorAs<IXqvGenerator_Html>() &&
                            info->GetCustomSettingValue(QStringLiteral("ForceImgWidthHeight")).toBool()) ||
                           (XqvGeneratorAs<IXqvGenerator_Chm>() &&
                            info->GetCustomSettingValue(QStringLiteral("SaveImgSizeAsInches")).toBool());
        auto* picture = dynamic_cast<TRVGraphicItemInfo*>(RVData->GetItem(ItemNo));
        int w = 0, h = 0;
        if (force && picture && (picture->ImageWidth == 0 || picture->ImageHeight == 0) && graphics) {
          content->seek(0);
          if (graphics->GetGraphiSize(content.get(), w, h)) {
            if (picture->ImageWidth == 0) picture->ImageWidth = w;
            if (picture->ImageHeight == 0) picture->ImageHeight = h;
          }
        }
      }
      // Compression is the normal case: it applies when the project has no such setting and when
      // there is no project object to ask.
      const bool compress = !XqvProjectsMeta || !XqvProjects ||
                            XqvProjectsMeta->GetItemMetaBoolValue(XqvProjects->GetProjectId(),
                                                                  QStringLiteral("CompressIncludedPics"), true);
      if (compress && graphics) {
        try {
          // The optimizer may rewrite the buffer in another format and answers the new extension,
          // so the file name is not made until afterwards. If it raises, the assignment does not
          // happen, ext keeps its former value, and the export goes on with what the buffer holds.
          ext = graphics->OptimizePicture(ext, content.get());
        } catch (const std::exception& e) {
          const auto* ex = dynamic_cast<const Exception*>(&e);
          GenerationWarning(XqvTr("An error occurred while optimizing picture \"%s\". This picture won't be optimized.")
                                .replace(QLatin1String("%s"), caption) +
                            QStringLiteral(" %1: %2").arg(XqvClassNameOf(typeid(e)),
                                                           ex ? ex->Message() : QString::fromUtf8(e.what())));
        }
      } else if (ext.isEmpty() && graphics) {
        const TXqvPictureClass* cls = nullptr;
        // The stream is set back to its start, as earlier reads may have moved it and the format
        // is recognised by the first bytes.
        content->seek(0);
        graphics->FindGraphicClass(static_cast<QIODevice*>(content.get()), cls, ext);
      }
      const QString name = ExportFileName(folder, anItemId, SafeFileNamePart(caption), SafeExtension(ext));
      destination = folder + name;
      if (!folder.isEmpty() && IsInside(folder, destination) && QDir().mkpath(folder) &&
          WriteFile(destination, content->data())) {
        Location = libDir + name;
      } else {
        GenerationWarning(saveError(destination, "Make sure the file name only have valid characters and you have "
                                                 "the proper permissions to access the file"));
        Location.clear();
        destination.clear();
      }
      break;
    }
    default:
      break;
  }
  if (!destination.isEmpty()) info->_GeneratedFiles() << destination;
}

void TXqvEditorHelper::DoOnHTMLSaveImage(TCustomRichView&, TCustomRVData* RVData, int ItemNo, const QString&,
                                         TRVColor, QString& Location, bool& DoDefault) {
  // DoDefault stays true unless the build is an HTML-family one and the picture has a library id;
  // the control then saves the picture in its own way, through DoOnSaveImage2 for plain picture
  // data. Once an id is found the export is this handler's business, even if it fails.
  DoDefault = true;
  if (!XqvGeneratorAs<IXqvGenerator_ScriptHtml>()) return;
  QString id;
  try {
    if (auto* cell = dynamic_cast<TRVTableCellData*>(RVData)) id = cell->BackgroundImageFileName;
    if (id.isEmpty() && RVData && RVData->IsValidItemNo(ItemNo)) {
      TCustomRVItemInfo* item = RVData->GetItem(ItemNo);
      if (auto* t = dynamic_cast<TRVTableItemInfo*>(item)) id = t->BackgroundImageFileName;
      else if (item->StyleNo < 0) id = item->ItemText;
    }
  } catch (const std::exception& e) {
    LogException(e, QStringLiteral("Couldn't export image to HTML for item %1").arg(ItemNo));
    id.clear();
  }
  if (id.isEmpty()) return;
  DoDefault = false;
  ExportLibraryPicture(id, RVData, ItemNo, true, Location);
  // An exported file is named after the item's caption, which may hold
  // blanks, "#" or "%": the page refers to it by address, so the name is
  // percent-encoded (a web item's address is one already).
  if (!Location.isEmpty() && XqvLibraryItems && XqvLibraryItems->GetItemSource(id) != xlsUrl)
    Location = QString::fromLatin1(QUrl::toPercentEncoding(Location, "/"));
}

void TXqvEditorHelper::DoOnSaveImage2(TCustomRichView& Sender, const QByteArray& GraphicData,
                                      const QString& GraphicFormat, TRVSaveFormat SaveFormat, const QString&,
                                      const QString&, int& ImageSaveNo, QString& Location, bool& DoDefault) {
  // Serves two kinds of build. In an HTML-family build it writes the given bytes as a numbered
  // file; in a Markdown build it finds the library id of the item being saved and exports that
  // item. Every early return leaves DoDefault true, and the control's own saving takes over.
  DoDefault = true;
  auto* script = XqvGeneratorAs<IXqvGenerator_Script>();
  TXqvGeneratorInfo* info = CurrentGenerator ? CurrentGenerator->GetGeneratorInfo() : nullptr;
  if (SaveFormat == TRVSaveFormat::rvsfHTML && XqvGeneratorAs<IXqvGenerator_ScriptHtml>() && script && info) {
    const QString folder = script->GetLibraryItemsExportPath();
    if (folder.isEmpty() || !QDir().mkpath(folder)) return;
    QString ext = SafeExtension(GraphicFormat);
    if (auto graphics = Svc(FSvcGraphics)) {
      const TXqvPictureClass* cls = nullptr;
      QString sniffed;
      // The format recognised in the bytes goes before the one the caller names.
      if (graphics->FindGraphicClass(GraphicData, cls, sniffed)) ext = sniffed;
    }
    const QString dotExt = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    QString name;
    // The counter belongs to the caller and goes on from picture to picture. If it stands at 4 and
    // 5.png exists already, the file becomes 6.png and the counter ends at 6. The extension is
    // part of the test, so 5.jpg does not block 5.png.
    do {
      ++ImageSaveNo;
      name = QString::number(ImageSaveNo) + dotExt;
    } while (QFileInfo::exists(folder + name));
    if (!WriteFile(folder + name, GraphicData)) {
      GenerationWarning(XqvTr("An error occurred while saving the file: \"%s\"").replace(QLatin1String("%s"), folder + name));
      return;
    }
    Location = info->GetOutputDirLib() + name;
    DoDefault = false;
    info->_GeneratedFiles() << folder + name;  // the ePub writes its pictures below "OEBPS/"
    // This list holds the same location with backslashes, while the page itself refers to it with
    // slashes.
    info->_AssetsList() << QString(Location).replace(QLatin1Char('/'), QLatin1Char('\\'));
    return;
  }
  if (SaveFormat == TRVSaveFormat::rvsfMarkdown && XqvGeneratorAs<IXqvGenerator_Markdown>()) {
    const TRVStyle& st = Sender.Style();
    // The event does not say which item is being saved, so it is read from the style sheet, where
    // the control notes the data and item number during a save. Without a valid note nothing is
    // done.
    if (!st.SavingRVData || st.SavingItemNo < 0 || !st.SavingRVData->IsValidItemNo(st.SavingItemNo)) return;
    const QString id = st.SavingRVData->GetItemText(st.SavingItemNo);
    if (id.isEmpty()) return;
    DoDefault = false;
    // With false the size rule is left out, so a Markdown export does not change the picture's
    // width and height in the document.
    ExportLibraryPicture(id, st.SavingRVData, st.SavingItemNo, false, Location);
  }
}

void TXqvEditorHelper::DoOnSaveItemToFile(TCustomRichView&, const QString&, TCustomRVData&, int, TRVSaveFormat,
                                          QString&, bool& DoDefault) {
  DoDefault = true;
}

void TXqvEditorHelper::DoOnSaveItemToFile_DontSavePictures(TCustomRichView&, const QString&, TCustomRVData& RVData,
                                                           int ItemNo, TRVSaveFormat, QString&, bool& DoDefault) {
  // Takes the same parameters as DoOnSaveItemToFile and can be installed in its place. Switching
  // the default off for pictures leaves them out of the saved file, while all other items are
  // written as usual.
  DoDefault = !(RVData.IsValidItemNo(ItemNo) && IsPictureItem(RVData.GetItem(ItemNo)));
}

// ---- hyperlink target strings

const TXqvRttiType& TXqvHyperlinkInfo::StaticRtti() {
  using T = TXqvHyperlinkInfo;
  // Built at the first call and kept. The names in quotes are what users of the type information
  // see, so renaming a member in C++ does not change them, and changing a quoted name does.
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_EditorHelper.TXqvHyperlinkInfo"))
                                     .Field(QStringLiteral("Kind"), &T::Kind)
                                     .Field(QStringLiteral("Param1"), &T::Param1)
                                     .Field(QStringLiteral("Param2"), &T::Param2)
                                     .Field(QStringLiteral("Param3"), &T::Param3)
                                     .Build();
  return t;
}

// Reads the tag of a link: a kind word and up to three values. "topiclink,T1,part2" gives a topic
// link with Param1 T1 and Param2 part2. A text of fewer than two fields is no such string and is
// taken whole as an internet address, so a plain address typed as a tag works too.
TXqvHyperlinkInfo TXqvEditorHelper::GetHyperlinkInfoFromString(const QString& aString) const {
  TXqvHyperlinkInfo info;
  const QStringList f = SplitFields(aString);
  if (f.size() < 2) {
    info.Kind = TXqvHyperlinkKind::xlkInternetMail;
    info.Param1 = aString;
    return info;
  }
  info.Kind = TXqvHyperlinkKind::xlkInternetMail;
  // The index of the word is the value of the kind, so kKindWords has to keep the order of
  // TXqvHyperlinkKind, and a new kind needs its word and a higher limit here. Words match in any
  // letter case; an unknown word leaves the link an internet one.
  for (int k = 0; k < 5; ++k)
    if (XqvSameTextAscii(f[0], QLatin1String(kKindWords[k]))) info.Kind = TXqvHyperlinkKind(k);
  info.Param1 = f[1];
  if (f.size() > 2) info.Param2 = f[2];
  if (f.size() > 3) info.Param3 = f[3];
  return info;
}

// All four fields are written, the empty ones too: a topic T1 without an anchor gives
// "topiclink,T1,,", which reads back as the same record.
QString TXqvEditorHelper::SetHyperlinkInfoToString(const TXqvHyperlinkInfo& anHyperLinkInfo) const {
  return JoinFields({QLatin1String(kKindWords[int(anHyperLinkInfo.Kind)]), anHyperLinkInfo.Param1,
                     anHyperLinkInfo.Param2, anHyperLinkInfo.Param3});
}

QString TXqvEditorHelper::GetHyperlinkDetailedTextFromString(const QString& aString) const {
  const TXqvHyperlinkInfo h = GetHyperlinkInfoFromString(aString);
  auto pair = [](const char* aLabel, const QString& aValue) {
    return QStringLiteral("%1: %2").arg(XqvTr(aLabel), aValue);
  };
  QString r;
  // This text is for people to read, so labels are translated and a topic appears by its caption,
  // not by its id. An unknown navigation word leaves just the label.
  switch (h.Kind) {
    case TXqvHyperlinkKind::xlkTopic:
      r = pair("Topic", XqvTopics ? XqvTopics->GetTopicCaption(h.Param1) : QString());
      if (!h.Param2.isEmpty()) r += QStringLiteral(" - ") + pair("Anchor", h.Param2);
      break;
    case TXqvHyperlinkKind::xlkNavigation: {
      r = XqvTr("Navigation") + QStringLiteral(": ");
      static const char* const words[][2] = {{"default", "Default topic"}, {"first", "First topic"},
                                             {"last", "Last topic"},       {"parent", "Parent topic"},
                                             {"previous", "Previous topic"}, {"next", "Next topic"}};
      for (const auto& w : words)
        if (h.Param1 == QLatin1String(w[0])) r += XqvTr(w[1]);
      if (h.Param2 == QLatin1String("sibling")) r += QStringLiteral(" (%1)").arg(XqvTr("Sibling"));
      break;
    }
    case TXqvHyperlinkKind::xlkInternetMail:
      if (IsMailToLink(h.Param1)) {
        // The first seven characters are "mailto:", which the label E-Mail already expresses.
        r = pair("E-Mail", h.Param1.mid(7));
        if (!h.Param2.trimmed().isEmpty()) r += QStringLiteral(" - ") + pair("Subject", h.Param2);
      } else {
        r = pair("Internet", h.Param1);
        if (XqvLowerAscii(h.Param2) == QLatin1String("blank")) r += QStringLiteral(" (%1)").arg(XqvTr("New Window"));
      }
      break;
    case TXqvHyperlinkKind::xlkFile:
      r = pair("File", h.Param1);
      if (XqvLowerAscii(h.Param2) == QLatin1String("relative")) r += QStringLiteral(" (%1)").arg(XqvTr("Relative"));
      break;
    case TXqvHyperlinkKind::xlkCounter:
      r = pair("Counter", h.Param1);
      break;
  }
  return r;
}

namespace {
// Set by the saving thread before the stretches begin, read by them.
std::shared_ptr<const TXqvTopicHelpIds> gAwayLinkHelpIds;
}  // namespace

// The former copy is kept and put back by the destructor, so scopes can be nested. The links read
// the copy through a plain pointer, so the scope has to last until the last stretch has finished.
TXqvAwayLinkHelpIdsScope::TXqvAwayLinkHelpIdsScope(std::shared_ptr<const TXqvTopicHelpIds> aHelpIds)
    : FOuter(std::exchange(gAwayLinkHelpIds, std::move(aHelpIds))) {}

TXqvAwayLinkHelpIdsScope::~TXqvAwayLinkHelpIdsScope() { gAwayLinkHelpIds = std::move(FOuter); }

// Turns a link's tag into the address for the output, and into extra attributes where the kind
// needs some. With no generation running, topics and navigation are written as the program's own
// URIs, which DoOnReadHyperlink can read back; in a build they follow the generator's format.
// Where a target cannot be resolved, Target is left as it came.
void TXqvEditorHelper::GetHyperlinkTargetExtraFromString(const QString& aString, QString& Target,
                                                         QString& Extras) const {
  const TXqvHyperlinkInfo h = GetHyperlinkInfoFromString(aString);
  // In a stretch of a build's document saved on another thread, a target
  // that reads the topic being saved (which the saving thread moves on as it
  // joins the stretches) or warns is left to that thread: the stretch is
  // saved again there, in order. Help ids come from the save's own copy
  // there, as the topics' reads are the saving thread's; without one, links
  // to topics are left to that thread too.
  const bool away = RVSavingAway();
  // (held by the save for as long as its stretches run: no count of holders
  // that every link of every thread would write)
  const TXqvTopicHelpIds* const awayHelpIds = away ? gAwayLinkHelpIds.get() : nullptr;
  if (away && (h.Kind == TXqvHyperlinkKind::xlkNavigation ||
               (h.Kind == TXqvHyperlinkKind::xlkInternetMail && XqvGeneratorAs<IXqvGenerator_Chm>()) ||
               ((h.Kind == TXqvHyperlinkKind::xlkTopic || h.Kind == TXqvHyperlinkKind::xlkCounter) && !awayHelpIds))) {
    RVRefuseSavingAway();
    return;
  }
  auto* script = XqvGeneratorAs<IXqvGenerator_Script>();
  // Asked only where a target is written for a generator without scripts (a
  // cross cast of the running generator per link costs more than the link).
  const auto isWord = [] { return XqvGeneratorAs<IXqvGenerator_Word>() != nullptr; };
  // Uses the copy when there is one, so that a thread other than the saving one does not read the
  // topics themselves.
  auto helpIdOf = [awayHelpIds](const QString& aTopicId) {
    if (awayHelpIds) return awayHelpIds->Value(aTopicId);
    return XqvTopics ? XqvTopics->GetTopicHelpId(aTopicId) : QString();
  };
  // Shared by topic links and counter links. In a build with link formats the anchor decides which
  // format is filled in. Otherwise the address is a bookmark in the one document: the anchor if
  // there is one, else the topic's own. For Word, the help id my-topic gives #_topic_my_topic and
  // the anchor "a b" gives #a_b. A topic without a help id leaves Target alone.
  auto topicTarget = [&](const QString& aTopicId, const QString& anAnchor) {
    if (!CurrentGenerator) {
      TXqvUriTopic uri;
      uri.SetTopicId(aTopicId);
      uri.SetAnchor(anAnchor);
      Target = uri.ToString();
      return;
    }
    const QString helpId = helpIdOf(aTopicId);
    if (helpId.isEmpty()) return;
    if (script)
      Target = XqvFormatTopicLink(anAnchor.isEmpty() ? script->GetLinkFormatTopic() : script->GetLinkFormatAnchor(),
                               aTopicId, helpId, anAnchor);
    else if (!anAnchor.isEmpty())
      Target = QLatin1Char('#') + (isWord() ? WordSafe(anAnchor, QLatin1Char(' ')) : anAnchor);
    else
      Target = QStringLiteral("#_topic_") + (isWord() ? WordSafe(helpId, QLatin1Char('-')) : helpId);
  };
  switch (h.Kind) {
    case TXqvHyperlinkKind::xlkTopic:
      topicTarget(h.Param1, h.Param2);
      break;
    case TXqvHyperlinkKind::xlkNavigation: {
      const bool sibling = h.Param2 == QLatin1String("sibling");
      QString topic;
      TXqvUriNavigationTarget nav = navDefault;
      TXqvGeneratorInfo* info = CurrentGenerator ? CurrentGenerator->GetGeneratorInfo() : nullptr;
      // Parent, previous and next are relative to the topic the build is writing at the moment.
      // Without a generator there is no such topic, and only the navigation word can be written.
      const QString current = info ? info->GetCurrentTopic() : QString();
      if (h.Param1 == QLatin1String("default")) {
        if (XqvProjects) topic = XqvProjects->GetProjectDefaultTopic();
        // A project without a default topic of its own falls back on its first topic.
        if (topic.isEmpty() && XqvTopics) topic = XqvTopics->GetTopicFirst();
      } else if (h.Param1 == QLatin1String("first")) {
        nav = navFirst;
        if (XqvTopics) topic = XqvTopics->GetTopicFirst();
      } else if (h.Param1 == QLatin1String("last")) {
        nav = navLast;
        if (XqvTopics) topic = XqvTopics->GetTopicLast();
      } else if (h.Param1 == QLatin1String("parent")) {
        nav = navParent;
        if (info && XqvTopics) topic = XqvTopics->GetTopicParent(current);
      } else if (h.Param1 == QLatin1String("previous")) {
        nav = sibling ? navPreviousSibbling : navPrevious;
        if (info && XqvTopicsEx)
          topic = sibling ? XqvTopicsEx->GetTopicPreviousSibblingGenerated(current, true)
                          : XqvTopicsEx->GetTopicPreviousGenerated(current, true);
      } else if (h.Param1 == QLatin1String("next")) {
        nav = sibling ? navNextSibbling : navNext;
        if (info && XqvTopicsEx)
          topic = sibling ? XqvTopicsEx->GetTopicNextSibblingGenerated(current, true)
                          : XqvTopicsEx->GetTopicNextGenerated(current, true);
      }
      // The word is kept instead of a topic, so the link still means "next" or "parent" when the
      // text is moved to another topic.
      if (!CurrentGenerator) {
        TXqvUriNavigation uri;
        uri.SetTarget(nav);
        Target = uri.ToString();
        break;
      }
      const QString helpId = topic.isEmpty() ? QString() : helpIdOf(topic);
      // There may be no topic in the wanted direction, such as one before the first. Target then
      // stays as it came.
      if (helpId.isEmpty()) break;
      if (script)
        Target = XqvFormatTopicLink(script->GetLinkFormatTopic(), QString(), helpId, QString());
      else
        Target = QStringLiteral("#_topic_") + (isWord() ? WordSafe(helpId, QLatin1Char('-')) : helpId);
      break;
    }
    case TXqvHyperlinkKind::xlkInternetMail:
      Target = h.Param1;
      if (IsMailToLink(h.Param1)) {
        // The subject goes in HTML-escaped, and blanks in it are percent-encoded later by
        // DoOnWriteHyperlink. Mail links leave the case here, so they get no new-window attribute.
        if (!h.Param2.isEmpty()) Target = QStringLiteral("%1?subject=%2").arg(h.Param1, h.Param2.toHtmlEscaped());
        break;
      }
      if (h.Param2 == QLatin1String("blank")) Extras = QStringLiteral("target=\"_blank\"");
      // Concerns network paths, which start with two backslashes, when they contain "..". The link
      // is written all the same, and the warning names the topic so that its author can find it.
      if (XqvGeneratorAs<IXqvGenerator_Chm>() && Target.size() > 2 && Target.startsWith(QLatin1String("\\\\")) &&
          Target.contains(QLatin1String(".."))) {
        TXqvGeneratorInfo* info = CurrentGenerator->GetGeneratorInfo();
        const QString caption =
            info && XqvTopics ? XqvTopics->GetTopicCaption(info->GetCurrentTopic()) : QString();
        GenerationWarning(QStringLiteral("A link contained in the topic \"%1\" might cause the Microsoft HTML Help "
                                         "Compiler to crash: %2")
                              .arg(caption, Target));
      }
      break;
    case TXqvHyperlinkKind::xlkFile: {
      const QString p = QString(h.Param1).replace(QLatin1Char('\\'), QLatin1Char('/'));
      if (h.Param2 != QLatin1String("relative")) {
        // An absolute path of this system already starts with its slash.
        Target = (p.startsWith(QLatin1Char('/')) ? QStringLiteral("file://") : QStringLiteral("file:///")) + p;
      } else if (XqvGeneratorAs<IXqvGenerator_Chm>()) {
        // In a CHM build a relative file is opened by the script function relativelnk on a click,
        // so the address is empty. The path sits in a script string inside an attribute and is
        // escaped for both.
        Target.clear();
        Extras = QStringLiteral("onclick=\"relativelnk('%1')\" style=\"cursor:pointer\"").arg(ScriptStringInAttribute(p));
      } else {
        Target = p;
      }
      break;
    }
    case TXqvHyperlinkKind::xlkCounter: {
      // Outside a generation there are no numbered counters, so Target stays as it came. In a
      // build the list tells in which topic the counter stands and the bookmark that marks it, and
      // the link becomes a topic link with that bookmark as its anchor.
      if (!CurrentGenerator) break;
      const TXqvGeneratedCounterList& counters = CurrentGenerator->GetGeneratedCounterList();
      const auto it = counters.constFind(h.Param1);
      if (it == counters.constEnd()) {
        if (away) {
          RVRefuseSavingAway();  // the warning is the saving thread's
          return;
        }
        GenerationWarning(QStringLiteral("A link refers to an unknown counter ID: \"%1\".").arg(h.Param1));
        break;
      }
      topicTarget(it->TopicId, it->BookmarkName);
      break;
    }
  }
}

void TXqvEditorHelper::DoOnWriteHyperlink(TCustomRichView*, int, TCustomRVData& RVData, int ItemNo, TRVSaveFormat,
                                          QString& Target, QString& Extras) {
  // The tag of an item holds its link string; an item without one keeps the address that the
  // control proposed.
  if (!RVData.IsValidItemNo(ItemNo)) return;
  const QString tag = RVData.GetItemTag(ItemNo);
  if (tag.trimmed().isEmpty()) return;
  GetHyperlinkTargetExtraFromString(tag, Target, Extras);
  // Handed over encoded: decoding any escape could change the address
  // ("%26" is not "&"), so the writers are told not to escape again.
  Target = XqvEncodeLinkTarget(Target);
}

void TXqvEditorHelper::DoOnReadHyperlink(TCustomRichView*, const QString& Target, const QString& Extras,
                                         TRVReaderFormat, int&, QString& ItemTag, QString&) {
  // The way back from DoOnWriteHyperlink: an address met while reading a document is turned into a
  // tag. An address that is only an anchor, such as #part2, becomes a link to part2 in the current
  // topic. The program's own URIs become the matching kind, and the rest is kept as an internet
  // address.
  if (Target.isEmpty()) return;
  if (Target.startsWith(QLatin1Char('#'))) {
    ItemTag = JoinFields({QStringLiteral("topiclink"), XqvTopics ? XqvTopics->GetCurrentTopic() : QString(),
                          Target.mid(1)});
    return;
  }
  const TXqvUriClass cls = TXqvUri::GetClassForUrl(Target);
  if (cls == &TXqvUriTopic::ClassInfo || cls == &TXqvUriNavigation::ClassInfo || cls == &TXqvUriCounter::ClassInfo ||
      cls == &TXqvUriEMail::ClassInfo) {
    const std::unique_ptr<TXqvUri> uri = cls->Create();
    // An address of a known class that cannot be parsed is not lost: it falls through to the last
    // line and is stored as it stands.
    if (uri->Parse(Target)) {
      // The legacy fields of each class, quoted as the target strings are.
      if (const auto* t = dynamic_cast<const TXqvUriTopic*>(uri.get())) {
        ItemTag = JoinFields({QStringLiteral("topiclink"), t->TopicId(), t->Anchor()});
      } else if (const auto* n = dynamic_cast<const TXqvUriNavigation*>(uri.get())) {
        // The tag has no word for the sibling forms, so they are split: next sibling becomes the
        // word next with sibling as the value behind it, the pair that
        // GetHyperlinkTargetExtraFromString looks for.
        const TXqvUriNavigationTarget nav = n->Target();
        const bool sibling = nav == navPreviousSibbling || nav == navNextSibbling;
        const QString word = nav == navPreviousSibbling ? QStringLiteral("previous")
                             : nav == navNextSibbling   ? QStringLiteral("next")
                                                        : TXqvUriNavigation::TargetWord(nav);
        ItemTag = JoinFields({QStringLiteral("navigation"), word, sibling ? QStringLiteral("sibling") : QString()});
      } else if (const auto* c = dynamic_cast<const TXqvUriCounter*>(uri.get())) {
        ItemTag = JoinFields({QStringLiteral("counterlink"), c->CounterId()});
      } else if (const auto* m = dynamic_cast<const TXqvUriEMail*>(uri.get())) {
        ItemTag = JoinFields({QStringLiteral("urltopic"), QStringLiteral("mailto:") + m->Email(), m->Subject()});
      }
      return;
    }
  }
  // The extras take the third field, where an internet link keeps its Param2.
  ItemTag = JoinFields({QStringLiteral("urltopic"), Target, Extras});
}

bool TXqvEditorHelper::DoOnConvertMetafile(const QByteArray& aMetafile, QByteArray& aPicture) {
  aPicture.clear();
  auto g = Svc(FSvcGraphics);
  if (!g) return false;
  // The optimizer rewrites the stream it is given, so it works on a copy and the caller's metafile
  // stays as it was. The result counts only if it is a PNG; any other answer, or an exception,
  // means that the metafile could not be converted, and aPicture stays empty.
  QByteArray data = aMetafile;
  QBuffer stream(&data);
  if (!stream.open(QIODevice::ReadWrite)) return false;
  try {
    // The conversion that stores metafiles in the library: PNG when the
    // metafile can be drawn, the stream untouched otherwise.
    if (g->OptimizePicture(QString(), &stream).compare(QLatin1String("png"), Qt::CaseInsensitive) != 0) return false;
  } catch (const std::exception&) {
    return false;
  }
  aPicture = stream.data();
  return !aPicture.isEmpty();
}

void TXqvEditorHelper::DoOnReadWarning(const QString& aText) {
  // A warning goes to the debug log, and during a generation to the build log as well, where the
  // prefix is left out.
  if (aText.isEmpty()) return;
  LogWarning(QStringLiteral("Reading a document: ") + aText);
  if (CurrentGenerator) CurrentGenerator->Log(aText, TXqvGeneratorLogType::ltWarning);
}

void TXqvEditorHelper::_ReplaceHyperlinksToTopicIds(QObject* anEditor, const QHash<QString, QString>& aOldIdsToNewIds) {
  // Gives topic links new targets, for example after topics were copied under new ids. Tags are
  // written straight into the items, cells of tables included, and the other values of a link,
  // such as its anchor, are kept.
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(RVControlOf(anEditor));
  if (!edit) return;
  edit->Format();
  const TRVStyle& st = edit->Style();
  ForEachItem(edit->RVData(), [&](TCustomRVData& d, int i) {
    TCustomRVItemInfo* item = d.GetItem(i);
    // A tag on an item that is no link may hold anything, so only items that act as jumps are read
    // as link strings.
    if (item->Tag.isEmpty() || !item->GetBoolValueEx(TRVItemBoolPropertyEx::rvbpJump, &st)) return;
    TXqvHyperlinkInfo h = GetHyperlinkInfoFromString(item->Tag);
    if (h.Kind != TXqvHyperlinkKind::xlkTopic) return;
    // Each link is looked up once, by its old id, so the table may even swap two topics: with A to
    // B and B to A, a link to A ends at B and is not turned back. Ids that are not in the table
    // stay as they are.
    const auto it = aOldIdsToNewIds.constFind(h.Param1);
    if (it == aOldIdsToNewIds.constEnd()) return;
    h.Param1 = it.value();
    item->Tag = SetHyperlinkInfoToString(h);
  });
}
