/*
 * Defines data that is passed by value between subsystems, with behaviour in just a few places:
 * shortcut conversion, texts for topic codes, template grouping and the two Reset methods. Most
 * records are open structs whose initialisers give a defined starting state, and whoever fills
 * them is responsible for keeping related fields consistent. TXqvShortCut is the exception: it
 * hides its code and text and changes them through setters. The records with a StaticRtti are also
 * described by field name for scripts, so their fields have to be kept in step with those
 * descriptions.
 */
#pragma once
// Shared types of the main program: the plain records, enumerations and small
// classes that the client subsystems pass to one another.
#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include "Xqv.Types.Rtti.h"
#include "Xqv.Types.h"

// Forward declarations suffice because the two classes are used here only through pointers; code
// that dereferences them needs their own headers.
class QObject;
class TXqvObject;

// Kind of a template's custom HTML tag.
enum TXqvTemplateHtmlTagKind { htkMovie = 0 };

// --- Enumerations ----------------------------------------------------------

enum TXqvDisplayUnit { xduPixels, xduInches, xduCentimeters, xduMillimeters, xduPicas, xduPoints };
enum TXqvLibItemXmlSaveMode { xsmPayloadOnly, xsmItemWrapper };
enum TXqvOfficeEncryptionAlgorithm { oeaRC2, oeaRC4, oeaDES, oea3DES, oeaAES128, oeaAES192, oeaAES256 };
enum TXqvOfficeSignCommitmentType { oscCreated, oscApproved, oscCreatedAndApproved };
enum TXqvOfficeSignHashAlgorithm { oshaSha1, oshaSha256, oshaSha512, oshaSha3_256, oshaSha3_512 };
enum TXqvPdfEncryptionAlgorithm { peaRC4_40, peaRC4_128, peaAES_128, peaAES_256, peaAES_256_Extended };
enum TXqvPanelType { ptToc, ptKeywords, ptLibrary, ptSearch, ptTopicProperties };
enum TXqvScriptEditorMode { semDynamicContent, semScript, semTemplate };
enum TXqvSymmetricEncryptionAlgorithm { seaAes256 };
enum TXqvFtpEncryption { feNone, feAutomatic, feImplicit, feExplicit };
enum TXqvFtpTransferMode { ftmText, ftmBinary };
enum TXqvBarCodeSymbology {
  bcsCode11, bcdCode128, bcsCode39, bcsCode39Ext, bcsCode128, bcsCode93, bcsCode93Ext,
  bcsEan13, bcsEan8, bcsInterleaved2of5, bcsMsi, bcsQrCode, bcsUpcA, bcsUpcE
};
enum TXqvBarCodeRotation { bcr0, bcrPlus90, bcr180, bcrMinus90 };
enum TXqvBarCodeCompactionMode { bccmByte, bccmNumeric, bccmAlphaNumeric };
enum TXqvBarCodeErrorCorrectionLevel { bceL, bceM, bceQ, bceH };
enum TXqvDockingType { xdtClient, xdtLeft, xdtTop, xdtRight, xdtBottom, xdtNone };
enum TXqvEquationLetterShapeStyle { lssTex, lssIso, lssFrench, lssUpright };
enum TXqvPictureAlignment {
  paBottomToBaseLine, paMiddleToBaseLine, paTopToLineTop, paBottomToLineBottom,
  paMiddleToLineMiddle, paLeftSide, paRightSide
};
// Its members share names with TXqvLogType, hence the scoped form.
enum class TXqvGeneratorLogType { ltText, ltDebug, ltInfo, ltWarning, ltError, ltVolatile };
enum TXqvTemplateGroup { tgCode, tgHtml, tgReport, tgMarkdown };
// The names are passed without values, so they have to follow the order of the enumerators:
// tgReport is 2 and stands third in both lists. A group inserted in one list needs the same place
// in the other.
XQV_RTTI_ENUM(TXqvTemplateGroup, "Xqv.Cli.Types.TXqvTemplateGroup", "tgCode", "tgHtml", "tgReport", "tgMarkdown")
enum TXqvAutoCompletionMode { amInsertAnchorLink, amInsertTopicLink, amInsertLibraryItem, amInsertHyperlink };
enum TXqvSkinType { skOffice2019Colorful, skOffice2019Black };
enum TXqvToolbarType { ttKeywords, ttLibrary, ttTableOfContents };
enum TXqvToolbarVisibilityAction { tvHide, tvShow, tvToggle };
enum TXqvUiFilterableControl { fcToc, fcLibrary, fcKeywords };
enum TXqvZoomLevelDirection { zdResetZoomLevel, zdIncreaseZoomLevel, zdDecreaseZoomLevel };

