/*
 * Turns stored editor preferences into calls on an editor control. Each value passes through Bool,
 * Int or Str, which look up the default first and then ask the settings service, if there is one,
 * with that default as fallback. SetupSynEdit reads the values afresh on every call and takes one
 * of two routes, a short one for an ordinary QPlainTextEdit and a full one for TXqvSynEdit. Inject
 * has to run before it for stored values and skin colours to take effect; otherwise the defaults
 * and an empty skin record apply.
 */
#include "Xqv.Cli.Services.Components.SynEdit.h"

#include <QFont>
#include <QHash>
#include <QPlainTextEdit>

#include "Xqv.Cli.SynEdit.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {

// Default family for both the text and the gutter, so the two match until the user changes one of
// them.
const QString kCodeFont = QStringLiteral("Consolas");

// Every key with its default; key comparison is exact.
const QHash<QString, QVariant>& Defaults() {
  // Built once, on the first call, and shared from then on. The value's type matters, as Bool, Int
  // and Str convert it: a switch is stored as a bool, a size as an int. A key read by SetupSynEdit
  // must stand here in exactly the same spelling, or its lookup throws.
  static const QHash<QString, QVariant> defaults = {
      {QStringLiteral("BookmarksEnable"), true},
      {QStringLiteral("BookmarksVisible"), true},
      {QStringLiteral("EditorFontName"), kCodeFont},
      {QStringLiteral("EditorFontSize"), 10},
      {QStringLiteral("GutterFontName"), kCodeFont},
      {QStringLiteral("GutterFontSize"), 10},
      {QStringLiteral("ShowFontLigatures"), false},
      {QStringLiteral("GutterAutoSize"), true},
      {QStringLiteral("GutterShowLeasingZeros"), false},
      {QStringLiteral("GutterStartAtZero"), false},
      {QStringLiteral("GutterShowLineNumbers"), true},
      {QStringLiteral("GutterUseFont"), false},
      {QStringLiteral("GutterVisible"), true},
      {QStringLiteral("RightMarginPos"), 80},
      {QStringLiteral("SpacingExtraLine"), 0},
      {QStringLiteral("TabWidth"), 4},
      {QStringLiteral("AutoClose"), false},
      {QStringLiteral("AutoIndent"), true},
      {QStringLiteral("BracketsHighlight"), true},
      {QStringLiteral("CompleteBrackets"), false},
      {QStringLiteral("CompleteQuotes"), false},
      {QStringLiteral("EnhancedHomeKey"), false},
      {QStringLiteral("EnhancedEndKey"), true},
      {QStringLiteral("RightMouseMoves"), false},
      {QStringLiteral("ShowSpecialChars"), false},
      {QStringLiteral("SmartTabs"), false},
      {QStringLiteral("SmartTabDelete"), true},
      {QStringLiteral("TabIndent"), true},
      {QStringLiteral("TabsToSpace"), false},
      {QStringLiteral("TrimTrailingSpaces"), false},
      {QStringLiteral("WordWrap"), false},
  };
  return defaults;
}

// A font of the family that falls back to a fixed-pitch one where the
// family is not installed.
QFont CodeFont(const QString& aFamily, int aSize) {
  QFont f(aFamily);
  // The hint and the fixed pitch steer Qt's choice of a substitute, so columns still line up when
  // the family is missing.
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  // A size of 0 or less is no valid point size for Qt; the font then keeps the default size it was
  // created with.
  if (aSize > 0) f.setPointSize(aSize);
  return f;
}

}  // namespace

