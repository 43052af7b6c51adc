/*
 * Ties the ribbon's edit boxes and radio actions to the current topic, the font of the selection
 * and the picture at the caret. Data runs two ways: what a user types reaches a handler here that
 * writes it to the topic or editor, and service events bring changed values back into the boxes
 * through SetText. The current topic id, set by the topic-change event, decides which topic is
 * read and written. Two updating flags keep the font and picture handlers quiet while their own
 * boxes are being filled, and a remembered item pointer spares reloading the picture boxes for the
 * same item. Event handlers capture the object, so the destructor has to take them off again.
 */
#include "w_Cli_Main.TopicTools.h"

#include <QAction>
#include <QApplication>
#include <QLocale>

#include <cmath>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.RVActions.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"
#include "w_Cli_Main.Ribbon.h"

namespace {

// The data-aware controls suspended while the header or footer text is
// stored (every group).
constexpr TXqvDataCtrlGroups kAllDataControls = 511;
// Key of the recently used font list in the project's metadata. Loading and saving must use the
// same key, or the list is lost between sessions.
const char* const kFontMRU = "FontMRU";

// The radio groups of the topic, by the values of their columns.
const char* const kKinds[] = {"actnTopicNormal", "actnTopicEmpty", "actnTopicLinkUrl", "actnTopicLinkFile"};
// The position in the array is the stored value: a header kind of 1 checks
// "actnTopicHeaderCustom". Reordering the entries would change what stored topics show.
const char* const kHeaders[] = {"actnTopicHeaderDefault", "actnTopicHeaderCustom", "actnTopicHeaderHidden"};
const char* const kFooters[] = {"actnTopicFooterDefault", "actnTopicFooterCustom", "actnTopicFooterHidden"};
// Same rule as above: visibility 0 checks the visible action, 1 the one hidden in the contents, 2
// the hidden one.
const char* const kVisibility[] = {"actnTopicVisible", "actnTopicHiddenInToc", "actnTopicHidden"};
// The picture alignments in the order of TXqvVAlign.
const char* const kAlignments[] = {"actnPictureAlignBaseLine", "actnPictureMiddle", "actnPictureAbsTop",
                                   "actnPictureAbsBottom",     "actnPictureAbsMiddle", "actnPictureLeft",
                                   "actnPictureRight"};

// Callers must test the result, as the service may not be registered; the code here then skips the
// work that needs it.
template <class I>
std::shared_ptr<I> Service() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

// A whole number typed in a pixel box (" px" allowed), 0 when none.
int PixelsOf(const QString& aText) {
  // For example "120 px" loses its suffix, leaving "120 ", which the second trim turns into 120.
  // "12.5" and "abc" are no whole numbers and give 0. A minus sign is accepted, so "-5" comes back
  // as -5.
  QString t = aText.trimmed();
  if (t.endsWith(QLatin1String("px"), Qt::CaseInsensitive)) t.chop(2);
  bool ok = false;
  const int n = t.trimmed().toInt(&ok);
  return ok ? n : 0;
}

}  // namespace