// Level of a script host message.
enum TXqvCliServiceLoggingLevel { llVerbose, llInfo, llWarning, llError };

// --- Small records -----------------------------------------------------------

using TXqvColorMap = std::vector<std::pair<QString, QString>>;

// Modifier keys of a shortcut.
enum TXqvShiftFlag : quint8 { xssShift = 1, xssAlt = 2, xssCtrl = 4 };
using TXqvShiftState = quint8;

// One keyboard shortcut, kept both as code (virtual-key code in the low
// byte; 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt) and as display text
// ("Ctrl+Shift+K", "F5", "Alt+Enter").
class TXqvShortCut {
 public:
  quint16 ShortCutValue() const { return FShortCutValue; }
  const QString& ShortCutText() const { return FShortCutText; }
  // Either setter recomputes the other representation, so callers set whichever form they have and
  // never both.
  void SetShortCutValue(quint16 aValue);
  void SetShortCutText(const QString& aText);
  // Key receives the low byte, and Shift is cleared before the flags are added, so earlier
  // contents of both arguments are lost.
  void ShortCutToKey(quint16& Key, TXqvShiftState& Shift) const;
  bool IsShortCutFor(quint16 Key, TXqvShiftState Shift) const;

  // Empty when the low byte names no key, even if modifier flags are set.
  static QString ShortCutToText(quint16 aShortCut);
  // 0 when the text is no shortcut.
  static quint16 TextToShortCut(const QString& aText);

 private:
  // Code and text are written together by the setters. They start as 0 and an empty text, the
  // state without a shortcut. The text may differ in spelling from the one the code would produce,
  // since SetShortCutText keeps what it was given.
  quint16 FShortCutValue = 0;
  QString FShortCutText;
};

struct TXqvStyle {
  int Id = 0;
  QString Name;
  int Kind = 0;
};
using TXqvStyleArray = std::vector<TXqvStyle>;

// A field added here stays out of the reflected description until StaticRtti lists it as well.
// Kind and Visibility are plain integers without a range check; the two text methods handle values
// outside the listed ones.
struct TXqvTopicsInfo {
  QString Id;
  QString Caption;
  QString HelpId;
  int HelpContext = 0;
  int Kind = 0;  // 0 normal, 1 empty, 2 link to a URL, 3 link to a file
  int Order = 0;
  int Visibility = 0;  // 0 visible, 1 hidden in the table of contents, 2 hidden
  QString ParentId;
  QString KindAsString() const;
  QString VisibilityAsString() const;
  static const TXqvRttiType& StaticRtti();
};
using TXqvTopicsInfoArray = std::vector<TXqvTopicsInfo>;

struct TXqvTopicStats {
  QString Id;
  QString ParentId;
  // A fresh record holds 0, not -1, so code that reports "nothing focused" must set the value
  // itself.
  int AbsoluteIndex = 0;  // -1 when nothing is focused
  bool IsProjectTopic = false;
};

// default_ is reflected (and seen by scripts) as "default".
struct TXqvTemplateVariableInfo {
  // All thirteen fields are strings, values included: it is one QString, not a list, and this
  // record does not split it.
  QString id, name, name_de, name_fr, name_es, kind, default_, values, description, description_de,
      description_fr, description_es, extra;
  static const TXqvRttiType& StaticRtti();
};
using TXqvTemplateVariableInfoArray = std::vector<TXqvTemplateVariableInfo>;

struct TXqvTemplateInfo {
  QString category;
  QString name;
  QString folder;
  // Decides the result of GetTemplateGroup, which compares it with lower-case words: "pdf" gives
  // tgReport, but "PDF" falls through to tgHtml.
  QString kind;
  QString extension;
  QString topicextension;
  QString inherits;
  bool standard = false;
  // Held by value, so copying a template also copies its variables, and changes to the copy do not
  // reach the original.
  TXqvTemplateVariableInfoArray variables;
  TXqvTemplateGroup GetTemplateGroup() const;
  static const TXqvRttiType& StaticRtti();
};
using TXqvTemplateInfoArray = std::vector<TXqvTemplateInfo>;

struct TXqvTemplateHierarchy {
  QString name, folder, kind, extension, topicextension, inherits;
  // A vector of the still incomplete type is permitted since C++17, which makes the tree possible
  // without pointers. Each node owns its children, so copying a node copies its whole subtree, and
  // a cycle cannot be formed.
  std::vector<TXqvTemplateHierarchy> subtemplates;
  static const TXqvRttiType& StaticRtti();
};
using TXqvTemplateHierarchyArray = std::vector<TXqvTemplateHierarchy>;

struct TXqvGenerationSummary {
  QString BuildName;
  int CheckPointIndex = 0;
  // False until set, so a summary left at its defaults reads as a failure.
  bool Success = false;
  QString GeneratedFile;
  QString Kind;
  int LogWarningCount = 0;
  int LogErrorCount = 0;
};

