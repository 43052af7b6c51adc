/*
 * Turns a table of action definitions into QActions and keeps their state and execution in one
 * place. Commands get their behaviour later, when other code attaches a handler by action name. A
 * trigger goes through DoExecute to that handler, while an update pass takes each action's state
 * from its handler's own update or, failing that, from its definition's rule. The maps by name and
 * by action are filled only in the constructor, so the set of actions is fixed from then on.
 */
#include "m_Cli_General.Actions.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QVariant>

#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.SysUtils.h"

// Pack shares the name of Editor. None, Always and Custom give an empty string; UpdateAction
// settles the last two itself, without the rule runner.
const char* XqvActionRuleName(TXqvActionRule aRule) {
  switch (aRule) {
    case TXqvActionRule::None: return "";
    case TXqvActionRule::Always: return "";
    case TXqvActionRule::ProjectOpen: return "actnProjectIsOpenUpdate";
    case TXqvActionRule::ProjectOpenModified: return "actnSaveUpdate";
    case TXqvActionRule::Topic: return "actnProjectIsOpenAndTopicSelectedUpdate";
    case TXqvActionRule::TopicOrProject: return "actnProjectIsOpenAndTopicOrProjectSelectedUpdate";
    case TXqvActionRule::Keyword: return "actnProjectIsOpenAndKeywordSelectedUpdate";
    case TXqvActionRule::TopicAndKeyword: return "actnProjectIsOpenAndTopicAndKeywordSelectedUpdate";
    case TXqvActionRule::TopicAndLibrary: return "actnProjectIsOpenAndTopicAndLibraryItemSelectedUpdate";
    case TXqvActionRule::LibraryNotSystem: return "actnProjectIsOpenAndLibraryItemSelectedNotSystemUpdate";
    case TXqvActionRule::Editor: return "actnRichViewEditIsFocusedUpdate";
    case TXqvActionRule::EditorTable: return "actnRichViewEditIsFocusedAndTableSelectedUpdate";
    case TXqvActionRule::HideWhenClosed: return "actnUpdateHideAndDisableWhenProjectIsClosed";
    case TXqvActionRule::DummyEnabled: return "rvActionDummyEnabledUpdate";
    case TXqvActionRule::Custom: return "";
    case TXqvActionRule::Pack: return "actnRichViewEditIsFocusedUpdate";
  }
  return "";
}

TXqvActionList::TXqvActionList(TXqvImageList* aImages, QObject* aParent) : QObject(aParent) {
  setObjectName(QStringLiteral("actnList"));
  int count = 0;
  const TXqvActionDef* defs = XqvActionDefs(count);
  FActions.reserve(count);
  for (int i = 0; i < count; ++i) {
    const TXqvActionDef& d = defs[i];
    auto* a = new QAction(this);
    a->setObjectName(QString::fromLatin1(d.Name));
    // The definition's texts are dereferenced without a null test, so an absent one must be an
    // empty string, never null.
    a->setText(*d.Caption ? XqvTr(d.Caption) : QString());
    if (*d.Hint) {
      a->setToolTip(XqvTr(d.Hint));
      a->setStatusTip(XqvTr(d.Hint));
    }
    if (*d.Shortcut) a->setShortcut(QKeySequence::fromString(QString::fromLatin1(d.Shortcut)));
    a->setProperty("Category", QString::fromLatin1(d.Category));
    a->setProperty("Tag", d.Tag);
    a->setProperty("GroupIndex", d.GroupIndex);
    a->setProperty("AutoCheck", (d.Flags & TXqvActionDef::kAutoCheck) != 0);
    if (*d.Link) a->setProperty("Link", QString::fromLatin1(d.Link));
    XqvSetActionImageIndex(a, d.ImageIndex);
    if (aImages && d.ImageIndex >= 0) a->setIcon(aImages->Icon(d.ImageIndex));
    if (d.Flags & TXqvActionDef::kCheckable) a->setCheckable(true);
    if (d.GroupIndex > 0) {
      // The reference points into the map, so the group made for the first action of an index is
      // stored there and found by the next one.
      QActionGroup*& group = FGroups[d.GroupIndex];
      if (!group) {
        group = new QActionGroup(this);
        group->setObjectName(QStringLiteral("Group%1").arg(d.GroupIndex));
        // A radio group may have none checked (no topic yet).
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
      }
      group->addAction(a);
    }
    // Done after joining the group, so if two actions of a group start checked, the later one
    // wins.
    if (d.Flags & TXqvActionDef::kChecked) a->setChecked(true);
    // Every action starts disabled but the plain ones: the first pass
    // enables what its rule and its handler allow.
    if (d.Kind != TXqvActionKind::Plain || (d.Flags & TXqvActionDef::kDisabledAtStart)) a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this, a] { DoExecute(a); });
    FActions.append(a);
    FByName.insert(a->objectName(), a);
    // Only the address is kept, so the definition table must outlive this list.
    FDefs.insert(a, &d);
  }
}

