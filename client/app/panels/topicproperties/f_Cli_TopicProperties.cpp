/*
 * Shows the current topic's properties in a grid and stores each edit through the global content
 * API objects. The event bus drives it: a change of current topic stores the new id and refills
 * the grid, while changes to single values update the matching row or, for custom properties,
 * refill. Edits run the other way, from the grid's callback to the API. Adding, renaming and
 * deleting custom properties only call the API, and the grid catches up through the
 * custom-properties event. The name of the focused custom row is the state that ties grid and
 * toolbar together, since it decides what rename and delete act on.
 */
#include "f_Cli_TopicProperties.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

#include "Xqv.Cli.Forms.ListEditor.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsMeta.h"
#include "u_Cli_Func_TopicsProperties.h"
#include "u_Cli_Func_UI.h"

namespace {

// Row names are fixed: the grid finds its system rows by them.
const char* const kGrpSystem = "xqv_grp_5y5t3m_xqv";
const char* const kGrpHtml = "xqv_grp_h7ml_xqv";
const char* const kGrpReport = "xqv_grp_r3p0rt_xqv";
const char* const kGrpCustom = "xqv_grp_cu5t0m_xqv";
const char* const kRowDescription = "xqv_sys_d35cr1pt10n_xqv";
const char* const kRowHelpId = "xqv_sys_h31p1d_xqv";
const char* const kRowHelpContext = "xqv_sys_h31pctx_xqv";
const char* const kRowAliases = "xqv_sys_h3lpaliases_xqv";
const char* const kRowPageBreak = "xqv_sys_p4g3brak3b3fore_xqv";
// Unlike the row names above, these two are keys of the topic's stored metadata: under another
// spelling, values already stored would no longer be found.
const char* const kAliases = "Aliases";
const char* const kPageBreakBefore = "PageBreakBefore";

// A bool is taken as it is; other values go by their trimmed text. " True " and "2" give true,
// while "0", "yes" and a null value give false.
bool TextToBool(const QVariant& aValue) {
  if (aValue.typeId() == QMetaType::Bool) return aValue.toBool();
  const QString t = aValue.toString().trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  bool ok = false;
  const int n = t.toInt(&ok);
  return ok && n != 0;
}

// The result can be null, so the panel checks each service pointer before it uses it.
template <class I>
std::shared_ptr<I> Service() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

}  // namespace

