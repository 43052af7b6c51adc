#include "Xqv.Cli.Services.Components.DevExpress.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QApplication>
#include <QImage>
#include <QItemSelection>
#include <QLabel>
#include <QMetaObject>
#include <QPalette>
#include <QPointer>
#include <QSet>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <map>

#include "Xqv.Cli.Options.Global.Intf.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_StatusCache.h"

namespace {

const QString kNotATreeList = QStringLiteral("Object passed as parameter is not a TcxCustomTreeList");
const QString kNotABar = QStringLiteral("Object passed as parameter is not a TcxBar");
const QString kNotABarItem = QStringLiteral("Object passed as parameter is not a TdxBarItem");
const QString kNotABarManager = QStringLiteral("Object passed as parameter is not a TdxBarManager");
const QString kNotAGridView = QStringLiteral("Object passed as parameter is not a TcxGridTableView");
const QString kNotAVerticalGrid = QStringLiteral("Object passed as parameter is not a TcxCustomVerticalGrid");
const QString kNotAComponent = QStringLiteral("Object passed as parameter is not a TComponent");

// --- colour buttons -------------------------------------------------------------

struct TColorSources {
  QString Small, Large;
};
std::map<int, TColorSources>& ColorSources() {
  static std::map<int, TColorSources> sources;
  return sources;
}

TColor FromQColor(const QColor& aColor) { return XqvRGB(aColor.red(), aColor.green(), aColor.blue()); }

// --- trees ----------------------------------------------------------------------

// Paints nothing while a tree changes many nodes, on every way out.
class TPaintLock {
 public:
  explicit TPaintLock(QWidget* aWidget) : FWidget(aWidget), FWasEnabled(aWidget->updatesEnabled()) {
    FWidget->setUpdatesEnabled(false);
  }
  ~TPaintLock() { FWidget->setUpdatesEnabled(FWasEnabled); }
  TPaintLock(const TPaintLock&) = delete;
  TPaintLock& operator=(const TPaintLock&) = delete;