// Keeps references to the ribbon and the general module and a plain pointer to the bar manager, so
// all three must outlive this object.
TXqvMainTopicTools::TXqvMainTopicTools(TXqvMainRibbon& aRibbon, TmodGeneralGui& aGeneral)
    : FRibbon(aRibbon), FGeneral(aGeneral), FManager(aRibbon.barManager()) {
  FEvents = Service<IXqvCliServiceEvents>();
  FDevExpress = Service<IXqvCliServiceDevExpress>();

  // User edits only: the items raise OnTextChanged for what a user typed,
  // never for a value the window sets.
  const auto onUser = [this](const char* aName, void (TXqvMainTopicTools::*aHandler)()) {
    // A box that does not exist is skipped, so a ribbon without it still works. The handler runs
    // inside Guarded, so a standard exception raised by an edit is logged and does not reach the
    // bar item.
    if (TXqvBarEdit* e = Edit(aName))
      e->OnTextChanged().Add([this, aHandler](TXqvBarEdit*) { Guarded("TopicTools", [&] { (this->*aHandler)(); }); });
  };
  onUser("edBarTopicDescription", &TXqvMainTopicTools::edBarTopicDescriptionPropertiesEditValueChanged);
  onUser("edBarTopicId", &TXqvMainTopicTools::edBarTopicIdPropertiesEditValueChanged);
  onUser("edBarHelpContext", &TXqvMainTopicTools::edBarHelpContextPropertiesEditValueChanged);
  onUser("edBarTopicHeaderCustomText", &TXqvMainTopicTools::edBarTopicHeaderCustomTextPropertiesValidate);
  onUser("edBarTopicFooterCustomText", &TXqvMainTopicTools::edBarTopicFooterCustomTextPropertiesValidate);
  onUser("barComboFontName", &TXqvMainTopicTools::barComboFontNamePropertiesChange);
  onUser("barComboFontSize", &TXqvMainTopicTools::barComboFontSizeChange);
  onUser("barEdPictureWidth", &TXqvMainTopicTools::barEdPictureWidthChange);
  onUser("barEdPictureHeight", &TXqvMainTopicTools::barEdPictureHeightChange);
  onUser("barEdPicturePadding", &TXqvMainTopicTools::barEdPicturePaddingChange);
  onUser("barEdPictureMarginsLeftRight", &TXqvMainTopicTools::barEdPictureMarginsLeftRightChange);
  onUser("barEdPictureMarginsTopBottom", &TXqvMainTopicTools::barEdPictureMarginsTopBottomChange);
  onUser("barEdPictureId", &TXqvMainTopicTools::barEdImageIdPropertiesValidate);
  onUser("barEdPictureAltText", &TXqvMainTopicTools::barEdPictureAltTextPropertiesValidate);
  onUser("barEdPictureClassNames", &TXqvMainTopicTools::barEdPictureClassesPropertiesValidate);
  // A starting size until the first font notice arrives. It goes through SetText, so no font is
  // applied to any text.
  if (TXqvBarEdit* size = Edit("barComboFontSize")) size->SetText(QStringLiteral("10"));

  // Without the event service the boxes still write user edits, but nothing refreshes them from
  // outside, and the destructor has nothing to remove.
  if (!FEvents) return;
  // A shared copy of the service pointer, captured by the removers below, keeps the service alive
  // until they have run.
  auto ev = FEvents;
  const auto topic = ev->OnUICurrentTopicChanged().Add([this](const QString&, const QString& aCurrent) {
    // The id is stored before the guarded load, so even when loading fails, later edits go to the
    // new topic and not to the one just left.
    FCurrentTopicId = aCurrent;
    Guarded("TXqvMainTopicTools.UpdateTopicTools", [this] { UpdateTopicTools(); });
  });
  const auto description = ev->OnTopicDescriptionChanged().Add(
      [this](const QString& anId, const QString&, const QString& aNew) { DoOnTopicDescriptionChanged(anId, aNew); });
  const auto helpId = ev->OnTopicHelpIdChanged().Add(
      [this](const QString& anId, const QString&, const QString& aNew) { DoOnTopicHelpIdChanged(anId, aNew); });
  const auto helpContext = ev->OnTopicHelpContextChanged().Add(
      [this](const QString& anId, int, int aNew) { DoOnTopicHelpContextChanged(anId, aNew); });
  const auto font = ev->OnUICurrentEditorFontChanged().Add(
      [this](const QString& aName, double aSize) { DoOnUICurrentEditorFontChanged(aName, aSize); });
  const auto created = ev->OnAfterProjectNew().Add([this] { DoOnAfterProjectNew(); });
  const auto opened = ev->OnAfterProjectOpen().Add([this] { DoOnAfterProjectOpen(); });
  const auto saving = ev->OnBeforeProjectSave().Add([this] { DoOnBeforeProjectSave(); });
  const auto context = ev->OnTopicEditorContextToolsChanged().Add(
      [this](QObject*, TXqvEventEditorContext aContext) { DoOnTopicEditorContextToolsChanged(aContext); });
  const auto reset =
      ev->OnUIResetPreviouslySelectedTopicEditorItem().Add([this] { DoOnUIResetPreviouslySelectedTopicEditorItem(); });
  // A topic just loaded: the font boxes show the font at its caret, before
  // the editor ever had the focus.
  const auto ready = ev->OnTopicEditorReady().Add([this](QObject* anEditor) {
    // The event carries a plain QObject; an editor of another kind is ignored.
    auto* widget = dynamic_cast<TRVEditWidget*>(anEditor);
    if (!widget) return;
    const TRVStyle& style = widget->RichViewEdit().Style();
    // The style number is checked against the list before it is used as an index. Sizes are kept
    // in half points, so a stored 21 is shown as 10.5.
    const int text = widget->Editor().CurTextStyleNo();
    if (text >= 0 && text < style.TextStyles.Count())
      DoOnUICurrentEditorFontChanged(style.TextStyles[text].FontName, style.TextStyles[text].SizeDouble / 2.0);
  });
  // One remover for each subscription above. A new subscription needs its own entry here,
  // otherwise its handler would be called on a destroyed object.
  FUnsubscribe = {[ev, ready] { ev->OnTopicEditorReady().Remove(ready); },[ev, topic] { ev->OnUICurrentTopicChanged().Remove(topic); },
                  [ev, description] { ev->OnTopicDescriptionChanged().Remove(description); },
                  [ev, helpId] { ev->OnTopicHelpIdChanged().Remove(helpId); },
                  [ev, helpContext] { ev->OnTopicHelpContextChanged().Remove(helpContext); },
                  [ev, font] { ev->OnUICurrentEditorFontChanged().Remove(font); },
                  [ev, created] { ev->OnAfterProjectNew().Remove(created); },
                  [ev, opened] { ev->OnAfterProjectOpen().Remove(opened); },
                  [ev, saving] { ev->OnBeforeProjectSave().Remove(saving); },
                  [ev, context] { ev->OnTopicEditorContextToolsChanged().Remove(context); },
                  [ev, reset] { ev->OnUIResetPreviouslySelectedTopicEditorItem().Remove(reset); }};
}