TfrmTopicProperties::TfrmTopicProperties(QWidget* aParent) : TXqvFrame(aParent) {
  setObjectName(QStringLiteral("frmTopicProperties"));
  FSvcDevExpress = Service<IXqvCliServiceDevExpress>();
  FSvcEvents = Service<IXqvCliServiceEvents>();
  FSvcUserNotification = Service<IXqvCliServiceUserNotification>();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FBar = new QToolBar(XqvTr("Topic properties"), this);
  FBar->setObjectName(QStringLiteral("barTopicProperties"));
  FBar->setMovable(false);
  FBar->setFloatable(false);
  FBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  layout->addWidget(FBar);
  const TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  // The inner lambda copies the member pointer because it outlives this call; the names and the
  // icon are used at once, so the outer lambda may capture by reference.
  const auto action = [&](const char* aName, const char* aCaption, int anImage, void (TfrmTopicProperties::*aRun)()) {
    auto* a = new QAction(XqvTr(aCaption), this);
    a->setObjectName(QLatin1String(aName));
    if (small) a->setIcon(small->Icon(anImage));
    connect(a, &QAction::triggered, this, [this, aRun] { (this->*aRun)(); });
    return a;
  };
  FAdd = action("actnTopicCustomPropertyAdd", "Add custom property", 157,
                &TfrmTopicProperties::actnTopicCustomPropertyAddExecute);
  FRename = action("actnTopicCustomPropertyRename", "Rename custom property", 63,
                   &TfrmTopicProperties::actnTopicCustomPropertyRenameExecute);
  FDelete = action("actnTopicCustomPropertyDelete", "Delete custom property", 27,
                   &TfrmTopicProperties::actnTopicCustomPropertyDeleteExecute);
  FBar->addAction(FAdd);
  FBar->addAction(FRename);
  FBar->addSeparator();
  FBar->addAction(FDelete);

  FGrid = new TXqvVerticalGrid(this);
  FGrid->setObjectName(QStringLiteral("grdCustomTopicProperties"));
  FGrid->setFrameShape(QFrame::NoFrame);
  FGrid->SetRowHeaderWidth(101, 30);
  FGrid->SetValueMinWidth(50);
  if (FSvcDevExpress) FSvcDevExpress->SetupCommonProperties_VerticalGrid(FGrid);
  layout->addWidget(FGrid, 1);
  // Both callbacks are set before the first fill, so no row exists yet that could be edited or
  // focused without them.
  FGrid->OnEdited = [this](TXqvVerticalGridRow& aRow) { grdCustomTopicPropertiesEdited(aRow); };
  FGrid->OnFocusedRowChanged = [this](TXqvVerticalGridRow* aRow) { grdCustomTopicPropertiesItemChanged(aRow); };

  if (FSvcEvents) {
    // This shared copy goes into every unsubscribe closure below, which keeps the event service
    // alive until the destructor has run them.
    auto ev = FSvcEvents;
    // The panel's topic id comes from this event alone: until it first arrives the id is empty and
    // the grid has no rows.
    const auto topic = ev->OnUICurrentTopicChanged().Add([this](const QString&, const QString& aCurrent) {
      FCurrentTopicId = aCurrent;
      FillPropertyGrid();
    });
    const auto custom = ev->OnTopicCustomPropertiesChanged().Add([this](const QString& aTopicId) {
      // An empty id names no topic in particular and counts as touching the current one, so it
      // refills too.
      if (!aTopicId.isEmpty() && !IsCurrentTopic(aTopicId)) return;
      // A custom row's own edit posts the change: its row must outlive the
      // grid's edit, so the refill waits for the event loop.
      if (FInEdit)
        QMetaObject::invokeMethod(this, [this] { FillPropertyGrid(); }, Qt::QueuedConnection);
      else
        FillPropertyGrid();
    });
    // This handler and the next two set one row instead of refilling, because a refill would drop
    // the custom rows and the focused property's name. The row is tested because an event may
    // arrive before the first fill has made it.
    const auto description =
        ev->OnTopicDescriptionChanged().Add([this](const QString& aTopicId, const QString&, const QString& aNew) {
          if (IsCurrentTopic(aTopicId))
            if (TXqvVerticalGridRow* r = Row(kRowDescription)) r->SetValue(aNew);
        });
    const auto helpId =
        ev->OnTopicHelpIdChanged().Add([this](const QString& aTopicId, const QString&, const QString& aNew) {
          if (IsCurrentTopic(aTopicId))
            if (TXqvVerticalGridRow* r = Row(kRowHelpId)) r->SetValue(aNew);
        });
    const auto helpContext = ev->OnTopicHelpContextChanged().Add([this](const QString& aTopicId, int, int aNew) {
      if (IsCurrentTopic(aTopicId))
        if (TXqvVerticalGridRow* r = Row(kRowHelpContext)) r->SetValue(aNew);
    });
    // The actions follow the project's state.
    const auto opened = ev->OnAfterProjectOpen().Add([this] { UpdateActions(); });
    const auto created = ev->OnAfterProjectNew().Add([this] { UpdateActions(); });
    const auto closed = ev->OnAfterProjectClose().Add([this] { UpdateActions(); });
    // The handlers capture this panel, so each needs its removal here; a new subscription must be
    // added to the list as well, or the bus could call into a destroyed panel.
    FUnsubscribe = {[ev, topic] { ev->OnUICurrentTopicChanged().Remove(topic); },
                    [ev, custom] { ev->OnTopicCustomPropertiesChanged().Remove(custom); },
                    [ev, description] { ev->OnTopicDescriptionChanged().Remove(description); },
                    [ev, helpId] { ev->OnTopicHelpIdChanged().Remove(helpId); },
                    [ev, helpContext] { ev->OnTopicHelpContextChanged().Remove(helpContext); },
                    [ev, opened] { ev->OnAfterProjectOpen().Remove(opened); },
                    [ev, created] { ev->OnAfterProjectNew().Remove(created); },
                    [ev, closed] { ev->OnAfterProjectClose().Remove(closed); }};
  }
  UpdateActions();
}