 private:
  QWidget* FWidget;
  bool FWasEnabled;
};

// Whether a view edits in place (its state is protected).
struct TViewState : QTreeView {
  static constexpr auto Get = &TViewState::state;
  static constexpr State Editing = EditingState;
};

QTreeView* TreeOf(QObject* anObject) {
  auto* view = dynamic_cast<QTreeView*>(anObject);
  return view && view->model() ? view : nullptr;
}

// Every node of the view's model (first column), expanded or not,
// depth-first; aVisit returns false to stop. Iterative, so a deep tree
// cannot exhaust the stack.
void ForEachNode(const QAbstractItemModel& aModel, const std::function<bool(const QModelIndex&)>& aVisit) {
  std::vector<std::pair<QModelIndex, int>> stack{{QModelIndex(), 0}};
  while (!stack.empty()) {
    auto& [parent, row] = stack.back();
    if (row >= aModel.rowCount(parent)) {
      stack.pop_back();
      continue;
    }
    const QModelIndex node = aModel.index(row++, 0, parent);
    if (!aVisit(node)) return;
    if (aModel.rowCount(node) > 0) stack.emplace_back(node, 0);
  }
}

QString IdText(const QModelIndex& aNode, int anIdColumn) {
  return aNode.sibling(aNode.row(), anIdColumn).data(Qt::DisplayRole).toString();
}

int AbsoluteIndexOf(const QAbstractItemModel& aModel, const QModelIndex& aNode) {
  int index = 0, found = -1;
  ForEachNode(aModel, [&](const QModelIndex& n) {
    if (n == aNode) {
      found = index;
      return false;
    }
    ++index;
    return true;
  });
  return found;
}

QModelIndex FirstColumn(const QModelIndex& anIndex) {
  return anIndex.isValid() ? anIndex.sibling(anIndex.row(), 0) : QModelIndex();
}

// The node at the top of the view's visible area.
QModelIndex TopNode(const QTreeView& aView) { return FirstColumn(aView.indexAt(QPoint(1, 1))); }

bool ValidIdColumn(const QTreeView& aView, int anIdColumn) {
  return anIdColumn >= 0 && anIdColumn < aView.model()->columnCount();
}

QString OpenProjectId() { return XqvProjects && XqvProjectsMeta ? XqvProjects->GetProjectId() : QString(); }

// A positive decimal index below aCount, else -1.
int StoredIndex(const QHash<QString, QString>& anEntries, const QString& aName, int aCount) {
  bool ok = false;
  const int v = anEntries.value(aName).trimmed().toInt(&ok);
  return ok && v > 0 && v < aCount ? v : -1;
}

// --- toolbars -------------------------------------------------------------------

QString LinkGroup(const QString& aBarName, int aPosition) {
  return aBarName + QStringLiteral("\\ItemLink") + QStringLiteral("%1").arg(aPosition, 3, 10, QLatin1Char('0'));
}

// The groups directly below "<bar name>\", by name (as a registry lists
// subkeys).
QStringList LinkGroups(const TXqvIniDocument& aDoc, const QString& aBarName) {
  const QString prefix = aBarName + QLatin1Char('\\');
  QStringList groups;
  for (const QString& g : aDoc.GroupNames()) {
    if (!g.startsWith(prefix, Qt::CaseInsensitive)) continue;
    const QString rest = g.mid(prefix.size());
    if (!rest.isEmpty() && !rest.contains(QLatin1Char('\\'))) groups << g;
  }
  std::sort(groups.begin(), groups.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return groups;
}

class TBarUpdate {
 public:
  explicit TBarUpdate(TXqvBarManager* aManager) : FManager(aManager) { FManager->BeginUpdate(); }
  ~TBarUpdate() { FManager->EndUpdate(); }
  TBarUpdate(const TBarUpdate&) = delete;
  TBarUpdate& operator=(const TBarUpdate&) = delete;

 private:
  TXqvBarManager* FManager;
};

TXqvBar* BarOf(QObject* anObject) {
  auto* bar = dynamic_cast<TXqvBar*>(anObject);
  return bar && bar->LinksManager() ? bar : nullptr;
}

// --- find panels ----------------------------------------------------------------

// The common find-panel behaviour: shown at once when remembered visible for
// the view's name (unless the program started with the reset option), and
// remembering what the user does with it.
template <class View>
void SetupFindPanel(View& aView, bool doShow, const std::shared_ptr<IXqvCliOptionsSettings>& anOptions,
                    const std::shared_ptr<IXqvServiceDebugLogging>& aLog, const QString& aTrace) {
  aView.setAlternatingRowColors(false);
  if (doShow) aView.ShowFindPanel(false);
  QPointer<QObject> sender(&aView);
  aView.OnFindPanelVisibilityChanged = [sender, anOptions, aLog, aTrace](bool aVisible) {
    if (!sender) {
      if (aLog) aLog->LogError(kNotAComponent);
      return;
    }
    try {
      if (anOptions) anOptions->SetFindPanelVisible(sender->objectName(), aVisible);
    } catch (const std::exception& e) {
      if (aLog) aLog->LogException(e, aTrace.arg(aVisible ? QStringLiteral("True") : QStringLiteral("False")));
      throw;
    }
  };
}

}  // namespace

void XqvSetColorButtonSources(int anImageIndex, const QString& aSmallSvg, const QString& aLargeSvg) {
  ColorSources()[anImageIndex] = {aSmallSvg, aLargeSvg};
}

void XqvClearColorButtonSources() { ColorSources().clear(); }

// --- service --------------------------------------------------------------------

void TXqvCliServiceDevExpress::Inject(xqv::di::Container& aContainer) {
  FOptionsGlobal = aContainer.TryResolve<IXqvCliOptionsGlobal>();
  FOptionsSettings = aContainer.TryResolve<IXqvCliOptionsSettings>();
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

std::shared_ptr<IXqvCliOptionsGlobal> TXqvCliServiceDevExpress::OptionsGlobal() {
  if (!FOptionsGlobal) FOptionsGlobal = xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsGlobal>();
  return FOptionsGlobal;
}

std::shared_ptr<IXqvCliOptionsSettings> TXqvCliServiceDevExpress::OptionsSettings() {
  if (!FOptionsSettings) FOptionsSettings = xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsSettings>();
  return FOptionsSettings;
}

void TXqvCliServiceDevExpress::LogError(const QString& aText) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogError(aText);
}

// Inside a catch block: logs what is being handled under aTrace.
void TXqvCliServiceDevExpress::LogFailure(const QString& aTrace) {
  if (!FSvcDebugLogging) return;
  try {
    throw;
  } catch (const std::exception& e) {
    FSvcDebugLogging->LogException(e, aTrace);
  } catch (...) {
    FSvcDebugLogging->LogException(aTrace);
  }
}

bool TXqvCliServiceDevExpress::FindPanelRemembered(const QString& aName) {
  const auto global = OptionsGlobal();
  if (global && global->GetResetSettings()) return false;
  const auto options = OptionsSettings();
  return options && options->IsFindPanelVisible(aName);
}

// --- font list ------------------------------------------------------------------

QStringList TXqvCliServiceDevExpress::BarEditItem_GetMRUFontNames(QObject* aFontNameComboBox) {
  QStringList names;
  auto* combo = dynamic_cast<TXqvBarFontNameCombo*>(aFontNameComboBox);
  if (!combo) return names;
  try {
    for (const QString& n : combo->GetMRUFontNames()) names << n;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.BarEditItem_GetMRUFontNames(OBJECTS)"));
  }
  return names;
}

void TXqvCliServiceDevExpress::BarEditItem_SetMRUFontNames(QObject* aFontNameComboBox,
                                                           const QStringList& aMURFontList) {
  auto* combo = dynamic_cast<TXqvBarFontNameCombo*>(aFontNameComboBox);
  if (!combo) return;
  try {
    combo->SetMRUFontNames(aMURFontList);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.BarEditItem_SetMRUFontNames(OBJECT, LIST)"));
  }
}

// --- dock panels ----------------------------------------------------------------

namespace {

// Makes the panel visible where it is (an auto-hidden one inside an update
// of its site) and activates it.
void ShowAndActivate(TXqvDockPanel& aPanel) {
  TXqvDockSite* site = aPanel.Site();
  if (!aPanel.IsPanelVisible() || (!aPanel.IsAutoHidden() && !aPanel.isVisible())) {
    if (aPanel.IsAutoHidden()) {
      TXqvDockUpdate update(*site);
      site->SetPanelVisible(&aPanel, true);
    } else {
      site->SetPanelVisible(&aPanel, true);
    }
  }
  site->SetActivePanel(&aPanel);
}

bool IsUndocked(const TXqvDockPanel& aPanel) {
  return !aPanel.IsAutoHidden() && !aPanel.IsFloating() && !aPanel.IsDocked();
}

}  // namespace

void TXqvCliServiceDevExpress::DockPanelHide(QObject* aDockPanel) {
  auto* panel = dynamic_cast<TXqvDockPanel*>(aDockPanel);
  if (!panel || !panel->Site() || IsUndocked(*panel) || !panel->IsPanelVisible()) return;
  panel->Site()->SetPanelVisible(panel, false);
}

void TXqvCliServiceDevExpress::DockPanelShow(QObject* aDockPanel, QObject* aDockSite, TXqvDockingType aDockType,
                                             int aDockPosition) {
  auto* panel = dynamic_cast<TXqvDockPanel*>(aDockPanel);
  auto* site = dynamic_cast<TXqvDockSite*>(aDockSite);
  if (!panel || !site || panel->Site() != site) return;
  try {
    if (IsUndocked(*panel)) {
      QMainWindow* window = site->Window();
      // The page area is the window's own centre: a panel docked "client"
      // joins the first docked panel's tabs; "none" floats.
      TXqvDockPanel* first = nullptr;
      for (TXqvDockPanel* p : site->Panels())
        if (p != panel && p->IsDocked()) {
          first = p;
          break;
        }
      switch (aDockType) {
        case xdtLeft: window->addDockWidget(Qt::LeftDockWidgetArea, panel); break;
        case xdtTop: window->addDockWidget(Qt::TopDockWidgetArea, panel); break;
        case xdtRight: window->addDockWidget(Qt::RightDockWidgetArea, panel); break;
        case xdtBottom: window->addDockWidget(Qt::BottomDockWidgetArea, panel); break;
        case xdtClient:
          if (first) {
            window->tabifyDockWidget(first, panel);
          } else {
            window->addDockWidget(Qt::LeftDockWidgetArea, panel);
          }
          break;
        default:
          window->addDockWidget(Qt::LeftDockWidgetArea, panel);
          panel->setFloating(true);
          break;
      }
      panel->show();
    }
    ShowAndActivate(*panel);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.DockPanelShow(OBJECT, OBJECT, OBJECT, %1)").arg(aDockPosition));
  }
}

void TXqvCliServiceDevExpress::DockPanel_ShowParentDockPanel(QObject* aControl) {
  // An auto-hidden panel's content waits outside the panel: the site knows
  // whose it is.
  TXqvDockPanel* panel = XqvDockPanelOf(qobject_cast<QWidget*>(aControl));
  if (!panel)
    for (QObject* o = aControl; o && !panel; o = o->parent()) panel = dynamic_cast<TXqvDockPanel*>(o);
  if (panel && panel->Site()) ShowAndActivate(*panel);
}

// --- palette colours ------------------------------------------------------------

namespace {

// The named colours of the current palette: groups and elements of our own
// naming over the palette's roles, the same names in the light and the dark
// palette.
struct TSkinColor {
  const char* Group;
  const char* Element;
  QPalette::ColorRole Role;
};
constexpr TSkinColor kSkinColors[] = {
    {"Editor", "Background", QPalette::Base},       {"Editor", "Text", QPalette::Text},
    {"Editor", "AlternateBackground", QPalette::AlternateBase},
    {"Window", "Background", QPalette::Window},     {"Window", "Text", QPalette::WindowText},
    {"Button", "Background", QPalette::Button},     {"Button", "Text", QPalette::ButtonText},
    {"Selection", "Background", QPalette::Highlight}, {"Selection", "Text", QPalette::HighlightedText},
    {"Hint", "Background", QPalette::ToolTipBase},  {"Hint", "Text", QPalette::ToolTipText},
    {"Link", "Text", QPalette::Link},               {"Link", "Visited", QPalette::LinkVisited},
    {"Frame", "Light", QPalette::Light},            {"Frame", "Midlight", QPalette::Midlight},
    {"Frame", "Mid", QPalette::Mid},                {"Frame", "Dark", QPalette::Dark},
    {"Frame", "Shadow", QPalette::Shadow},          {"Placeholder", "Text", QPalette::PlaceholderText},
};

}  // namespace

TColor TXqvCliServiceDevExpress::GetSkinColorFor(const QString& aGroupName, const QString& anElementName,
                                                 TColor aDefaultValue) {
  try {
    const QPalette palette = QGuiApplication::palette();
    for (const TSkinColor& c : kSkinColors)
      if (XqvSameTextAscii(aGroupName, QLatin1String(c.Group)) &&
          XqvSameTextAscii(anElementName, QLatin1String(c.Element)))
        return FromQColor(palette.color(QPalette::Active, c.Role));
    return aDefaultValue;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.GetSkinColorFor(\"%1\", \"%2\", %3)")
                   .arg(aGroupName, anElementName)
                   .arg(aDefaultValue));
    throw;
  }
}

