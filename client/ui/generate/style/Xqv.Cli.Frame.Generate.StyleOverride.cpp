/*
 * Lets the user override the project's styles for one build, with a table of styles on the left
 * and a description with links on the right. LoadStyleList joins the project's styles with the
 * overrides stored for the build, and focusing a row turns its content into the working copy
 * FCurrentlyEditedStyle. A link in the preview runs rvPreviewJump, which changes that copy, and
 * StoreEditedStyle then writes it as XML to the hidden content column and to the build. Ticks and
 * edits are handed on at once, so there is no separate save step. FLoading is set while code fills
 * the table, so that the table's signals aren't taken for user actions.
 */
#include "Xqv.Cli.Frame.Generate.StyleOverride.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Xqv.Cli.Frame.Generate.Header.h"
#include "Xqv.Cli.Frame.Generate.MetaBinding.h"
#include "Xqv.Cli.Frame.Generate.StyleOverride.Description.h"
#include "Xqv.Cli.Services.Api.Styles.h"
#include "Xqv.Cli.Services.Components.RichView.Xml.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.DialogActions.h"
#include "Xqv.RichText.DialogKit.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsStyles.h"
#include "u_Cli_Func_UI.h"

namespace {

// colContent is a hidden column with the override's XML, where empty means that the project's
// style is used unchanged. colCount isn't a column but their number.
enum TColumn { colOverridden, colKind, colName, colContent, colCount };

// 1 and 2 are the single kinds; any other number counts as both, here and in KindIcon.
QString KindText(int aKind) {
  switch (aKind) {
    case 1: return XqvTr("Paragraph");
    case 2: return XqvTr("Text");
    default: return XqvTr("Paragraph and text");
  }
}

// A small picture of the kind: a pilcrow for paragraphs, a letter for text.
QIcon KindIcon(int aKind) {
  QPixmap p(20, 16);
  // A new pixmap has undefined content, so it has to be cleared before anything is drawn.
  p.fill(Qt::transparent);
  QPainter painter(&p);
  QFont f = painter.font();
  f.setPixelSize(12);
  f.setBold(true);
  painter.setFont(f);
  const QString mark = aKind == 1 ? QStringLiteral("\u00B6") : aKind == 2 ? QStringLiteral("a") : QStringLiteral("\u00B6a");
  painter.drawText(p.rect(), Qt::AlignCenter, mark);
  return QIcon(p);
}

}  // namespace