void TXqvCliServiceSynEdit::Inject(xqv::di::Container& aContainer) {
  // Any of the three may be absent; each use below tests its pointer and falls back to defaults or
  // skips the logging.
  FSvcSettings = aContainer.TryResolve<IXqvServiceSettings>();
  FSvcDevExpress = aContainer.TryResolve<IXqvCliServiceDevExpress>();
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

QVariant TXqvCliServiceSynEdit::GetDefaultSettingValue(const QString& aSettingId) {
  const auto it = Defaults().constFind(aSettingId);
  // An unknown key is treated as a programming error and raises, rather than passing an empty
  // value on to an editor.
  if (it == Defaults().constEnd()) throw Exception(QStringLiteral("Unkonwn settings Id \"%1\"").arg(aSettingId));
  return it.value();
}

// The default is fetched even when a settings service exists, so a misspelled key throws in either
// case instead of quietly reading as false. Int and Str work the same way.
bool TXqvCliServiceSynEdit::Bool(const char* aKey) {
  const QString key = QString::fromLatin1(aKey);
  const bool def = GetDefaultSettingValue(key).toBool();
  return FSvcSettings ? FSvcSettings->GetSettingValueAsBool(QString::fromLatin1(XqvScriptEditorSection), key, def)
                      : def;
}

int TXqvCliServiceSynEdit::Int(const char* aKey) {
  const QString key = QString::fromLatin1(aKey);
  const int def = GetDefaultSettingValue(key).toInt();
  return FSvcSettings ? FSvcSettings->GetSettingValueAsInteger(QString::fromLatin1(XqvScriptEditorSection), key, def)
                      : def;
}

QString TXqvCliServiceSynEdit::Str(const char* aKey) {
  const QString key = QString::fromLatin1(aKey);
  const QString def = GetDefaultSettingValue(key).toString();
  return FSvcSettings ? FSvcSettings->GetSettingValueAsString(QString::fromLatin1(XqvScriptEditorSection), key, def)
                      : def;
}

void TXqvCliServiceSynEdit::SetupSynEdit(QObject* aSynEdit) {
  // A null object fails this cast too, so it ends in the same log entry and return, without an
  // exception.
  auto* plain = qobject_cast<QPlainTextEdit*>(aSynEdit);
  if (!plain) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogError(QStringLiteral("Object passed as parameter is not a TSynEdit"));
    return;
  }
  try {
    const TXqvSkinSettings skin = FSvcDevExpress ? FSvcDevExpress->GetSkinSettings() : TXqvSkinSettings{};
    // The values both routes need are read before the editor is touched, so an exception while
    // reading them leaves it unchanged.
    const QFont editorFont = CodeFont(Str("EditorFontName"), Int("EditorFontSize"));
    const int tabWidth = Int("TabWidth");
    const bool specialChars = Bool("ShowSpecialChars");
    const bool wordWrap = Bool("WordWrap");
    auto* syn = dynamic_cast<TXqvSynEdit*>(plain);
    if (!syn) {
      // A plain-text editor: what it can show.
      QPalette p = plain->palette();
      p.setColor(QPalette::Base, XqvSynColor(skin.EditorBackgroundColor));
      p.setColor(QPalette::Text, XqvSynColor(skin.EditorTextColor));
      plain->setPalette(p);
      plain->setFont(editorFont);
      // Qt wants the tab stop in pixels: with a space 7 pixels wide and a TabWidth of 4 it becomes
      // 28. The lower bound of 1 keeps a stored 0 or negative width from giving a useless
      // distance.
      plain->setTabStopDistance(QFontMetricsF(editorFont).horizontalAdvance(QLatin1Char(' ')) * qMax(1, tabWidth));
      QTextOption o = plain->document()->defaultTextOption();
      // Both flags are cleared first and set again only on demand, so a second call can also
      // switch the marks off, while the document's other flags survive.
      QTextOption::Flags flags =
          o.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators);
      if (specialChars) flags |= QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators;
      o.setFlags(flags);
      plain->document()->setDefaultTextOption(o);
      plain->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      return;
    }
    // 2. colours
    syn->SetColors(skin.EditorBackgroundColor, skin.EditorTextColor);
    // Gutter fields are written directly through the reference; the editor is told of them by
    // GutterChanged in step 5.
    syn->Gutter().Color = skin.EditorBackgroundColor;
    // 3. bookmarks
    syn->SetBookmarkOptions(Bool("BookmarksEnable"), Bool("BookmarksVisible"));
    // 4. fonts
    syn->SetEditorFont(editorFont);
    syn->Gutter().Font = CodeFont(Str("GutterFontName"), Int("GutterFontSize"));
    // 5. gutter
    TXqvSynGutter& g = syn->Gutter();
    g.AutoSize = Bool("GutterAutoSize");
    g.LeadingZeros = Bool("GutterShowLeasingZeros");
    g.ZeroStart = Bool("GutterStartAtZero");
    g.ShowLineNumbers = Bool("GutterShowLineNumbers");
    g.UseFontStyle = Bool("GutterUseFont");
    g.Visible = Bool("GutterVisible");
    // Must follow the last gutter assignment, including the colour and font set in steps 2 and 4,
    // so that one notice covers them all.
    syn->GutterChanged();
    // 6. right edge, line spacing, tab width
    syn->SetRightEdge(Int("RightMarginPos"));
    syn->SetExtraLineSpacing(Int("SpacingExtraLine"));
    syn->SetTabWidth(tabWidth);
    // 7. special characters: all three kinds or none
    syn->SetVisibleSpecialChars(specialChars ? XqvSynSet({scWhitespace, scControlChars, scEOL}) : 0u);
    // 8. options: the fixed base set plus the switched-on ones
    quint32 options = XqvSynSet({eoDragDropEditing, eoDropFiles, eoGroupUndo, eoKeepCaretX, eoAccessibility});
    // Pairs a settings key with the editor option it switches. A new entry also needs its key in
    // Defaults, otherwise the loop below throws.
    static const std::pair<const char*, TXqvSynEditorOption> switches[] = {
        {"AutoIndent", eoAutoIndent},
        {"BracketsHighlight", eoBracketsHighlight},
        {"CompleteBrackets", eoCompleteBrackets},
        {"CompleteQuotes", eoCompleteQuotes},
        {"EnhancedHomeKey", eoEnhanceHomeKey},
        {"EnhancedEndKey", eoEnhanceEndKey},
        {"RightMouseMoves", eoRightMouseMovesCursor},
        {"ShowFontLigatures", eoShowLigatures},
        {"SmartTabs", eoSmartTabs},
        {"SmartTabDelete", eoSmartTabDelete},
        {"TabIndent", eoTabIndent},
        {"TabsToSpace", eoTabsToSpaces},
        {"TrimTrailingSpaces", eoTrimTrailingSpaces}};
    // An option whose enum value is 3 adds 1 << 3, that is 8. With the defaults alone, five
    // switches add their bits: AutoIndent, BracketsHighlight, EnhancedEndKey, SmartTabDelete and
    // TabIndent.
    for (const auto& [key, option] : switches)
      if (Bool(key)) options |= 1u << int(option);
    syn->SetOptions(options);
    // 9. word wrap
    syn->SetWordWrap(wordWrap);
    // 10. scrolling
    syn->SetScrollOptions(XqvSynSet({eoDisableScrollArrows, eoHideShowScrollbars, eoScrollPastEol, eoShowScrollHint}));
  } catch (const std::exception& e) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(e, QStringLiteral("TXqvCliServiceSynEdit.SetupSynEdit(OBJECT)"));
    // The caller still gets the exception after it is logged; the steps done before it stay
    // applied, so the editor may be only partly set up.
    throw;
  }
}

void RegisterServiceSynEdit(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceSynEdit, TXqvCliServiceSynEdit>();
}