struct TXqvGenerationCounterInfo {
  QString BookmarkName;
  QString Caption;
  int Count = 0;
  QString Id;
  QString LibItemId;
  QString LibItemName;
  QString TopicId;
  QString TopicCaption;
};

// Records the outcome of three separate checks of a topic against a build: visibility, tags and
// status. Each part has its own result and its own CulpritTopicId, so different checks can point
// to different topics. All results start as false, and code that fills the record must set the
// positive ones explicitly.
struct TXqvTopicGenerationForBuildInfo {
  struct TVisibilityInfo {
    bool IsVisible = false;
    QString CulpritTopicId;
  };
  struct TTagsInfo {
    bool IsIncluded = false;
    QString CulpritTopicId;
    QStringList TopicTags, BuildTags, MatchingTags;
  };
  struct TStatusInfo {
    bool IsIncluded = false;
    QString CulpritTopicId;
    QString TopicStatusId;
    QStringList BuildStatusIds;
  };
  QString TopicId, TopicCaption, BuildId, BuildName, BuildKind;
  bool IsVisibleForBuild = false;
  bool TopicExists = false;
  TVisibilityInfo Visibility;
  TTagsInfo Tags;
  TStatusInfo Status;
};

struct TXqvLibItemEditOptions {
  QString CounterCaption;
  QString CounterId;
  bool IsEditingRVItemInstance = false;
  // A void pointer carries no type information: the reader must cast it back to the type it was
  // stored from. It does not keep the item alive, and nothing here ties it to
  // IsEditingRVItemInstance, so set and clear both together.
  void* EditedRVItemInstance = nullptr;  // the document item being edited, not owned
};

struct TXqvOfficeSignCommitmentPurpose {
  QString Purpose, SignerRole, Address, Address2, City, State, Zip, Country;
};

// Every permission starts as denied; a caller has to grant each one it wants.
struct TXqvPdfEncryptionPermissions {
  bool Annotations = false, Assemble = false, Extract = false, ExtractForAccessibility = false,
       FillInForms = false, HighQualityPrint = false, LowQualityPrint = false, Modify = false;
};

struct TXqvOpenProjectOptions {
  QString InitialDir;
};

// Independent flags rather than one enumeration, so combinations such as a picture inside a table
// can be expressed.
struct TXqvEventEditorContext {
  bool FInEquation = false;
  bool FInPicture = false;
  bool FInTable = false;
};

// One bar-code symbology the library offers: its Id (the text form in the
// stored settings), its name in the UI language, and the libzint symbology
// number (a BARCODE_... value of zint.h) that draws it.
struct TXqvBarCodeDescription {
  QString Id;
  QString LocalizedName;
  TXqvBarCodeSymbology XqvSymbology = bcsCode11;
  // A separate numbering from XqvSymbology, so one cannot be cast to the other: bcsCode11 is 0,
  // while BARCODE_CODE11 in zint.h is 1.
  int ZintSymbology = 0;
};

struct TXqvAutoCompletionAction {
  TXqvAutoCompletionMode mode = amInsertAnchorLink;
  QString id;
  QString text;
};

struct TXqvSelectTopicReturnValue {
  QString TopicId;
  QString TopicCaption;
  QStringList TopicHierarchy;
};

struct TXqvSkinSettings {
  TColor EditorBackgroundColor = clWhite;
  TColor EditorTextColor = clBlack;
};

// The initialisers below and Reset state the same defaults, and a change to one must be repeated
// in the other.
struct TXqvRichViewTextToTableOptions {
  enum TXqvRichViewTextToTableSeparator { rvttsParagraphs, rvttsTabs, rvttsCommas, rvttsOther };
  enum TXqvRichViewTextToTableAutoFit { rvttafFixedColumnWidth, rvttafAutoFitToContents, rvttafAutoFitToWindow };
  TXqvRichViewTextToTableAutoFit AutoFit = rvttafFixedColumnWidth;
  int ColumnCount = 1;
  int FixedColumnWidth = 0;
  QObject* InsertTableAction = nullptr;  // not owned
  QString OtherSeparator;
  int RowCount = 0;
  TXqvRichViewTextToTableSeparator Separator = rvttsParagraphs;
  void Reset();
};

struct TXqvFtpClientConfiguration {
  QString Username;
  bool Overwrite = false;
  // Plain storage: this record neither encrypts nor decrypts, so the caller has to supply the text
  // already encrypted.
  QString Password_Encrypted;
  // A default-constructed QChar is the null character U+0000, so a fresh record has no usable
  // delimiter until one is assigned.
  QChar PathDelimiter;  // no default of its own; Reset leaves it
  QString ServerAddress;
  int ServerPort = 21;
  TXqvFtpTransferMode TransferMode = ftmBinary;
  TXqvFtpEncryption FtpEncryption = feNone;
  bool FtpPassiveMode = true;
  void Reset();
};