TfrmStyleOverride::TfrmStyleOverride(QWidget* aParent)
    : TXqvFrame(aParent), FPanel(std::make_unique<TRVAControlPanel>()) {
  setObjectName(QStringLiteral("frmStyleOverride"));
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // These services may be absent: the methods test each pointer before using it, so the frame can
  // be built without them.
  FSvcApiStyles = c.TryResolve<IXqvCliServiceApiStyles>();
  FSvcRichViewXML = c.TryResolve<IXqvCliServiceRichViewXml>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(XqvGenerateFrameHeader(this, XqvTr("Override styles"),
                                           XqvTr("Change text, paragraph and hyperlink styles for this build only."), 22));
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* stylesGroup = new QWidget(splitter);
  auto* stylesLayout = new QVBoxLayout(stylesGroup);
  stylesLayout->setContentsMargins(0, 0, 0, 0);
  stylesLayout->addWidget(new QLabel(XqvTr("Overridden styles"), stylesGroup));

  auto* toolbar = new QToolBar(XqvTr("Style Override"), stylesGroup);
  toolbar->setObjectName(QStringLiteral("tbStyleOverride"));
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The object name matters beyond styling: Action finds an action by it, and UpdateActions relies
  // on that to enable and disable the ones that need a selection.
  const auto add = [this](QMenu* aMenu, const char* aName, const QString& aCaption, auto aRun) {
    QAction* a = aMenu->addAction(aCaption);
    a->setObjectName(QLatin1String(aName));
    QObject::connect(a, &QAction::triggered, this, aRun);
    return a;
  };
  // The toolbar owns the menu and the button. InstantPopup opens the menu on a plain click, as the
  // button has no action of its own.
  const auto subMenu = [toolbar](const char* aName, const QString& aCaption) {
    auto* menu = new QMenu(aCaption, toolbar);
    menu->setObjectName(QLatin1String(aName));
    auto* button = new QToolButton(toolbar);
    button->setText(aCaption);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(button);
    return menu;
  };
  QMenu* status = subMenu("mnuOverriddenStatus", XqvTr("Overridden status"));
  add(status, "actnOverrideAll", XqvTr("Override all"), [this] { SetOverridden(bkAll); });
  add(status, "actnOverrideNone", XqvTr("Override none"), [this] { SetOverridden(bkNone); });
  add(status, "actnInvertOverridden", XqvTr("Invert overridden status"), [this] { SetOverridden(bkInvert); });
  status->addSeparator();
  add(status, "actnOverrideSelection", XqvTr("Override selection"), [this] { SetOverridden(bkSelection); });
  add(status, "actnInvertSelection", XqvTr("Invert selection's overridden status"),
      [this] { SetOverridden(bkInvertSelection); });
  QMenu* reset = subMenu("mnuReset", XqvTr("Reset"));
  add(reset, "actnResetAll", XqvTr("Reset all"), [this] { ResetContents(true); });
  add(reset, "actnResetSelected", XqvTr("Reset selected"), [this] { ResetContents(false); });
  toolbar->addSeparator();
  FCopyMenu = subMenu("mnuCopyToBuild", XqvTr("Copy to build"));
  // Filled each time it opens, so it follows the current list of builds and leaves out the build
  // being edited at that moment.
  QObject::connect(FCopyMenu, &QMenu::aboutToShow, this, [this] { FillCopyToBuildMenu(); });
  stylesLayout->addWidget(toolbar);

  FStyles = new QTableWidget(0, colCount, stylesGroup);
  FStyles->setObjectName(QStringLiteral("grdStyles"));
  FStyles->setHorizontalHeaderLabels({XqvTr("Overridden"), XqvTr("Kind"), XqvTr("Name"), XqvTr("Content")});
  FStyles->setColumnHidden(colContent, true);
  FStyles->verticalHeader()->hide();
  FStyles->setSelectionBehavior(QAbstractItemView::SelectRows);
  FStyles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Stops names from being edited in place. The check boxes still work, since they depend on the
  // item's flags and not on the edit triggers.
  FStyles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FStyles->horizontalHeader()->setSectionResizeMode(colOverridden, QHeaderView::ResizeToContents);
  FStyles->horizontalHeader()->setSectionResizeMode(colKind, QHeaderView::ResizeToContents);
  FStyles->horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Stretch);
  stylesLayout->addWidget(FStyles, 1);

  auto* propertiesGroup = new QWidget(splitter);
  auto* propertiesLayout = new QVBoxLayout(propertiesGroup);
  propertiesLayout->setContentsMargins(0, 0, 0, 0);
  propertiesLayout->addWidget(new QLabel(XqvTr("Style properties"), propertiesGroup));
  FPreview = new TXqvDarkSkinView<QTextBrowser>(propertiesGroup);
  FPreview->setObjectName(QStringLiteral("rvPreview"));
  // The links are numbers and not pages. With opening switched off, a click just raises
  // anchorClicked and the description stays in place.
  FPreview->setOpenLinks(false);
  FPreview->setOpenExternalLinks(false);
  // The links' own blue (the skin's link colour would be fixed into the
  // description when it is written, and its dark shade would not read).
  FPreview->document()->setDefaultStyleSheet(QStringLiteral("a { color: #1565c0; }"));
  propertiesLayout->addWidget(FPreview, 1);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);

  QObject::connect(FPreview, &QTextBrowser::anchorClicked, this, [this](const QUrl& aUrl) {
    bool ok = false;
    // A link that isn't a number becomes -1, which rvPreviewJump ignores.
    const int tag = aUrl.toString().toInt(&ok);
    rvPreviewJump(ok ? tag : -1);
  });
  // The signal also comes when the focus moves between columns of one row. Without the row test
  // the working copy would be rebuilt for nothing.
  QObject::connect(FStyles, &QTableWidget::currentCellChanged, this, [this](int aRow, int, int aPrevious, int) {
    if (!FLoading && aRow != aPrevious) DoFocusedRowChanged();
  });
  // Raised for a change to any cell, so DoOverriddenChanged picks out the check box column itself.
  QObject::connect(FStyles, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* anItem) { DoOverriddenChanged(anItem); });
  QObject::connect(FStyles, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // Sets the state before any build is known: the selection actions are disabled and the preview
  // asks for a style to be selected.
  UpdateActions();
  UpdateStylePreview();
}