TXqvSkinSettings TXqvCliServiceDevExpress::GetSkinSettings() {
  const QPalette palette = QGuiApplication::palette();
  return {FromQColor(palette.color(QPalette::Active, QPalette::Base)),
          FromQColor(palette.color(QPalette::Active, QPalette::Text))};
}

// --- images ---------------------------------------------------------------------

// Copies the list's picture at anImageIndex through aPut, which answers
// false for an object that cannot take it.
void TXqvCliServiceDevExpress::CopyListImage(QObject* anImageList, int anImageIndex,
                                             const std::function<bool(const QPixmap&)>& aPut) {
  try {
    auto* list = dynamic_cast<TXqvImageList*>(anImageList);
    if (!list) throw Exception(QStringLiteral("Invalid image list object"));
    if (!aPut(list->Pixmap(anImageIndex))) throw Exception(QStringLiteral("Invalid image object"));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.ImageListToImage(OBJECT, %1, OBJECT)").arg(anImageIndex));
    throw;
  }
}

void TXqvCliServiceDevExpress::ImageListToImage(QObject* anImageList, int anImageIndex, QObject* anImage) {
  CopyListImage(anImageList, anImageIndex, [anImage](const QPixmap& aPicture) {
    auto* label = dynamic_cast<QLabel*>(anImage);
    if (label) label->setPixmap(aPicture);
    return label != nullptr;
  });
}