TXqvMainTopicTools::~TXqvMainTopicTools() {
  // The removers run in the body, while the members the handlers use still exist.
  for (const auto& leave : FUnsubscribe) leave();
}

TXqvBarEdit* TXqvMainTopicTools::Edit(const char* aName) const {
  // Gives null both for an unknown name and for a bar item that is no edit box. Text then reads as
  // empty and SetText does nothing.
  return dynamic_cast<TXqvBarEdit*>(FManager->Item(QLatin1String(aName)));
}

QString TXqvMainTopicTools::Text(const char* aName) const {
  const TXqvBarEdit* e = Edit(aName);
  return e ? e->Text() : QString();
}

void TXqvMainTopicTools::SetText(const char* aName, const QString& aText) {
  if (TXqvBarEdit* e = Edit(aName)) e->SetText(aText);
}

// Checks the action whose index equals the value and unchecks the others; a value outside the
// array leaves none to be checked. setChecked raises toggled but not triggered, so code bound to
// triggered does not take a load for a click. The count must match the array's length.
void TXqvMainTopicTools::Check(const char* const* aActions, int aCount, int aValue) {
  for (int i = 0; i < aCount; ++i)
    if (QAction* a = FGeneral.Action(QLatin1String(aActions[i]))) a->setChecked(i == aValue);
}

QObject* TXqvMainTopicTools::DefaultEditor() const {
  IXqvRVAControlPanel* panel = FGeneral.RVAControlPanel();
  // The control is handed out as an interface, so the cast crosses over to its QObject side. The
  // result is null without a panel or without a default control, and callers test for that.
  return panel ? dynamic_cast<QObject*>(panel->GetDefaultControl()) : nullptr;
}

TRVEditWidget* TXqvMainTopicTools::DefaultWidget() const { return XqvRVADefaultWidget(FGeneral.RVAControlPanel()); }

// Runs the work and logs a standard exception under the given place name, so that one failing
// handler does not end the event that called it. Without a logging service the exception is
// dropped silently; other exception types pass through.
void TXqvMainTopicTools::Guarded(const char* aWhere, const std::function<void()>& aWork) {
  try {
    aWork();
  } catch (const std::exception& e) {
    if (auto log = Service<IXqvServiceDebugLogging>()) log->LogException(e, QLatin1String(aWhere));
  }
}

void TXqvMainTopicTools::Beep() {
  if (OnBeep)
    OnBeep();
  else
    QApplication::beep();
}