TfrmTopicProperties::~TfrmTopicProperties() {
  // Runs in the destructor body, while the members the handlers use still exist.
  for (const auto& leave : FUnsubscribe) leave();
}

void TfrmTopicProperties::FocusContent() {
  if (FGrid->isVisible() && FGrid->isEnabled()) FGrid->setFocus();
}

TXqvVerticalGridRow* TfrmTopicProperties::Row(const char* aName) const {
  return FGrid->RowByName(QLatin1String(aName));
}

// Asks the UI object for the current topic rather than using the stored id, and ignores letter
// case. Without a UI object nothing matches.
bool TfrmTopicProperties::IsCurrentTopic(const QString& aTopicId) const {
  return XqvUI && aTopicId.compare(XqvUI->GetCurrentTopic(), Qt::CaseInsensitive) == 0;
}

QString TfrmTopicProperties::AliasesText(const QString& aValue) {
  // One more than the number of bars: "a|b|c" has two and gives 3, "a" gives 1. Empty text is
  // handled apart, since it would otherwise count as one alias.
  const int count = aValue.isEmpty() ? 0 : aValue.count(QLatin1Char('|')) + 1;
  return QString::asprintf(qPrintable(XqvTr("%d alias(es)")), count);
}

// Builds the fixed rows on the first call, then loads the stored values and rebuilds the custom
// rows on every call.
void TfrmTopicProperties::FillPropertyGrid() {
  FGrid->BeginUpdate();
  // Ends the grid's update on every way out, including the early return below.
  struct TEnd {
    TXqvVerticalGrid* G;
    ~TEnd() { G->EndUpdate(); }
  } end{FGrid};
  if (FGrid->RowCount() == 0) {
    TXqvVerticalGridRow* system = FGrid->AddCategory(QLatin1String(kGrpSystem), XqvTr("System Properties"));
    TXqvVerticalGridRow* html = FGrid->AddCategory(QLatin1String(kGrpHtml), XqvTr("HTML Properties"));
    TXqvVerticalGridRow* report = FGrid->AddCategory(QLatin1String(kGrpReport), XqvTr("Word/PDF Properties"));
    FGrid->AddCategory(QLatin1String(kGrpCustom), XqvTr("Custom Properties"));
    FGrid->AddRow(system, QLatin1String(kRowDescription), XqvTr("Description"), TXqvGridEditor::geText, QString());
    FGrid->AddRow(system, QLatin1String(kRowHelpId), XqvTr("Help id"), TXqvGridEditor::geText, QString());
    FGrid->AddRow(system, QLatin1String(kRowHelpContext), XqvTr("Help context"), TXqvGridEditor::geSpin, 0);
    TXqvVerticalGridRow* aliases =
        FGrid->AddRow(html, QLatin1String(kRowAliases), XqvTr("Aliases"), TXqvGridEditor::geButton, QString());
    aliases->SetReadOnly(true);
    // Only the display is a count; the row's value stays the joined text, so "a|b" is shown as 2
    // aliases.
    aliases->DisplayText = [](const QVariant& aValue) { return AliasesText(aValue.toString()); };
    aliases->OnButtonClick = [this](TXqvVerticalGridRow&) { EditAliases(); };
    FGrid->AddRow(report, QLatin1String(kRowPageBreak), XqvTr("Page break before"), TXqvGridEditor::geCheck, false);
  }
  // Comes after the rows are made, so the fixed rows exist even without a topic, and before the
  // API calls, which need an open project.
  if (FCurrentTopicId.isEmpty() || !TXqvProjects::GetProjectIsOpen() || !XqvTopics) return;
  Row(kRowAliases)->SetValue(XqvTopicsMeta->GetItemMetaStringValue(FCurrentTopicId, QLatin1String(kAliases)));
  Row(kRowDescription)->SetValue(XqvTopics->GetTopicDescription(FCurrentTopicId));
  Row(kRowHelpId)->SetValue(XqvTopics->GetTopicHelpId(FCurrentTopicId));
  Row(kRowHelpContext)->SetValue(XqvTopics->GetTopicHelpContext(FCurrentTopicId));
  Row(kRowPageBreak)
      ->SetValue(XqvTopicsMeta->GetItemMetaBoolValue(FCurrentTopicId, QLatin1String(kPageBreakBefore), false));

  // Custom rows are rebuilt from nothing because properties may have been added, renamed or
  // deleted since the last fill.
  TXqvVerticalGridRow* custom = Row(kGrpCustom);
  for (TXqvVerticalGridRow* r : FGrid->RowsOf(custom)) FGrid->RemoveRow(r);
  // The row this name came from is gone; clearing it lets UpdateActions disable rename and delete
  // until a custom row is focused again.
  FCurrentlyEditedCustomProperty.clear();
  // The row name is a fresh id and the property's key goes into the caption, which is where the
  // edit and focus handlers read it.
  for (const TXqvTopicsPropertyInfo& p : XqvTopicsProperties->GetTopicCustomPropertiesList(FCurrentTopicId))
    FGrid->AddRow(custom, QStringLiteral("cst") + NewCompactId(), p.key, TXqvGridEditor::geText, p.value);
  UpdateActions();
}