// One message of the script host.
struct TXqvScriptMessage {
  int col = 0;
  int line = 0;
  QString msg;
  QString module;
  TXqvCliServiceLoggingLevel kind = llVerbose;
};
using TXqvScriptMessageList = std::vector<TXqvScriptMessage>;

// One hit of a search in a tree or text.
struct TXqvFindResult {
  QString NodeId;
  QString NodeCaption;
  int SelLine = 0, SelColumn = 0, SelStart = 0, SelLength = 0;
};

// Reports log lines of a generator.
using TOnGeneratorLogEvent = std::function<void(TXqvObject* Sender, const QString& aLogLines,
                                                TXqvGeneratorLogType aLogType, int aLogIndent)>;

// --- Analyzer records --------------------------------------------------------

enum TXqvAnalyzerMode { amTopics, amSnippets };
// Caption of a topic, snippet or build by id.
using TXqvAnalyzerCaptionLookup = std::function<QString(const QString& aId)>;

struct TXqvAnalyzerCharacterInfo {
  QString UnicodeRepresentation;
  // The starting category is a real Qt value, the one for unassigned code points, so it cannot be
  // told apart from a character that was analysed and found unassigned.
  QChar::Category UnicodeCategory = QChar::Other_NotAssigned;
  QString UnicodeCategoryAsString;
  int Occurrences = 0;
};

struct TXqvAnalyzerReporterConditionInfo {
  QString Operation, Condition, UsedInTopic;
};

struct TXqvAnalyzerReporterKeywordsInfo {
  QString Id, Caption;
  QStringList UsedInTopics;
};

struct TXqvAnalyzerReporterLibItemInfo {
  QString Id, Caption, Extension;
  int Kind = 0;
  int Source = 0;
  QStringList UsedInPlaces;
};

// ParentKind starts as amTopics, so a link found in a snippet needs amSnippets set explicitly.
struct TXqvAnalyzerReporterLinkInfo {
  QString Caption, Info;
  TXqvAnalyzerMode ParentKind = amTopics;
  QString ItemId, SnippetId;
  int LinearPos = 0, SelStart = 0, SelLength = 0;
};

struct TXqvAnalyzerRvItemSelection {
  TXqvAnalyzerMode Kind = amTopics;
  QString ItemId;
  int SelectionStart = 0, SelectionLength = 0;
  QString MisspelledWord;
};

// The lookups are empty std::function objects until assigned, and calling an empty one throws
// std::bad_function_call. Whatever a lookup captures by reference must outlive this record and its
// copies.
struct TXqvFrameAnalyzerAnchorsOptions {
  TXqvAnalyzerCaptionLookup DoGetTopicCaptionById, DoGetSnippetCaptionById;
  bool ShowFilters = false, ShowColumnFoundIn = false;
};
struct TXqvFrameAnalyzerConditionsOptions {
  TXqvAnalyzerCaptionLookup DoGetTopicCaptionById;
  bool ShowColumnUsedBy = false;
};
struct TXqvFrameAnalyzerHyperlinkOptions {
  TXqvAnalyzerCaptionLookup DoGetTopicCaptionById, DoGetSnippetCaptionById;
  bool ShowColumnFoundIn = false, ShowFilterSnippets = false, ShowFilterTopics = false;
};
struct TXqvFrameAnalyzerIncomingLinksOptions {
  TXqvAnalyzerCaptionLookup DoGetTopicCaptionById;
  bool IncomingLinksNeedRefresh = false;
};
struct TXqvFrameAnalyzerKeywordsOptions {
  QString FilterOnlyShowTopicId;
  bool ShowFilters = false, ShowSecondLevelGrid = false;
};
// All four switches start as false, so each action, column or filter has to be requested. The
// three caption lookups are independent, and assigning one does not supply the others.
struct TXqvFrameAnalyzerLibraryItemsOptions {
  TXqvAnalyzerCaptionLookup DoGetBuildCaptionById, DoGetSnippetCaptionById, DoGetTopicCaptionById;
  QString FilterOnlyShowTopicId;
  bool ShowAction_Delete = false, ShowAction_SelectAndMerge = false, ShowColumnUsedBy = false,
       ShowFilter_Unused = false;
};
struct TXqvFrameAnalyzerSpellingOptions {
  TXqvAnalyzerCaptionLookup DoGetTopicCaptionById, DoGetSnippetCaptionById;
  bool ShowFilters = false, ShowColumnFoundIn = false;
};