// ---- topic tools --------------------------------------------------------------------------

void TXqvMainTopicTools::UpdateTopicTools() {
  // These values stay when there is no current topic or no open project: the first action of each
  // group is checked, the texts are empty and the help context shows 0.
  int kind = 0, helpContext = 0, headerKind = 0, footerKind = 0, visibility = 0;
  QString description, helpId, headerText, footerText;
  if (!FCurrentTopicId.isEmpty() && XqvTopics && TXqvProjects::GetProjectIsOpen()) {
    // Everything is read before the bars are touched, so an exception while reading leaves the
    // boxes as they were.
    kind = XqvTopics->GetTopicKind(FCurrentTopicId);
    helpContext = XqvTopics->GetTopicHelpContext(FCurrentTopicId);
    headerKind = XqvTopics->GetTopicHeaderKind(FCurrentTopicId);
    footerKind = XqvTopics->GetTopicFooterKind(FCurrentTopicId);
    visibility = XqvTopics->GetTopicVisibility(FCurrentTopicId);
    description = XqvTopics->GetTopicDescription(FCurrentTopicId);
    helpId = XqvTopics->GetTopicHelpId(FCurrentTopicId);
    headerText = XqvTopics->GetTopicHeaderText(FCurrentTopicId);
    footerText = XqvTopics->GetTopicFooterText(FCurrentTopicId);
  }
  FManager->BeginUpdate();
  // Ends the bar update on every way out, so that an exception cannot leave the bar manager
  // suspended.
  struct TEnd {
    TXqvBarManager* M;
    ~TEnd() { M->EndUpdate(); }
  } end{FManager};
  SetText("edBarTopicDescription", description);
  SetText("edBarTopicId", helpId);
  SetText("edBarHelpContext", QString::number(helpContext));
  SetText("edBarTopicHeaderCustomText", headerText);
  SetText("edBarTopicFooterCustomText", footerText);
  Check(kKinds, 4, kind);
  Check(kHeaders, 3, headerKind);
  Check(kFooters, 3, footerKind);
  Check(kVisibility, 3, visibility);
  // Kind 1 is the custom entry of the header and footer arrays; the text box can be edited for
  // that kind alone.
  if (TXqvBarEdit* e = Edit("edBarTopicHeaderCustomText")) e->SetEnabled(headerKind == 1);
  if (TXqvBarEdit* e = Edit("edBarTopicFooterCustomText")) e->SetEnabled(footerKind == 1);
}

// Unlike the other topic edits, this one writes to all selected topics, not just the current one.
void TXqvMainTopicTools::edBarTopicDescriptionPropertiesEditValueChanged() {
  if (!XqvUI || !XqvTopics || !TXqvProjects::GetProjectIsOpen()) return;
  const QString text = Text("edBarTopicDescription");
  QString currentOld;
  bool currentChanged = false;
  const auto each = [&](const QString& aTopicId) {
    if (aTopicId.isEmpty()) return false;
    // Topic ids are compared without regard to case. The old text has to be read before the store
    // below overwrites it, as the notice at the end passes it on; an unchanged text gives no
    // notice.
    if (aTopicId.compare(FCurrentTopicId, Qt::CaseInsensitive) == 0) {
      currentOld = XqvTopics->GetTopicDescription(aTopicId);
      currentChanged = currentOld != text;
    }
    XqvTopics->SetTopicDescription(aTopicId, text);
    return false;
  };
  if (modDataConnection) modDataConnection->BeginUpdateDataControls(kAllDataControls);
  {
    // The inner block ends the suspension before the notice is raised. If an outer caller still
    // holds a suspension, the count stays above 0 and no notice is given here.
    struct TEnd {
      ~TEnd() {
        if (modDataConnection) modDataConnection->EndUpdateDataControls(kAllDataControls);
      }
    } end;
    XqvUI->ForEachSelectedTopicDo(each);
  }
  // The suspension silences the change notices; the current topic's is
  // given once the controls are back, so that its other views follow.
  if (currentChanged && FEvents && !(modDataConnection && modDataConnection->DataControlsUpdateCount() > 0))
    FEvents->OnTopicDescriptionChanged().Invoke(FCurrentTopicId, currentOld, text);
}