// Custom rows are recognised by their category, since their names are generated; the fixed rows
// are told apart by name.
void TfrmTopicProperties::grdCustomTopicPropertiesEdited(TXqvVerticalGridRow& aRow) {
  if (aRow.IsCategory() || FCurrentTopicId.isEmpty() || !TXqvProjects::GetProjectIsOpen()) return;
  const QString text = aRow.Value().isNull() ? QString() : aRow.Value().toString();
  if (aRow.Category() == Row(kGrpCustom)) {
    // While this is set, the change event raised by the call below queues its refill. Refilling at
    // once would remove the row that aRow still refers to. The guard resets the flag on every way
    // out.
    FInEdit = true;
    const struct TEnd {
      bool& F;
      ~TEnd() { F = false; }
    } end{FInEdit};
    XqvTopicsProperties->SetTopicCustomPropertyValue(FCurrentTopicId, aRow.Caption(), text);
    return;
  }
  const QString name = aRow.Name();
  if (name == QLatin1String(kRowDescription)) {
    XqvTopics->SetTopicDescription(FCurrentTopicId, text);
    // Reading back makes the row show what the API kept, should that differ from what was typed.
    aRow.SetValue(XqvTopics->GetTopicDescription(FCurrentTopicId));
  } else if (name == QLatin1String(kRowHelpId)) {
    XqvTopics->SetTopicHelpId(FCurrentTopicId, text);
    aRow.SetValue(XqvTopics->GetTopicHelpId(FCurrentTopicId));
  } else if (name == QLatin1String(kRowHelpContext)) {
    // Text that is not a whole number converts to 0, so "abc" is passed on as 0.
    XqvTopics->SetTopicHelpContext(FCurrentTopicId, text.toInt());
    aRow.SetValue(XqvTopics->GetTopicHelpContext(FCurrentTopicId));
  } else if (name == QLatin1String(kRowAliases)) {
    XqvTopicsMeta->SetItemMetaStringValue(FCurrentTopicId, QLatin1String(kAliases), text);
  } else if (name == QLatin1String(kRowPageBreak)) {
    // Passes the value itself rather than its text, so a bool from the check box needs no parsing.
    XqvTopicsMeta->SetItemMetaBoolValue(FCurrentTopicId, QLatin1String(kPageBreakBefore), TextToBool(aRow.Value()));
  }
}

void TfrmTopicProperties::grdCustomTopicPropertiesItemChanged(TXqvVerticalGridRow* aRow) {
  // A null row, a category or a fixed row gives an empty name, which means no custom property is
  // focused.
  FCurrentlyEditedCustomProperty =
      aRow && !aRow->IsCategory() && aRow->Category() == Row(kGrpCustom) ? aRow->Caption() : QString();
  UpdateActions();
}