// Defined here, where TRVAControlPanel is a complete type, as destroying FPanel requires.
TfrmStyleOverride::~TfrmStyleOverride() = default;

// Searches the whole tree of children and gives nullptr for an unknown name.
QAction* TfrmStyleOverride::Action(const QString& aName) const { return findChild<QAction*>(aName); }

void TfrmStyleOverride::SetCurrentBuildId(const QString& aBuildId) {
  // Must be set first, because LoadStyleList reads the overrides of this build.
  FCurrentlyEditedBuildId = aBuildId;
  LoadStyleList();
  UpdateStylePreview();
}

// Reloads on every show, so styles changed elsewhere in the meantime appear. The price is that
// focus and selection are lost each time.
void TfrmStyleOverride::OnShow(bool aIsFirstTime) {
  TXqvFrame::OnShow(aIsFirstTime);
  FPreview->SetDarkMode(XqvUI && XqvUI->IsDarkSkin());
  LoadStyleList();
  UpdateStylePreview();
}

// Gives an empty string for a negative row or a missing item, so callers can pass currentRow
// directly.
QString TfrmStyleOverride::RowName(int aRow) const {
  const QTableWidgetItem* name = aRow >= 0 ? FStyles->item(aRow, colName) : nullptr;
  return name ? name->text() : QString();
}

QList<int> TfrmStyleOverride::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& i : FStyles->selectionModel()->selectedRows()) rows << i.row();
  // The selection model lists rows in no promised order; sorting makes the bulk actions run from
  // top to bottom.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TfrmStyleOverride::UpdateActions() {
  const bool selected = FStyles && FStyles->selectionModel() && FStyles->selectionModel()->hasSelection();
  for (const char* name : {"actnOverrideSelection", "actnInvertSelection", "actnResetSelected"})
    if (QAction* a = Action(QLatin1String(name))) a->setEnabled(selected);
}