void TXqvCliServiceDevExpress::ImageListToImage(QObject* anImageList, int anImageIndex, QImage* anImage) {
  CopyListImage(anImageList, anImageIndex, [anImage](const QPixmap& aPicture) {
    if (anImage) *anImage = aPicture.toImage();
    return anImage != nullptr;
  });
}

TColor TXqvCliServiceDevExpress::ColorButtonColor(TColor aColor, bool ClNoneIsBlack) {
  if (aColor == clNone) return ClNoneIsBlack ? XqvRGB(0, 0, 0) : XqvRGB(0xEE, 0xEE, 0xEE);
  return aColor;
}

void TXqvCliServiceDevExpress::RepaintBarButtonColor(QObject* aBarButton, TColor aColor, bool ClNoneIsBlack) {
  auto* item = dynamic_cast<TXqvBarItem*>(aBarButton);
  if (!item) {
    LogError(kNotABarItem);
    return;
  }
  TXqvImageList* small = item->Manager() ? item->Manager()->SmallImages() : nullptr;
  TXqvImageList* large = item->Manager() ? item->Manager()->LargeImages() : nullptr;
  if (!small || !large) return;
  const int index = item->ImageIndex();
  if (index != 43 && index != 44 && index != 55) throw Exception(QStringLiteral("Internal Error: Unknown color icon index."));
  const TColorSources sources = ColorSources()[index];
  if (sources.Small.isEmpty() || sources.Large.isEmpty()) {
    LogError(QStringLiteral("TXqvCliServiceDevExpress.RepaintBarButtonColor => Invalid image string content (\"%1\" ; \"%2\")")
                 .arg(sources.Small, sources.Large));
    return;
  }
  const TColor color = XqvColorToRGB(ColorButtonColor(aColor, ClNoneIsBlack));
  const QString fill = XqvColorToHex(color);
  const QString shade = XqvColorToHex(XqvGraphicsColorDarkenOrLighten(color, 70));
  auto recolour = [&](QString aSvg) {
    aSvg.replace(QStringLiteral("#CCCCCC"), fill, Qt::CaseInsensitive);
    aSvg.replace(QStringLiteral("#999999"), shade, Qt::CaseInsensitive);
    return aSvg;
  };
  try {
    small->SetSvgText(index, recolour(sources.Small));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.RepaintBarButtonColor => Load 16x"));
  }
  try {
    large->SetSvgText(index, recolour(sources.Large));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.RepaintBarButtonColor => Load 32x"));
  }
}