void TfrmTopicProperties::EditAliases() {
  if (FCurrentTopicId.isEmpty() || !TXqvProjects::GetProjectIsOpen()) return;
  const QString value = XqvTopicsMeta->GetItemMetaStringValue(FCurrentTopicId, QLatin1String(kAliases));
  // Splitting an empty string would give a list with one empty entry, and the editor would open
  // with a blank alias.
  QStringList list = value.isEmpty() ? QStringList() : value.split(QLatin1Char('|'));
  auto* dialog = new TwinListEditor(this);
  // Deletes the dialog on every return; its destructor also detaches it from this parent, so it is
  // not deleted twice.
  const std::unique_ptr<TwinListEditor> release(dialog);
  if (dialog->EditList(&list) != 1) return;
  const QString joined = list.join(QLatin1Char('|'));
  XqvTopicsMeta->SetItemMetaStringValue(FCurrentTopicId, QLatin1String(kAliases), joined);
  // No subscription of this panel covers aliases, so the row is updated by hand.
  Row(kRowAliases)->SetValue(joined);
}

void TfrmTopicProperties::Notify(const QString& aMessage) {
  if (FSvcUserNotification) FSvcUserNotification->NotifyUser(aMessage, mtError, {mbOK}, -1);
}

// True only when the query was confirmed with a non-empty answer; the answer is cleared first so
// that nothing left in the caller's variable gets through.
bool TfrmTopicProperties::Ask(const QString& aCaption, const QString& aPrompt, QString& anAnswer) {
  anAnswer.clear();
  if (!FSvcUserNotification ||
      !FSvcUserNotification->SelectQuery(aCaption, aPrompt + QLatin1Char(':'), {}, anAnswer, true, nullptr))
    return false;
  return !anAnswer.isEmpty();
}

void TfrmTopicProperties::actnTopicCustomPropertyAddExecute() {
  if (!TXqvProjects::GetProjectIsOpen() || !XqvUI) return;
  QString key;
  if (!Ask(XqvTr("New custom property"), XqvTr("Specify the name of the new custom property"), key)) return;
  // Read after the dialog has closed, so the property goes to the topic that is current at that
  // moment.
  const QString topic = XqvUI->GetCurrentTopic();
  if (topic.isEmpty()) return;
  // Adding uses the same call that stores an edit, so without this check an existing property
  // would have its value replaced by empty text.
  if (XqvTopicsProperties->GetTopicCustomPropertyExists(topic, key)) {
    Notify(XqvTr("This property already exists. Make sure that you choose a unique property name."));
    return;
  }
  XqvTopicsProperties->SetTopicCustomPropertyValue(topic, key, QString());
}

void TfrmTopicProperties::actnTopicCustomPropertyRenameExecute() {
  if (FCurrentTopicId.isEmpty() || FCurrentlyEditedCustomProperty.isEmpty()) return;
  QString key;
  if (!Ask(XqvTr("Rename custom property"), XqvTr("Specify the new name of the property"), key)) return;
  if (!XqvTopicsProperties->RenameTopicCustomProperty(FCurrentTopicId, FCurrentlyEditedCustomProperty, key))
    Notify(XqvTr("An error occurred while renaming this property. Make sure that the property exists first."));
}

void TfrmTopicProperties::actnTopicCustomPropertyDeleteExecute() {
  if (FCurrentTopicId.isEmpty() || FCurrentlyEditedCustomProperty.isEmpty() || !FSvcUserNotification) return;
  // The name is put in by plain replacement, so a percent sign in it is not read as a format
  // directive. Translations must keep the placeholder.
  const QString question =
      XqvTr("Delete the custom property \"%s\" ? This action cannot be undone.")
          .replace(QLatin1String("%s"), FCurrentlyEditedCustomProperty);
  // Any answer but Yes leaves the property alone, and without the notification service the method
  // has already returned, so nothing is deleted unasked.
  if (FSvcUserNotification->NotifyUser(question, mtConfirmation, {mbYes, mbNo}, -1) != mrYes) return;
  XqvTopicsProperties->DeleteTopicCustomProperty(FCurrentTopicId, FCurrentlyEditedCustomProperty);
}

void TfrmTopicProperties::UpdateActions() {
  const bool open = TXqvProjects::GetProjectIsOpen();
  FAdd->setEnabled(open);
  // Rename and delete need a focused custom property besides the open project, so they change with
  // the focus as well as with the project events.
  const bool custom = open && !FCurrentlyEditedCustomProperty.isEmpty();
  FRename->setEnabled(custom);
  FDelete->setEnabled(custom);
}

void RegisterFrameTopicProperties(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameTopicPropertiesPanel, TfrmTopicProperties>(aContainer);
}