// Fills the table with one row for each project style. It always ends with nothing focused and no
// working copy, so callers refresh the preview afterwards.
void TfrmStyleOverride::LoadStyleList() {
  FLoading = true;
  // A guard object, so the cleanup also runs when a service call throws. FLoading is cleared after
  // the focus and selection are gone; otherwise clearing the focus would run DoFocusedRowChanged.
  struct TDone {
    TfrmStyleOverride* F;
    ~TDone() {
      // Whatever happened, nothing is focused and so nothing is edited.
      F->FStyles->setCurrentCell(-1, -1);
      F->FStyles->clearSelection();
      F->FCurrentlyEditedStyle.reset();
      F->FLoading = false;
      F->UpdateActions();
    }
  } done{this};
  FStyles->setCurrentCell(-1, -1);
  FStyles->setRowCount(0);
  // Without a build or the styles service the list is empty, and the project's styles still
  // appear, all unticked and without content.
  const TXqvBuildStyleInfoArray overrides = XqvBuildsStyles && !FCurrentlyEditedBuildId.isEmpty()
                                                ? XqvBuildsStyles->GetBuildStyleList(FCurrentlyEditedBuildId)
                                                : TXqvBuildStyleInfoArray();
  const TXqvStyleArray styles = FSvcApiStyles ? FSvcApiStyles->GetStyleList({}) : TXqvStyleArray();
  // The project's styles decide the rows. A stored override whose name matches none of them isn't
  // shown, but nothing here removes it.
  for (const TXqvStyle& s : styles) {
    const TXqvBuildStyleInfo* found = nullptr;
    // Names are matched without regard to case, so "heading 1" finds "Heading 1". The first match
    // counts.
    for (const TXqvBuildStyleInfo& o : overrides)
      if (o.Name.compare(s.Name, Qt::CaseInsensitive) == 0) {
        found = &o;
        break;
      }
    const int row = FStyles->rowCount();
    FStyles->insertRow(row);
    auto* overridden = new QTableWidgetItem();
    overridden->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // Tick and content are independent: an override can be unticked and still keep its content for
    // later.
    overridden->setCheckState(found && found->Enabled ? Qt::Checked : Qt::Unchecked);
    auto* kind = new QTableWidgetItem();
    kind->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    kind->setIcon(KindIcon(s.Kind));
    kind->setToolTip(KindText(s.Kind));
    kind->setData(Qt::UserRole, s.Kind);
    auto* name = new QTableWidgetItem(s.Name);
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    auto* content = new QTableWidgetItem(found ? found->Content : QString());
    content->setFlags(Qt::ItemIsEnabled);
    FStyles->setItem(row, colOverridden, overridden);
    FStyles->setItem(row, colKind, kind);
    FStyles->setItem(row, colName, name);
    FStyles->setItem(row, colContent, content);
  }
}

// Looks the style up by the working copy's name on each call. The pointer comes from the service
// and isn't freed here; nullptr leads to a description without reset links.
TRVStyleTemplate* TfrmStyleOverride::ProjectStyle() const {
  return FCurrentlyEditedStyle && FSvcApiStyles ? FSvcApiStyles->GetStyleAsObject(FCurrentlyEditedStyle->Name) : nullptr;
}

void TfrmStyleOverride::DoFocusedRowChanged() {
  const int row = FStyles->currentRow();
  if (row < 0) {
    FCurrentlyEditedStyle.reset();
  } else if (TRVStyleTemplate* project = FSvcApiStyles ? FSvcApiStyles->GetStyleAsObject(RowName(row)) : nullptr) {
    const QString content = FStyles->item(row, colContent) ? FStyles->item(row, colContent)->text().trimmed() : QString();
    TRVStyleTemplate edited;
    // Empty content means nothing was customized yet, so editing starts from a copy of the
    // project's style.
    if (content.isEmpty()) {
      edited = *project;
    } else {
      // Unreadable content leaves the template as far as it was read.
      edited.Name = project->Name;
      edited.Kind = project->Kind;
      if (FSvcRichViewXML) {
        try {
          FSvcRichViewXML->DeserializeStyleTemplate(&edited, content);
        } catch (const std::exception&) {
        }
      }
    }
    // Done for both ways of making the copy, so the parent of the project's style isn't carried
    // into the override.
    edited.ParentId = -1;
    FCurrentlyEditedStyle = edited;
  }
  UpdateStylePreview();
}

// Replaces the whole document, so the links shown belong to the working copy as it is now. Without
// a copy there is a hint and no link to click.
void TfrmStyleOverride::UpdateStylePreview() {
  if (!FCurrentlyEditedStyle) {
    FPreview->setHtml(QStringLiteral("<p>%1</p>").arg(XqvTr("Select a style to override in the list.").toHtmlEscaped()));
    return;
  }
  FPreview->setHtml(XqvStyleOverrideDescription(*FCurrentlyEditedStyle, ProjectStyle()));
}

