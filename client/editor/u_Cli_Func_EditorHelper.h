#pragma once
// The editor helper: configures every rich-text control the program makes
// (SetupEditorProperties), and holds the handlers that the set-up binds to
// the control's events: pictures named by a stored document, library
// pictures written into a build's output folder, links read from imported
// documents and written into outputs, copying, keyboard shortcuts and Tab
// indentation, and colour conversions. It also keeps the hyperlink target
// string, the one text form of a link in an item's tag.
//
// One instance, XqvEditorHelper, lives with the function objects of the data
// connection (XqvRegisterEditorHelper puts it at its place among them).
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Xqv.Color.h"
#include "Xqv.RichText.ReaderSettings.h"
#include "Xqv.RichText.SaveHooks.h"
#include "Xqv.Types.Rtti.h"

class TCustomRVData;
class TCustomRVItemInfo;
class TCustomRichView;
class TCustomRichViewEdit;
class TXqvPicture;
struct TXqvTopicHelpIds;
class IXqvCliOptionsSettings;
class IXqvCliServiceClipboardHandler;
class IXqvServiceDebugLogging;
class IXqvCliServiceEvents;
class IXqvCliServiceGraphics;
class IXqvCliServiceRichView;
class IXqvCliServiceUtils;
class IXqvServiceHTTPClient;

// ---- hyperlink target strings

// Scoped: the library item kinds of the function layer use some of the same
// names (xlkCounter).
enum class TXqvHyperlinkKind { xlkTopic, xlkNavigation, xlkInternetMail, xlkFile, xlkCounter };
XQV_RTTI_ENUM(TXqvHyperlinkKind, "u_Cli_Func_EditorHelper.TXqvHyperlinkKind", "xlkTopic", "xlkNavigation",
              "xlkInternetMail", "xlkFile", "xlkCounter")

struct TXqvHyperlinkInfo {
  TXqvHyperlinkKind Kind = TXqvHyperlinkKind::xlkTopic;
  QString Param1;
  QString Param2;
  QString Param3;
  bool operator==(const TXqvHyperlinkInfo&) const = default;
  // Reflection (scripts read and write the record field by field).
  static const TXqvRttiType& StaticRtti();
};

// ---- the current colours of the colour buttons

// A window that edits a document with colour buttons of its own (the content
// popup editor) answers this; the colour conversions of the editor helper use
// the colours of the active such window, else the general module's.
class IXqvFormHandlesTextAndParagraphColors {
 public:
  virtual ~IXqvFormHandlesTextAndParagraphColors() = default;
  virtual TColor GetCurrentParaColor() = 0;
  virtual TColor GetCurrentHighlightColor() = 0;
  virtual TColor GetCurrentTextColor() = 0;
  virtual void SetCurrentParaColor(TColor aValue) = 0;
  virtual void SetCurrentHighlightColor(TColor aValue) = 0;
  virtual void SetCurrentTextColor(TColor aValue) = 0;
};

// Where the current colours come from; the windows of the program set these
// (the active window when it answers the interface, the general module).
// Unset or null: the colours are clNone.
struct TXqvCurrentColorSources {
  std::function<IXqvFormHandlesTextAndParagraphColors*()> ActiveForm;
  std::function<IXqvFormHandlesTextAndParagraphColors*()> GeneralModule;
};
TXqvCurrentColorSources& XqvCurrentColorSources();

// ---- keys

// A Qt key as the virtual-key code the shortcuts are kept in (0 for a key
// that has none), and Qt modifiers as the shortcuts' shift state.
quint16 XqvQtKeyToVirtualKey(int aQtKey);
quint8 XqvQtModifiersToShiftState(Qt::KeyboardModifiers aModifiers);

// ---- the helper

// While it lives, the links to topics in the stretches of a save made on
// other threads take their help ids from aHelpIds (TXqvTopics::
// PublishedHelpIds, read before the save); without it such a link leaves
// its stretch to the saving thread.
class TXqvAwayLinkHelpIdsScope {
 public:
  explicit TXqvAwayLinkHelpIdsScope(std::shared_ptr<const TXqvTopicHelpIds> aHelpIds);
  ~TXqvAwayLinkHelpIdsScope();
  TXqvAwayLinkHelpIdsScope(const TXqvAwayLinkHelpIdsScope&) = delete;
  TXqvAwayLinkHelpIdsScope& operator=(const TXqvAwayLinkHelpIdsScope&) = delete;

 private:
  std::shared_ptr<const TXqvTopicHelpIds> FOuter;
};