// --- toolbar arrangement --------------------------------------------------------

void TXqvCliServiceDevExpress::LoadFromRegistry_BarItems(QObject* aBar, const QString& aRootKey) {
  TXqvBar* bar = BarOf(aBar);
  if (!bar) {
    LogError(kNotABar);
    return;
  }
  try {
    TBarUpdate update(bar->LinksManager());
    TXqvIniDocument doc;
    doc.Load(XqvSettingsFilePath(aRootKey));
    const QStringList groups = LinkGroups(doc, bar->LinksName());
    if (groups.isEmpty()) return;
    // Items that no longer exist are skipped by the bar.
    QList<TXqvItemLinkInfo> links;
    for (const QString& g : groups) {
      TXqvItemLinkInfo link;
      link.ItemName = doc.ReadString(g, QStringLiteral("ItemName"));
      if (!XqvSettingsTextToBool(doc.ReadString(g, QStringLiteral("Visible"), QStringLiteral("1")), link.Visible))
        link.Visible = true;
      links << link;
    }
    bar->SetLinks(links);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.LoadFromRegistry_BarItems(OBJECT, \"%1\")").arg(aRootKey));
    throw;
  }
}

void TXqvCliServiceDevExpress::SaveToRegistry_BarItems(QObject* aBar, const QString& aRootKey) {
  TXqvBar* bar = BarOf(aBar);
  if (!bar) {
    LogError(kNotABar);
    return;
  }
  try {
    TBarUpdate update(bar->LinksManager());
    const QString path = XqvSettingsFilePath(aRootKey);
    TXqvIniDocument doc;
    doc.Load(path);
    for (int i = 0; i < bar->LinkCount(); ++i) {
      const TXqvItemLink& link = bar->Link(i);
      if (!link.Item) continue;
      const QString group = LinkGroup(bar->LinksName(), i);
      doc.Write(group, QStringLiteral("ItemName"), link.Item->Name());
      doc.Write(group, QStringLiteral("Visible"), link.Visible ? QStringLiteral("1") : QStringLiteral("0"));
    }
    doc.Save(path);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.SaveToRegistry_BarItems(OBJECT, \"%1\")").arg(aRootKey));
    throw;
  }
}