void TXqvMainTopicTools::edBarTopicIdPropertiesEditValueChanged() {
  if (FCurrentTopicId.isEmpty() || !XqvTopics || !TXqvProjects::GetProjectIsOpen()) return;
  // The content API makes the id unique and announces what it stored,
  // which the mirror below shows.
  XqvTopics->SetTopicHelpId(FCurrentTopicId, Text("edBarTopicId"));
}

void TXqvMainTopicTools::edBarHelpContextPropertiesEditValueChanged() {
  if (FCurrentTopicId.isEmpty() || !XqvTopics || !TXqvProjects::GetProjectIsOpen()) return;
  bool ok = false;
  // The box takes a plain decimal number: " 42 " stores 42, while an empty box or "12a" stores 0.
  const int n = Text("edBarHelpContext").trimmed().toInt(&ok);
  XqvTopics->SetTopicHelpContext(FCurrentTopicId, ok ? n : 0);
}

void TXqvMainTopicTools::edBarTopicHeaderCustomTextPropertiesValidate() {
  if (FCurrentTopicId.isEmpty() || !XqvTopics || !TXqvProjects::GetProjectIsOpen()) return;
  // The controls stay suspended until the function returns, so both the store and the refresh of
  // the box fall within the suspension.
  if (modDataConnection) modDataConnection->BeginUpdateDataControls(kAllDataControls);
  struct TEnd {
    ~TEnd() {
      if (modDataConnection) modDataConnection->EndUpdateDataControls(kAllDataControls);
    }
  } end;
  // The box is read first, then the text is stored, and what the store returns goes back into the
  // box. The user thus sees the text as the content API handed it back.
  SetText("edBarTopicHeaderCustomText", XqvTopics->SetTopicHeaderText(FCurrentTopicId, Text("edBarTopicHeaderCustomText")));
}

void TXqvMainTopicTools::edBarTopicFooterCustomTextPropertiesValidate() {
  if (FCurrentTopicId.isEmpty() || !XqvTopics || !TXqvProjects::GetProjectIsOpen()) return;
  if (modDataConnection) modDataConnection->BeginUpdateDataControls(kAllDataControls);
  struct TEnd {
    ~TEnd() {
      if (modDataConnection) modDataConnection->EndUpdateDataControls(kAllDataControls);
    }
  } end;
  SetText("edBarTopicFooterCustomText", XqvTopics->SetTopicFooterText(FCurrentTopicId, Text("edBarTopicFooterCustomText")));
}

void TXqvMainTopicTools::DoOnTopicDescriptionChanged(const QString& aTopicId, const QString& aNew) {
  // Notices about other topics are ignored, since the box shows the current topic alone. A notice
  // that follows from the user's own edit ends here, because SetText raises no user edit.
  if (aTopicId.compare(FCurrentTopicId, Qt::CaseInsensitive) == 0) SetText("edBarTopicDescription", aNew);
}

void TXqvMainTopicTools::DoOnTopicHelpIdChanged(const QString& aTopicId, const QString& aNew) {
  if (aTopicId.compare(FCurrentTopicId, Qt::CaseInsensitive) == 0) SetText("edBarTopicId", aNew);
}

void TXqvMainTopicTools::DoOnTopicHelpContextChanged(const QString& aTopicId, int aNew) {
  if (aTopicId.compare(FCurrentTopicId, Qt::CaseInsensitive) == 0) SetText("edBarHelpContext", QString::number(aNew));
}

// ---- font tools ---------------------------------------------------------------------------

int TXqvMainTopicTools::HalfPointsOf(const QString& aText) {
  bool ok = false;
  // Reads the number in the user's locale, the same one that formats the size for the box, so a
  // displayed size can be read back.
  double size = QLocale().toDouble(aText.trimmed(), &ok);
  // Text that is no number becomes -1 and so returns -2, which the caller's test for values below
  // 1 rejects.
  if (!ok) size = -1;
  // Half to even: the default rounding mode of the floating-point unit.
  return static_cast<int>(std::nearbyint(size * 2));
}