// Writes to the current row, so FCurrentlyEditedStyle must belong to that row when this is called.
// The row's tick isn't changed here.
void TfrmStyleOverride::StoreEditedStyle() {
  if (!FCurrentlyEditedStyle) return;
  const QString xml =
      FSvcRichViewXML ? FSvcRichViewXML->SerializeStyleTemplate(&*FCurrentlyEditedStyle, QString(), QString()) : QString();
  const int row = FStyles->currentRow();
  if (row >= 0 && FStyles->item(row, colContent)) {
    // setText raises itemChanged; the flag marks the change as the frame's own.
    FLoading = true;
    FStyles->item(row, colContent)->setText(xml);
    FLoading = false;
    if (XqvBuildsStyles) XqvBuildsStyles->SetBuildStyleContent(FCurrentlyEditedBuildId, RowName(row), xml);
  }
  UpdateStylePreview();
}

// aFont is changed only when the dialog is confirmed. aChanged then tells which hover properties
// got a new value, so the caller can add exactly those to the valid set.
bool TfrmStyleOverride::EditHover(TFontInfo& aFont, TRVPropertySet& aChanged) {
  TRVADialog d(*FPanel, QStringLiteral("dlgHyperlinkHover"), XqvTr("Hyperlink Hover"), this);
  TRVAColorButton* color = d.AddColor(d.Form(), QStringLiteral("btnHoverColor"), XqvTr("&Text colour:"), aFont.HoverColor, true);
  TRVAColorButton* back =
      d.AddColor(d.Form(), QStringLiteral("btnHoverBackColor"), XqvTr("&Background colour:"), aFont.HoverBackColor, true);
  QCheckBox* underline = d.AddCheck(d.Form(), QStringLiteral("chkHoverUnderline"), XqvTr("&Underline"),
                                    (aFont.HoverEffects & rvheUnderline) != 0);
  TRVAColorButton* underlineColor = d.AddColor(d.Form(), QStringLiteral("btnHoverUnderlineColor"),
                                               XqvTr("Underline &colour:"), aFont.HoverUnderlineColor, true);
  if (!d.Run()) return false;
  const TFontInfo before = aFont;
  aFont.HoverColor = TRVColor(color->Color());
  aFont.HoverBackColor = TRVColor(back->Color());
  // Sets or clears the underline bit alone and keeps the other effect bits. The cast is needed
  // because the bit operators work in int.
  aFont.HoverEffects = underline->isChecked() ? quint8(aFont.HoverEffects | rvheUnderline)
                                              : quint8(aFont.HoverEffects & ~rvheUnderline);
  aFont.HoverUnderlineColor = TRVColor(underlineColor->Color());
  aChanged = 0;
  if (before.HoverColor != aFont.HoverColor) aChanged |= RVProp(rvfiHoverColor);
  if (before.HoverBackColor != aFont.HoverBackColor) aChanged |= RVProp(rvfiHoverBackColor);
  // The underline bit is the one part of the effects changed above, so any difference in the whole
  // value means that the underline changed.
  if (before.HoverEffects != aFont.HoverEffects) aChanged |= RVProp(rvfiHoverUnderline);
  if (before.HoverUnderlineColor != aFont.HoverUnderlineColor) aChanged |= RVProp(rvfiHoverUnderlineColor);
  return true;
}