// --- common set-ups -------------------------------------------------------------

void TXqvCliServiceDevExpress::SetupCommonProperties_BarManager(QObject* aBarManager) {
  // Our bar manager offers no customisation of its bars (the quick-access
  // toolbar's own commands stay): only the class is checked.
  if (!dynamic_cast<TXqvBarManager*>(aBarManager)) LogError(kNotABarManager);
}

void TXqvCliServiceDevExpress::SetupCommonProperties_GridView(QObject* aGridView) {
  auto* grid = dynamic_cast<TXqvGridView*>(aGridView);
  if (!grid) {
    LogError(kNotAGridView);
    return;
  }
  try {
    grid->SetCaseInsensitive(true);
    SetupFindPanel(*grid, FindPanelRemembered(grid->objectName()), OptionsSettings(), FSvcDebugLogging,
                   QStringLiteral("TXqvCliServiceDevExpress.DoOnGridView_FindPanelVisibilityChanged(GRIDTABLEVIEW, %1)"));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.SetupCommonProperties_GridView(OBJECT)"));
    throw;
  }
}

void TXqvCliServiceDevExpress::SetupCommonProperties_TreeList(QObject* aTreeList) {
  auto* tree = dynamic_cast<TXqvTreeList*>(aTreeList);
  if (!tree) {
    LogError(kNotATreeList);
    return;
  }
  try {
    SetupFindPanel(*tree, FindPanelRemembered(tree->objectName()), OptionsSettings(), FSvcDebugLogging,
                   QStringLiteral("TXqvCliServiceDevExpress.DoOnTreeList_FindPanelVisibilityChanged(OBJECT, %1)"));
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.SetupCommonProperties_TreeList(OBJECT)"));
    throw;
  }
}

void TXqvCliServiceDevExpress::SetupCommonProperties_VerticalGrid(QObject* aVerticalGrid) {
  if (!dynamic_cast<TXqvVerticalGrid*>(aVerticalGrid)) LogError(kNotAVerticalGrid);
}

// --- trees ----------------------------------------------------------------------

void TXqvCliServiceDevExpress::TreeList_ExpandFirstLevelAndSelectFirstChild(QObject* aTreeList) {
  QTreeView* view = TreeOf(aTreeList);
  if (!view) {
    LogError(kNotATreeList);
    return;
  }
  try {
    TPaintLock lock(view);
    const QAbstractItemModel& model = *view->model();
    const QModelIndex first = model.index(0, 0);
    if (!first.isValid()) return;
    view->expand(first);
    const QModelIndex child = model.index(0, 0, first);
    view->setCurrentIndex(child.isValid() ? child : first);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.TreeList_ExpandFirstLevelAndSelectFirstChild(OBJECT)"));
    throw;
  }
}