// The selection's text styles with one property changed (an equal style is
// reused), as one undoable conversion; the font dialog's other properties
// stay as they are.
bool TXqvMainTopicTools::ApplyFont(const std::function<void(TFontInfo&)>& aChange) {
  // Returns false when there is no editor; otherwise it returns what the action's execution
  // reports.
  TRVEditWidget* widget = DefaultWidget();
  if (!widget) return false;
  // Marks the conversion as this method's own. The temporary handler compares it and leaves
  // conversions with another code alone.
  constexpr int kFontConversion = -0x52564645;
  const TRVAHandler handler(QStringLiteral("rvActionFontEx"), [&](TRVEditWidget& w) {
    TRVEditor& e = w.Editor();
    // The editor has a single conversion handler, so the present one is set aside and put back
    // afterwards.
    TRVEditor::TRVStyleConversionEvent saved = e.OnStyleConversion;
    e.OnStyleConversion = [&](TRVEditor& ed, int aStyleNo, int aCode, bool, int& aNew) {
      if (aCode != kFontConversion) return;
      TRVStyle& st = ed.Style();
      // The change is made on a copy, because other text may share the style; editing the list
      // entry itself would alter that text too.
      TFontInfo copy = st.TextStyles[aStyleNo];
      aChange(copy);
      // Nothing to convert: aNew keeps the value it came with and no style is added.
      if (copy.IsEqual(st.TextStyles[aStyleNo])) return;
      copy.Standard = false;
      aNew = st.TextStyles.FindOrAdd(copy);
    };
    // Puts the earlier handler back on exceptions too. The temporary one refers to locals and to
    // aChange, so it must not stay installed after this call.
    struct TRestore {
      TRVEditor& E;
      TRVEditor::TRVStyleConversionEvent& Saved;
      ~TRestore() { E.OnStyleConversion = std::move(Saved); }
    } restore{e, saved};
    e.ApplyStyleConversion(kFontConversion);
  });
  const bool done = RVAExecute(handler, *widget);
  // The user typed in the ribbon, so the focus goes back to the text whether or not the change was
  // applied.
  widget->setFocus();
  return done;
}

void TXqvMainTopicTools::barComboFontNamePropertiesChange() {
  // Does nothing while the box is being filled from the caret; otherwise merely moving the caret
  // could apply a font to the selection.
  if (FUpdatingFontCombo || !XqvUI || !XqvUI->GetTopicEditorObject()) return;
  const QString name = Text("barComboFontName").trimmed();
  if (name.isEmpty()) return;
  ApplyFont([&](TFontInfo& f) { f.FontName = name; });
}

void TXqvMainTopicTools::barComboFontSizeChange() {
  if (FUpdatingFontCombo || !DefaultWidget()) return;
  const int halfPoints = HalfPointsOf(Text("barComboFontSize"));
  // Covers text that is no number as well as zero and negative sizes: the user hears a beep and
  // the selection keeps its size.
  if (halfPoints < 1) {
    Beep();
    return;
  }
  // The style's size is in half points, so the value is stored undivided: 10.5 in the box becomes
  // 21.
  ApplyFont([&](TFontInfo& f) { f.SizeDouble = halfPoints; });
}

void TXqvMainTopicTools::DoOnUICurrentEditorFontChanged(const QString& aFontName, double aFontSize) {
  // A notice that arrives while the boxes are being filled is dropped, so the guard below cannot
  // be cleared early by a nested call.
  if (FUpdatingFontCombo) return;
  FUpdatingFontCombo = true;
  struct TEnd {
    bool& F;
    ~TEnd() { F = false; }
  } end{FUpdatingFontCombo};
  SetText("barComboFontName", aFontName);
  // Up to six significant digits without trailing zeros: 10.0 shows as 10, and 10.5 with the
  // locale's decimal sign.
  SetText("barComboFontSize", QLocale().toString(aFontSize, 'g', 6));
}

void TXqvMainTopicTools::DoOnAfterProjectNew() {
  // A new project starts with an empty list, so fonts of the project before it do not carry over.
  if (FDevExpress) FDevExpress->BarEditItem_SetMRUFontNames(Edit("barComboFontName"), {});
}

void TXqvMainTopicTools::DoOnAfterProjectOpen() {
  if (!FDevExpress || !XqvProjects || !XqvProjectsMeta) return;
  FDevExpress->BarEditItem_SetMRUFontNames(
      Edit("barComboFontName"),
      XqvProjectsMeta->GetItemMetaListValue(XqvProjects->GetProjectId(), QLatin1String(kFontMRU)));
}