class TXqvEditorHelper {
 public:
  // Style-conversion request codes handled here.
  static constexpr int kConvertTextColor = 999;
  static constexpr int kConvertTextBackColor = 1000;
  static constexpr int kConvertParaBackColor = 1001;
  // Tab indentation: one step, and the greatest left indent Tab reaches
  // (style units: pixels at 96 pixels per inch).
  static constexpr int kIndentStep = 48;
  static constexpr int kIndentLimit = 480;

  // Resolves its services from the global container (those missing stay
  // unset; each handler does without them).
  TXqvEditorHelper();
  ~TXqvEditorHelper();
  TXqvEditorHelper(const TXqvEditorHelper&) = delete;
  TXqvEditorHelper& operator=(const TXqvEditorHelper&) = delete;

  // Configures a rich-text control (a TCustomRichView); anything else is
  // left alone.
  void SetupEditorProperties(QObject* anEditor);

  // ---- whole-document steps (Xqv.Cli.Editor.Content.h)
  void ImportImagesToLibrary(QObject* anEditor);
  void ReplaceAnchorsToLowercase(QObject* anEditor);
  void CleanContent(QObject* anEditor);
  void GetCurrentStyleTemplateInfo(QObject* anEditor, int& aStyleTemplateId, QString& aStyleTemplateName);
  void ScrollToSelection(QObject* anEditor);

  // ---- handlers bound by the set-up (Sender is the control)
  // A picture the stored document names: the picture to show, or nullptr.
  void DoOnRVFPictureNeeded(TCustomRichView& Sender, const QString& ItemName, TCustomRVItemInfo* Item, int Index1,
                            int Index2, std::unique_ptr<TXqvPicture>& gr);
  void DoOnHTMLSaveImage(TCustomRichView& Sender, TCustomRVData* RVData, int ItemNo, const QString& Path,
                         TRVColor BackgroundColor, QString& Location, bool& DoDefault);
  void DoOnSaveImage2(TCustomRichView& Sender, const QByteArray& GraphicData, const QString& GraphicFormat,
                      TRVSaveFormat SaveFormat, const QString& Path, const QString& ImagePrefix, int& ImageSaveNo,
                      QString& Location, bool& DoDefault);
  void DoOnSaveItemToFile(TCustomRichView& Sender, const QString& Path, TCustomRVData& RVData, int ItemNo,
                          TRVSaveFormat SaveFormat, QString& OutStr, bool& DoDefault);
  void DoOnReadHyperlink(TCustomRichView* Sender, const QString& Target, const QString& Extras,
                         TRVReaderFormat DocFormat, int& StyleNo, QString& ItemTag, QString& ItemName);
  // A metafile picture of a document being read, drawn by the graphics
  // service as PNG; false when it cannot be drawn.
  bool DoOnConvertMetafile(const QByteArray& aMetafile, QByteArray& aPicture);
  // A note of a reader: the debug log, and the generation log as a warning
  // while a generation runs.
  void DoOnReadWarning(const QString& aText);
  void DoOnWriteHyperlink(TCustomRichView* Sender, int id, TCustomRVData& RVData, int ItemNo,
                          TRVSaveFormat SaveFormat, QString& Target, QString& Extras);
  void DoOnStyleConversion(TCustomRichViewEdit& Sender, int StyleNo, int UserData, bool AppliedToText,
                           int& NewStyleNo);
  void DoOnParaStyleConversion(TCustomRichViewEdit& Sender, int StyleNo, int UserData, bool AppliedToText,
                               int& NewStyleNo);
  // ---- handlers the set-up does not bind
  void DoOnImportPicture() {}
  // Leaves pictures (and hot pictures) out of the output, every other item
  // to its writer.
  void DoOnSaveItemToFile_DontSavePictures(TCustomRichView& Sender, const QString& Path, TCustomRVData& RVData,
                                           int ItemNo, TRVSaveFormat SaveFormat, QString& OutStr, bool& DoDefault);

  // ---- hyperlink target strings
  TXqvHyperlinkInfo GetHyperlinkInfoFromString(const QString& aString) const;
  QString SetHyperlinkInfoToString(const TXqvHyperlinkInfo& anHyperLinkInfo) const;
  QString GetHyperlinkDetailedTextFromString(const QString& aString) const;
  // Target and Extras are assigned only where the link's kind gives them.
  void GetHyperlinkTargetExtraFromString(const QString& aString, QString& Target, QString& Extras) const;
  // Rewrites the topic ids of the topic links of an edit control's document
  // (cells included) by the map; no undo step.
  void _ReplaceHyperlinksToTopicIds(QObject* anEditor, const QHash<QString, QString>& aOldIdsToNewIds);