TXqvActionList::~TXqvActionList() = default;

QAction* TXqvActionList::FindAction(const QString& aName) const { return FByName.value(aName); }

const TXqvActionDef* TXqvActionList::Definition(const QAction* anAction) const { return FDefs.value(anAction); }

QActionGroup* TXqvActionList::RadioGroup(int aGroupIndex) const {
  const auto it = FGroups.find(aGroupIndex);
  return it == FGroups.end() ? nullptr : it->second;
}

// Refuses an unknown name, an empty execute function and any kind but Command and Pack. A second
// handler for the same name replaces the first. The action's state doesn't change until the next
// update, whereas detaching updates it at once.
bool TXqvActionList::AttachHandler(const QString& aName, TExecute anExecute, TUpdate anUpdate) {
  QAction* a = FindAction(aName);
  if (!a || !anExecute) return false;
  const TXqvActionKind kind = FDefs.value(a)->Kind;
  if (kind != TXqvActionKind::Command && kind != TXqvActionKind::Pack) return false;
  FHandlers.insert(aName, THandler{std::move(anExecute), std::move(anUpdate)});
  return true;
}

void TXqvActionList::DetachHandler(const QString& aName) {
  FHandlers.remove(aName);
  if (QAction* a = FindAction(aName)) UpdateAction(a);
}

bool TXqvActionList::HasHandler(const QString& aName) const { return FHandlers.contains(aName); }

void TXqvActionList::DoExecute(QAction* anAction) {
  const auto it = FHandlers.constFind(anAction->objectName());
  // A container runs nothing; a command without its handler cannot be
  // triggered (it is disabled), but a shortcut raced with a detach could.
  if (it == FHandlers.constEnd() || !anAction->isEnabled()) return;
  const TExecute execute = it->Execute;  // the handler may detach itself
  // The inner lambda refers to locals of this call, so the scope must run it before returning and
  // not store it.
  if (FCommandScope) FCommandScope([&] { execute(anAction); });
  else execute(anAction);
}

// The first case that fits decides: a missing handler disables, then the handler's own update,
// then the rule. A ProjectOpen command attached without an update function thus reaches the rule
// runner, while a Custom one in the same position stays disabled. With no rule runner set, the
// remaining rules leave the state as it is.
void TXqvActionList::UpdateAction(QAction* anAction) {
  const TXqvActionDef* d = FDefs.value(anAction);
  if (!d || d->Kind == TXqvActionKind::Plain) return;
  const auto it = FHandlers.constFind(anAction->objectName());
  const bool attached = it != FHandlers.constEnd();
  const bool needsHandler = d->Kind == TXqvActionKind::Command || d->Kind == TXqvActionKind::Pack;
  try {
    if (needsHandler && !attached) {
      anAction->setEnabled(false);
      if (d->Rule == TXqvActionRule::HideWhenClosed) anAction->setVisible(false);
    } else if (attached && it->Update) {
      it->Update(anAction);
    } else if (d->Rule == TXqvActionRule::Custom) {
      anAction->setEnabled(false);  // its update comes with its command
    } else if (d->Rule == TXqvActionRule::Always) {
      anAction->setEnabled(true);
    } else if (FRuleRunner) {
      FRuleRunner(d->Rule, anAction);
    }
  } catch (...) {
    // The rules never raise: a failing update leaves the state as it was.
  }
}

void TXqvActionList::UpdateActions() {
  // Counts whole passes only; the single update made on detaching a handler doesn't add to it.
  ++FUpdatePasses;
  for (QAction* a : std::as_const(FActions)) UpdateAction(a);
}