void TXqvMainTopicTools::DoOnBeforeProjectSave() {
  if (!FDevExpress || !XqvProjects || !XqvProjectsMeta) return;
  // Stored only when it changed: a save writes nothing the author did not.
  const QString project = XqvProjects->GetProjectId();
  const QStringList names = FDevExpress->BarEditItem_GetMRUFontNames(Edit("barComboFontName"));
  // The comparison includes the order, so using an old font again, which may only move it within
  // the list, also counts as a change.
  if (names == XqvProjectsMeta->GetItemMetaListValue(project, QLatin1String(kFontMRU))) return;
  XqvProjectsMeta->SetItemMetaListValue(project, QLatin1String(kFontMRU), names);
}

// ---- picture tools ------------------------------------------------------------------------

// Loads boxes of the picture tools inside one bar update, with the user-edit
// handlers off (both undone on every way out).
void TXqvMainTopicTools::LoadPictureTools(QObject* anEditor, bool doAll) {
  FManager->BeginUpdate();
  // The flag goes up before the first box is set, as the picture handlers test it and would
  // otherwise write half-loaded values back into the picture.
  FUpdatingPictureTools = true;
  struct TEnd {
    TXqvBarManager* M;
    bool& F;
    ~TEnd() {
      F = false;
      M->EndUpdate();
    }
  } end{FManager, FUpdatingPictureTools};
  SetText("barEdPictureWidth", QString::number(XqvEditor->GetCurrentPictureWidth(anEditor, true)));
  SetText("barEdPictureHeight", QString::number(XqvEditor->GetCurrentPictureHeight(anEditor, true)));
  // After a change of size only width and height need a refresh; the other boxes keep what they
  // show.
  if (!doAll) return;
  // Counts full loads only; refreshes of width and height stop before this line.
  ++FPictureLoads;
  SetText("barEdPictureAltText", XqvEditor->GetCurrentPictureAltText(anEditor));
  SetText("barEdPictureClassNames", XqvEditor->GetCurrentPictureClassNames(anEditor));
  SetText("barEdPictureId", XqvEditor->GetCurrentPictureId(anEditor));
  // The alignment is used as an index into kAlignments, so that array has to keep the order of the
  // enumeration.
  Check(kAlignments, 7, XqvEditor->GetCurrentPictureVAlign(anEditor));
  SetText("barEdPicturePadding", QString::number(XqvEditor->GetCurrentPicturePadding(anEditor)));
  SetText("barEdPictureMarginsLeftRight", QString::number(XqvEditor->GetCurrentPictureMarginLeftRight(anEditor)));
  SetText("barEdPictureMarginsTopBottom", QString::number(XqvEditor->GetCurrentPictureMarginTopBottom(anEditor)));
}

void TXqvMainTopicTools::UpdatePictureInfo() {
  QObject* editor = DefaultEditor();
  if (!editor || !XqvEditor) return;
  const TCustomRVItemInfo* item = XqvEditor->GetCurrentItem(editor);
  // Moving the caret within the same item reloads nothing. The pointer is kept for this comparison
  // alone and is not dereferenced here.
  if (item == FPreviouslySelectedItemInTopicEditor) return;
  FPreviouslySelectedItemInTopicEditor = item;
  LoadPictureTools(editor, true);
}

void TXqvMainTopicTools::UpdatePictureInfo_WidthAndHeight() {
  QObject* editor = DefaultEditor();
  if (!editor || !XqvEditor) return;
  // Loads without comparing items, because here the item is the same and its size has changed.
  LoadPictureTools(editor, false);
}

void TXqvMainTopicTools::DoOnUIResetPreviouslySelectedTopicEditorItem() {
  // Forgets the item, so the next UpdatePictureInfo loads the boxes even if the caret is still on
  // the same picture.
  FPreviouslySelectedItemInTopicEditor = nullptr;
}