  // The state of the modifier keys at the moment of the call (Tab with
  // Shift, Ctrl+Space). QGuiApplication::queryKeyboardModifiers by default;
  // a headless caller may replace it.
  std::function<Qt::KeyboardModifiers()> QueryKeyboardModifiers;
  // Bounds of a web picture's download: its size, and the time for the
  // whole transfer (milliseconds; also each of the idle time-outs).
  qint64 MaxWebPictureBytes = 16 * 1024 * 1024;
  int WebPictureTimeOut = 10000;

 private:
  void DoOnCopy(TCustomRichView& Sender);
  void DoOnKeyDown(TCustomRichView& Sender, int& Key, Qt::KeyboardModifiers Shift);
  void DoOnKeyPress(TCustomRichView& Sender, QChar& Key);

  // A service of the global container, resolved again while missing.
  template <class I>
  std::shared_ptr<I> Svc(std::shared_ptr<I>& aField) const;
  void LogException(const std::exception& e, const QString& aTrace) const;
  void LogWarning(const QString& aText) const;
  // A picture object of the format the bytes are in; nullptr when they are
  // no picture.
  std::unique_ptr<TXqvPicture> PictureFromBytes(const QByteArray& aBytes) const;
  // The broken-picture image.
  std::unique_ptr<TXqvPicture> BrokenImage() const;
  std::unique_ptr<TXqvPicture> DownloadPicture(const QString& anUrl) const;
  // Writes a library picture into the build's library folder (or answers
  // its address); aApplySizeRule for the HTML handler. Location as links
  // write it, empty when nothing could be written.
  void ExportLibraryPicture(const QString& anItemId, TCustomRVData* RVData, int ItemNo, bool aApplySizeRule,
                            QString& Location);
  // A colour conversion of a text (aPara false) or paragraph style.
  int ConvertColor(TCustomRichViewEdit& Sender, int aStyleNo, int aCode, bool aPara) const;
  // Tab (aStep > 0) or Shift+Tab (aStep < 0) at the caret; true when handled.
  bool Indent(TCustomRichViewEdit& Sender, int aStep) const;
  QString WordAtCaret(TCustomRichViewEdit& Sender) const;
  QObject* EventObject(TCustomRichView& Sender) const;

  mutable std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  mutable std::shared_ptr<IXqvCliServiceClipboardHandler> FSvcClipboardHandler;
  mutable std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  mutable std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  mutable std::shared_ptr<IXqvCliServiceGraphics> FSvcGraphics;
  mutable std::shared_ptr<IXqvCliServiceRichView> FSvcRichView;
  mutable std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  // What the handlers bound by the set-up reach; cleared when the helper
  // goes, so a control that outlives it calls nothing.
  std::shared_ptr<TXqvEditorHelper*> FSelf;
};

extern TXqvEditorHelper* XqvEditorHelper;

// Makes the data connection create XqvEditorHelper at its place among the
// function objects (25) and free it with them. Call before the data
// connection is created (with XqvRegisterFuncObjects).
void XqvRegisterEditorHelper();

// A link target as a valid percent-encoded address: what can never stand raw
// in one (control characters, blanks, double quotes, a "%" that starts no
// %XX escape) is escaped; existing escapes and everything else are kept, so
// encoding twice changes nothing. "data:" addresses are left as they are.
// DoOnWriteHyperlink hands the writers targets in this form: whoever saves a
// set-up control sets the writer's PercentEncodedURL.
QString XqvEncodeLinkTarget(const QString& aTarget);

// The rule by which a build writes library item files into its export
// folder (pictures, movies): aBase (made one safe file-name component, see
// XqvSafeFileNamePart) and anExt give the name, numbered ("name_2.ext") when
// another item of the running generation has it already; the same item gets
// the same name again.
QString XqvLibraryExportFileName(const QString& aFolder, const QString& anItemId, const QString& aBase,
                                 const QString& anExt);
// aText as one file-name component: separators, wildcards, quotes and
// control characters become "_", leading dots go, at most 200 characters.
QString XqvSafeFileNamePart(const QString& aText);
// Only the ASCII letters and digits of an extension, at most 16.
QString XqvSafeFileExtension(const QString& anExtension);
// A link format of a script build ("%helpid%.html#%anchorname%") filled in
// for a topic: the target its links are written with.
QString XqvFormatTopicLink(QString aFormat, const QString& aTopicId, const QString& aHelpId, const QString& anAnchor);
// Whether aPath lies inside aFolder (both made absolute and clean).
bool XqvIsInsideFolder(const QString& aFolder, const QString& aPath);