// Carries out one link of the description. A case that changed the style breaks out to
// StoreEditedStyle at the end; a cancelled dialog, a missing project style or an unknown number
// returns before that, so nothing is stored.
void TfrmStyleOverride::rvPreviewJump(int aTag) {
  if (!FCurrentlyEditedStyle) return;
  // A reference into FCurrentlyEditedStyle, so the cases below change the working copy in place.
  TRVStyleTemplate& t = *FCurrentlyEditedStyle;
  const TRVStyleTemplate* project = ProjectStyle();
  // Holds the address of the working copy, not a copy of it, so the service is given the same
  // template that is stored afterwards.
  const QVariant asVariant = QVariant::fromValue(&t);
  const bool paragraphs = XqvStyleFormatsParagraphs(t);
  TRVPropertySet changed = 0;
  switch (aTag) {
    case solEditText: {
      // The dialog works on a copy, so cancelling it leaves the style untouched.
      TFontInfo font = t.TextStyle;
      if (!RVAFontDialog(*FPanel, this, font, changed)) return;
      t.TextStyle = font;
      // Added to the set and not assigned, so properties set by earlier edits stay set.
      t.ValidTextProperties |= changed;
      break;
    }
    case solResetText:
      if (!project) return;
      XqvResetStyleText(t, *project);
      // Has to come after the reset, which replaced the valid set with the project's whole one
      // although the hover values were kept.
      if (FSvcApiStyles) FSvcApiStyles->UpdateModifiedTextProperties(asVariant);
      break;
    case solEditParagraph: {
      // The description offers this link just for styles that format paragraphs; the test keeps
      // the rule here as well.
      if (!paragraphs) return;
      TParaInfo para = t.ParaStyle;
      if (!RVAParagraphDialog(*FPanel, this, para, changed)) return;
      t.ParaStyle = para;
      t.ValidParaProperties |= changed;
      break;
    }
    case solResetParagraph:
      if (!project) return;
      XqvResetStyleParagraph(t, *project);
      if (FSvcApiStyles) FSvcApiStyles->UpdateModifiedParagraphProperties(asVariant);
      break;
    case solEditBorder: {
      if (!paragraphs) return;
      // The border belongs to the paragraph settings, so the dialog gets a copy of all of them and
      // its changes go into ValidParaProperties.
      TParaInfo para = t.ParaStyle;
      if (!RVABorderDialog(*FPanel, this, para, changed)) return;
      t.ParaStyle = para;
      t.ValidParaProperties |= changed;
      break;
    }
    case solResetBorder:
      if (!project) return;
      XqvResetStyleBorder(t, *project);
      // XqvResetStyleBorder changes values without touching the valid set, so the set is brought
      // up to date here.
      if (FSvcApiStyles) FSvcApiStyles->UpdateModifiedParagraphProperties(asVariant);
      break;
    case solEditHover: {
      TFontInfo font = t.TextStyle;
      if (!EditHover(font, changed)) return;
      t.TextStyle = font;
      // Hover properties share ValidTextProperties with the ordinary text properties, so the reset
      // below calls the text update too.
      t.ValidTextProperties |= changed;
      break;
    }
    case solResetHover:
      if (!project) return;
      XqvResetStyleHover(t, *project);
      if (FSvcApiStyles) FSvcApiStyles->UpdateModifiedTextProperties(asVariant);
      break;
    default:
      return;
  }
  StoreEditedStyle();
}

// Stores a tick changed by a click or by SetOverridden. Changes to other columns, and those made
// while FLoading is set, are left out.
void TfrmStyleOverride::DoOverriddenChanged(QTableWidgetItem* anItem) {
  if (FLoading || anItem->column() != colOverridden || !XqvBuildsStyles) return;
  XqvBuildsStyles->SetBuildStyleEnabled(FCurrentlyEditedBuildId, RowName(anItem->row()),
                                        anItem->checkState() == Qt::Checked);
}