void TXqvCliServiceDevExpress::TreeList_SaveStatus(QObject* aTreeList, int anIdColumnIndex, const QString& aMetaKey) {
  QTreeView* view = TreeOf(aTreeList);
  if (!view) {
    LogError(kNotATreeList);
    return;
  }
  try {
    const QString project = OpenProjectId();
    if (project.isEmpty() || !ValidIdColumn(*view, anIdColumnIndex)) return;
    const QAbstractItemModel& model = *view->model();
    QStringList entries;
    const QModelIndex focused = FirstColumn(view->currentIndex());
    if (focused.isValid()) entries << QStringLiteral("focusednode=%1").arg(AbsoluteIndexOf(model, focused));
    const QModelIndex top = TopNode(*view);
    if (top.isValid()) entries << QStringLiteral("topnode=%1").arg(AbsoluteIndexOf(model, top));
    ForEachNode(model, [&](const QModelIndex& n) {
      if (model.rowCount(n) > 0 && !view->isExpanded(n)) entries << IdText(n, anIdColumnIndex) + QStringLiteral("=0");
      return true;
    });
    XqvProjectsMeta->SetItemMetaListValue(project, aMetaKey, entries);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.TreeList_SaveStatus(OBJECT, %1, \"%2\")")
                   .arg(anIdColumnIndex)
                   .arg(aMetaKey));
    throw;
  }
}

void TXqvCliServiceDevExpress::TreeList_LoadStatus(QObject* aTreeList, int anIdColumnIndex, const QString& aMetaKey) {
  QTreeView* view = TreeOf(aTreeList);
  if (!view) {
    LogError(kNotATreeList);
    return;
  }
  try {
    const QString project = OpenProjectId();
    if (project.isEmpty() || !ValidIdColumn(*view, anIdColumnIndex)) return;
    const QStringList stored = XqvProjectsMeta->GetItemMetaListValue(project, aMetaKey);
    if (stored.isEmpty()) return;
    // The first entry of each name (names compared without case).
    QHash<QString, QString> entries;
    for (const QString& e : stored) {
      const int eq = e.indexOf(QLatin1Char('='));
      const QString name = XqvLowerAscii(eq < 0 ? e : e.left(eq));
      if (!entries.contains(name)) entries.insert(name, eq < 0 ? QString() : e.mid(eq + 1));
    }
    const QAbstractItemModel& model = *view->model();
    TPaintLock lock(view);
    const QModelIndex first = model.index(0, 0);
    if (first.isValid()) {
      view->collapse(first);
      std::vector<QModelIndex> stack{first};
      while (!stack.empty()) {
        const QModelIndex n = stack.back();
        stack.pop_back();
        for (int r = 0; r < model.rowCount(n); ++r) {
          const QModelIndex c = model.index(r, 0, n);
          view->collapse(c);
          stack.push_back(c);
        }
      }
    }
    QList<QModelIndex> nodes;
    ForEachNode(model, [&](const QModelIndex& n) {
      nodes << n;
      const auto it = entries.constFind(XqvLowerAscii(IdText(n, anIdColumnIndex)));
      if (it == entries.constEnd() || *it != QLatin1String("0")) view->expand(n);
      return true;
    });
    const int focused = StoredIndex(entries, QStringLiteral("focusednode"), int(nodes.size()));
    if (focused > 0) view->setCurrentIndex(nodes.at(focused));
    const int top = StoredIndex(entries, QStringLiteral("topnode"), int(nodes.size()));
    if (top > 0) view->scrollTo(nodes.at(top), QAbstractItemView::PositionAtTop);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.TreeList_LoadStatus(OBJECT, %1, \"%2\")")
                   .arg(anIdColumnIndex)
                   .arg(aMetaKey));
    throw;
  }
}

QStringList TXqvCliServiceDevExpress::TreeList_SaveCheckStatus(QObject* aTreeList, int IdColumnIndex) {
  QStringList ids;
  QTreeView* view = TreeOf(aTreeList);
  if (!view || !ValidIdColumn(*view, IdColumnIndex)) return ids;
  ForEachNode(*view->model(), [&](const QModelIndex& n) {
    if (n.data(Qt::CheckStateRole).toInt() == Qt::Checked) ids << IdText(n, IdColumnIndex);
    return true;
  });
  return ids;
}