void TXqvMainTopicTools::barEdPictureWidthChange() {
  QObject* editor = DefaultEditor();
  if (FUpdatingPictureTools || !editor || !XqvEditor) return;
  const QAction* constrain = FGeneral.Action(QStringLiteral("actnPictureConstrainProportions"));
  // A missing constrain action counts as switched off.
  XqvEditor->SetCurrentPictureWidth(editor, PixelsOf(Text("barEdPictureWidth")), constrain && constrain->isChecked());
  // Reads both dimensions back, since with constrained proportions a new width can change the
  // height too. It also replaces typed text such as "120 px" with the plain number.
  UpdatePictureInfo_WidthAndHeight();
}

void TXqvMainTopicTools::barEdPictureHeightChange() {
  QObject* editor = DefaultEditor();
  if (FUpdatingPictureTools || !editor || !XqvEditor) return;
  const QAction* constrain = FGeneral.Action(QStringLiteral("actnPictureConstrainProportions"));
  XqvEditor->SetCurrentPictureHeight(editor, PixelsOf(Text("barEdPictureHeight")), constrain && constrain->isChecked());
  UpdatePictureInfo_WidthAndHeight();
}

void TXqvMainTopicTools::SetPictureInt(const char* anEdit, const std::function<void(QObject*, int)>& aSet) {
  QObject* editor = DefaultEditor();
  if (FUpdatingPictureTools || !editor || !XqvEditor) return;
  // Padding and margins cannot go below 0: "-5" sets 0 and "8 px" sets 8. Unlike width and height,
  // the boxes are not read back afterwards.
  aSet(editor, qMax(0, PixelsOf(Text(anEdit))));
}

void TXqvMainTopicTools::barEdPicturePaddingChange() {
  SetPictureInt("barEdPicturePadding", [](QObject* e, int v) { XqvEditor->SetCurrentPicturePadding(e, v); });
}

void TXqvMainTopicTools::barEdPictureMarginsLeftRightChange() {
  SetPictureInt("barEdPictureMarginsLeftRight",
                [](QObject* e, int v) { XqvEditor->SetCurrentPictureMarginLeftRight(e, v); });
}

void TXqvMainTopicTools::barEdPictureMarginsTopBottomChange() {
  SetPictureInt("barEdPictureMarginsTopBottom",
                [](QObject* e, int v) { XqvEditor->SetCurrentPictureMarginTopBottom(e, v); });
}

void TXqvMainTopicTools::SetPictureText(const char* anEdit,
                                        void (TXqvEditor::*aSet)(QObject*, const QString&)) {
  // Takes the editor from the UI service, where the numeric boxes use the control panel's default
  // control. The text is passed on as typed, without trimming.
  QObject* editor = XqvUI ? XqvUI->GetTopicEditorObject() : nullptr;
  if (FUpdatingPictureTools || !editor || !XqvEditor) return;
  (XqvEditor->*aSet)(editor, Text(anEdit));
}

void TXqvMainTopicTools::barEdImageIdPropertiesValidate() {
  SetPictureText("barEdPictureId", &TXqvEditor::SetCurrentPictureId);
}

void TXqvMainTopicTools::barEdPictureAltTextPropertiesValidate() {
  SetPictureText("barEdPictureAltText", &TXqvEditor::SetCurrentPictureAltText);
}

void TXqvMainTopicTools::barEdPictureClassesPropertiesValidate() {
  SetPictureText("barEdPictureClassNames", &TXqvEditor::SetCurrentPictureClassNames);
}

// ---- contextual tabs ----------------------------------------------------------------------

void TXqvMainTopicTools::DoOnTopicEditorContextToolsChanged(const TXqvEventEditorContext& aContext) {
  TXqvRibbon* ribbon = FRibbon.barRibbon();
  // Both contextual tabs must exist before either is touched, so a notice that comes while the
  // ribbon is incomplete changes nothing.
  if (!ribbon || ribbon->ContextCount() < 2 || !FRibbon.PictureTools() || !FRibbon.TableTools()) return;
  FRibbon.PictureTools()->SetVisible(aContext.FInPicture);
  // The picture boxes are loaded only while the caret is in a picture. The load is guarded so that
  // a standard exception in it does not keep the table tab below from being updated.
  if (aContext.FInPicture) Guarded("TXqvMainTopicTools.UpdatePictureInfo", [this] { UpdatePictureInfo(); });
  FRibbon.TableTools()->SetVisible(aContext.FInTable);
}