// Handles the five bulk choices: the two selection ones use the selected rows, the others every
// row. FLoading must stay off here, or DoOverriddenChanged would ignore the new ticks.
void TfrmStyleOverride::SetOverridden(TBulk aBulk) {
  QList<int> rows;
  if (aBulk == bkSelection || aBulk == bkInvertSelection) {
    rows = SelectedRows();
  } else {
    for (int r = 0; r < FStyles->rowCount(); ++r) rows << r;
  }
  TXqvUpdatesFrozen frozen(FStyles);
  for (int r : rows) {
    QTableWidgetItem* box = FStyles->item(r, colOverridden);
    if (!box) continue;
    const bool was = box->checkState() == Qt::Checked;
    // Whatever isn't a plain on or off inverts: a ticked row under bkInvertSelection becomes
    // unticked, while under bkSelection it stays ticked and is skipped by the next line.
    const bool now = aBulk == bkAll || aBulk == bkSelection ? true : aBulk == bkNone ? false : !was;
    if (now == was) continue;
    // The item change stores the new state, as a click on the box does.
    box->setCheckState(now ? Qt::Checked : Qt::Unchecked);
  }
}

// Without the notification service the answer counts as no, so a step that can't be undone doesn't
// run unasked.
bool TfrmStyleOverride::Confirm(const QString& aText) {
  return FSvcUserNotification && FSvcUserNotification->NotifyUser(aText, mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
}

// Empties the stored content, which brings the project's style back for those rows. The ticks stay
// as they are.
void TfrmStyleOverride::ResetContents(bool isAll) {
  const QList<int> rows = isAll ? [this] {
    QList<int> all;
    for (int r = 0; r < FStyles->rowCount(); ++r) all << r;
    return all;
  }()
                                : SelectedRows();
  // With nothing selected there is nothing to ask about, so this comes before the question.
  if (!isAll && rows.isEmpty()) return;
  if (!Confirm(isAll ? XqvTr("Reset any customized text, paragraph or hyperlink style for every items ? This action can't be undone.")
                     : XqvTr("Reset any customized text, paragraph or hyperlink style for selected items ? This action can't be undone.")))
    return;
  {
    TXqvUpdatesFrozen frozen(FStyles);
    // Clearing the cells raises itemChanged for each one; the flag keeps those apart from user
    // changes.
    FLoading = true;
    for (int r : rows) {
      if (QTableWidgetItem* content = FStyles->item(r, colContent)) content->setText(QString());
      if (XqvBuildsStyles) XqvBuildsStyles->SetBuildStyleContent(FCurrentlyEditedBuildId, RowName(r), QString());
    }
    FLoading = false;
  }
  // The focused row may have been reset, so its working copy is built again from the empty
  // content. Otherwise the next edit would write the old formatting back.
  DoFocusedRowChanged();
}

void TfrmStyleOverride::FillCopyToBuildMenu() {
  // Deletes the actions of the last opening along with their connections; without it the builds
  // would pile up in the menu.
  FCopyMenu->clear();
  if (!XqvBuilds) return;
  for (const TXqvBuildInfo& b : XqvBuilds->GetBuildList()) {
    if (b.Id.compare(FCurrentlyEditedBuildId, Qt::CaseInsensitive) == 0) continue;
    QAction* a = FCopyMenu->addAction(b.Name);
    a->setData(b.Id);
    // The handler runs long after the loop has ended, so it captures its own copy of the id and
    // not the loop's reference.
    const QString id = b.Id;
    QObject::connect(a, &QAction::triggered, this, [this, id] { CopyToBuild(id); });
  }
}

void TfrmStyleOverride::CopyToBuild(const QString& aBuildId) {
  if (!Confirm(XqvTr("This will overwrite any overridden style in the selected build. Continue ?"))) return;
  // Copies what is stored for the edited build. Nothing has to be saved first, because each edit
  // and tick was handed on when it was made.
  if (XqvBuildsStyles) XqvBuildsStyles->CopyBuildStylesToBuild(FCurrentlyEditedBuildId, aBuildId);
  if (FSvcUserNotification)
    FSvcUserNotification->NotifyUser(XqvTr("Selected builds have been updated with all overridden styles from this build."),
                                     mtInformation, {mbOK}, 0);
}

void RegisterFrameStyleOverride(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameStyleOverride, TfrmStyleOverride>(aContainer);
}