void TXqvCliServiceDevExpress::TreeList_RestoreCheckStatus(QObject* aTreeList, int IdColumnIndex,
                                                           const QStringList& aCheckedNodeList) {
  QTreeView* view = TreeOf(aTreeList);
  if (!view || !ValidIdColumn(*view, IdColumnIndex) || aCheckedNodeList.isEmpty()) return;
  const QSet<QString> ids(aCheckedNodeList.begin(), aCheckedNodeList.end());
  QList<QModelIndex> nodes;
  ForEachNode(*view->model(), [&](const QModelIndex& n) {
    if (ids.contains(IdText(n, IdColumnIndex))) nodes << n;
    return true;
  });
  for (const QModelIndex& n : nodes)
    if (n.data(Qt::CheckStateRole).toInt() != Qt::Checked)
      view->model()->setData(n, Qt::Checked, Qt::CheckStateRole);
}

QList<QPersistentModelIndex> TXqvCliServiceDevExpress::TreeList_SaveSelection(QObject* aTreeList) {
  QList<QPersistentModelIndex> nodes;
  QTreeView* view = TreeOf(aTreeList);
  if (!view || !view->selectionModel()) return nodes;
  for (const QModelIndex& i : view->selectionModel()->selectedRows(0)) nodes << QPersistentModelIndex(i);
  return nodes;
}

void TXqvCliServiceDevExpress::TreeList_RestoreSelection(QObject* aTreeList, const QList<QPersistentModelIndex>& aList) {
  QTreeView* view = TreeOf(aTreeList);
  if (!view || !view->selectionModel()) return;
  QItemSelection selection;
  for (const QPersistentModelIndex& i : aList)
    if (i.isValid() && i.model() == view->model()) selection.select(i, i);
  view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TXqvCliServiceDevExpress::TreeList_SelectNodesByColumnIds(QObject* aTreeList, const QStringList& aIds,
                                                               int anIdColumnIndex, bool doClearSelection,
                                                               bool doCaseInsensitive) {
  QTreeView* view = TreeOf(aTreeList);
  if (!view) {
    LogError(kNotATreeList);
    return;
  }
  try {
    if (!ValidIdColumn(*view, anIdColumnIndex) || !view->selectionModel()) return;
    auto key = [doCaseInsensitive](const QString& aId) { return doCaseInsensitive ? XqvLowerAscii(aId) : aId; };
    QSet<QString> ids;
    for (const QString& id : aIds)
      if (!id.isEmpty()) ids.insert(key(id));
    if (ids.isEmpty()) {
      if (doClearSelection) view->selectionModel()->clearSelection();
      return;
    }
    TPaintLock lock(view);
    if (doClearSelection) view->selectionModel()->clearSelection();
    QItemSelection selection;
    ForEachNode(*view->model(), [&](const QModelIndex& n) {
      const QString id = IdText(n, anIdColumnIndex);
      if (!id.isEmpty() && ids.contains(key(id))) selection.select(n, n);
      return true;
    });
    view->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceDevExpress.TreeList_SelectNodesByColumnIds(OBJECT, ARRAY, %1, %2, %3)")
                   .arg(anIdColumnIndex)
                   .arg(doClearSelection ? QStringLiteral("True") : QStringLiteral("False"),
                        doCaseInsensitive ? QStringLiteral("True") : QStringLiteral("False")));
    throw;
  }
}

void TXqvCliServiceDevExpress::TreeList_CancelEdit(QObject* aTreeList) {
  QTreeView* view = TreeOf(aTreeList);
  if (!view || (view->*TViewState::Get)() != TViewState::Editing) return;
  // In-place editors live on the viewport; closing one with "revert"
  // stores nothing and drops what the model holds back (the view leaves
  // persistent editors and index widgets alone).
  for (QWidget* editor : view->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (editor->isVisible())
      QMetaObject::invokeMethod(view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
}

void RegisterServiceDevExpress(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceDevExpress, TXqvCliServiceDevExpress>();
}
