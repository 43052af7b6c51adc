/*
 * Builds a modal window that yields the operation word of a conditional marker and its
 * comma-joined tags, either handed to the caller for a new marker or written into an existing one.
 * Checking a gallery entry turns the stacked page, and that current page, not the gallery, decides
 * what ReadResult returns and whether CanCloseWithOk asks for a tag. Both entry points must fill
 * the tag list and choose the page before ShowModal, since they read the same controls back after
 * it.
 */
#include "Xqv.Cli.Forms.Conditions.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>

#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_UI.h"

namespace {

// Entry i is the word for button i of Radios(), so the two must keep one order: with rbElseIf
// checked, i is 2 and the result is "ELSE IF". Editing compares a marker's operation with these
// words exactly, letter case included.
const char* const kOperations[] = {"IF", "IF NOT", "ELSE IF", "ELSE IF NOT"};

QLabel* Note(QWidget* aParent, const QString& aText) {
  auto* l = new QLabel(aText, aParent);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  return l;
}

}  // namespace

TwinCondition::TwinCondition(QWidget* aParent) : TXqvEditorDialog(aParent) {
  setObjectName(QStringLiteral("winCondition"));
  setWindowTitle(XqvTr("Insert conditional operation"));
  resize(760, 460);
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Insert / Edit conditional section"),
                                        XqvTr("Specify the kind of conditional operation and its associated condition."),
                                        83, header);
  auto* body = new QHBoxLayout();
  body->setContentsMargins(9, 9, 9, 9);
  root->addLayout(body, 1);

  auto* left = new QVBoxLayout();
  left->addWidget(new QLabel(XqvTr("Operation"), this));
  galOperations = new TXqvDialogGallery(this);
  galOperations->setObjectName(QStringLiteral("galOperations"));
  galOperations->AddItem(QStringLiteral("galItemIf"), XqvTr("If"),
                         XqvTr("Insert a IF, IF NOT, ELSE IF or ELSE IF NOT statement"), 83);
  galOperations->AddItem(QStringLiteral("galItemElse"), XqvTr("Else"), XqvTr("Insert an ELSE statement"), 131);
  galOperations->AddItem(QStringLiteral("galItemEnd"), XqvTr("End"), XqvTr("Close the previous statement"), 5);
  galOperations->setFixedWidth(330);
  left->addWidget(galOperations, 1);
  body->addLayout(left);

  auto* right = new QVBoxLayout();
  right->addWidget(new QLabel(XqvTr("Condition"), this));
  pcHyperlink = new QStackedWidget(this);
  pcHyperlink->setObjectName(QStringLiteral("pcHyperlink"));
  right->addWidget(pcHyperlink, 1);
  body->addLayout(right, 1);

  tsIf = new QWidget(pcHyperlink);
  tsIf->setObjectName(QStringLiteral("tsIf"));
  {
    auto* l = new QVBoxLayout(tsIf);
    auto* group = new QButtonGroup(this);
    // Each button joins the same exclusive group, which EditConditionalOperation later reaches
    // through rbIf->group().
    const auto radio = [&](const char* aName, const QString& aCaption) {
      auto* r = new QRadioButton(aCaption, tsIf);
      r->setObjectName(QLatin1String(aName));
      group->addButton(r);
      l->addWidget(r);
      return r;
    };
    rbIf = radio("rbIf", XqvTr("IF: the following tags are included"));
    rbIfNot = radio("rbIfNot", XqvTr("IF NOT: the following tags are not included"));
    rbElseIf = radio("rbElseIf", XqvTr("ELSE IF: the following tags are included"));
    rbElseIfNot = radio("rbElseIfNot", XqvTr("ELSE IF NOT: the following tags are not included"));
    rbIf->setChecked(true);
    auto* line = new QHBoxLayout();
    line->addWidget(new QLabel(XqvTr("Current build tags include:"), tsIf), 1);
    // The "#" target leads nowhere; it only makes the text a link, so that a click emits
    // linkActivated.
    lblManageTags = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(XqvTr("Manage tags")), tsIf);
    lblManageTags->setObjectName(QStringLiteral("lblManageTags"));
    connect(lblManageTags, &QLabel::linkActivated, this, [this] { lblManageTagsClick(); });
    // The tag manager is another window of the program; without it the
    // link has nothing to open.
    lblManageTags->setVisible(xqv::di::GlobalContainer().IsRegistered<IXqvCliFormManageBuildTags>());
    line->addWidget(lblManageTags);
    l->addLayout(line);
    lbConditions = new QListWidget(tsIf);
    lbConditions->setObjectName(QStringLiteral("lbConditions"));
    l->addWidget(lbConditions, 1);
  }
  tsElse = new QWidget(pcHyperlink);
  tsElse->setObjectName(QStringLiteral("tsElse"));
  (new QVBoxLayout(tsElse))
      ->addWidget(Note(tsElse, XqvTr("Follows an If operation. Content defined after an Else operation will be "
                                     "included only if the previous If operation is False.")));
  tsEnd = new QWidget(pcHyperlink);
  tsEnd->setObjectName(QStringLiteral("tsEnd"));
  (new QVBoxLayout(tsEnd))
      ->addWidget(Note(tsEnd, XqvTr("Closes and clears any open conditional section. All content after the End "
                                    "operation will be included everywhere.")));
  // The pages must be added in the order of TPage and of the gallery entries above, because the
  // checked index goes unchanged to setCurrentIndex: checking the third entry passes 2, which is
  // pgEnd and shows tsEnd.
  pcHyperlink->addWidget(tsIf);
  pcHyperlink->addWidget(tsElse);
  pcHyperlink->addWidget(tsEnd);

  galOperations->OnChecked = [this](int anIndex) { pcHyperlink->setCurrentIndex(anIndex); };
  galOperations->SetChecked(pgIf);

  XqvAddFooterPanel(this, root, {{"btnOk", XqvTr("OK"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
}

void TwinCondition::FillTagList(const QString& aCondition) {
  QSignalBlocker quiet(lbConditions);
  lbConditions->setUpdatesEnabled(false);
  lbConditions->clear();
  // Without the XqvTags object the list falls back to XqvSystemTags() and shows no custom tags.
  QStringList tags = XqvTags ? XqvTags->GetTagListSystem() : XqvSystemTags();
  if (XqvTags) tags << XqvTags->GetTagListCustom();
  // The parts are compared whole and untrimmed, so "WEB,PDF" can check both tags while "WEB, PDF"
  // looks for " PDF" with its space. An empty condition splits into one empty part, which leaves
  // every named tag unchecked.
  const QStringList wanted = aCondition.split(QLatin1Char(','));
  for (const QString& tag : tags) {
    // Giving the list as parent appends the row and makes the list its owner; clear() above
    // deletes the rows of an earlier fill.
    auto* item = new QListWidgetItem(tag, lbConditions);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(wanted.contains(tag, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
  }
  lbConditions->setUpdatesEnabled(true);
}

// The tags come out in list order, not in the order of the condition that was loaded: with rows
// Print, Web and Beta, of which the last two are checked, the result is "WEB,BETA". With nothing
// checked it is an empty string, which CanCloseWithOk relies on.
QString TwinCondition::CheckedCondition() const {
  QStringList checked;
  for (int i = 0; i < lbConditions->count(); ++i)
    if (lbConditions->item(i)->checkState() == Qt::Checked) checked << lbConditions->item(i)->text().toUpper();
  return checked.join(QLatin1Char(','));
}

// The condition stays empty for ELSE and END, even if tags are still checked on the If page behind
// them.
void TwinCondition::ReadResult(QString& anOperation, QString& aCondition) const {
  aCondition.clear();
  if (pcHyperlink->currentWidget() == tsIf) {
    const QList<QRadioButton*> radios = Radios();
    anOperation.clear();
    for (int i = 0; i < radios.size() && anOperation.isEmpty(); ++i)
      if (radios[i]->isChecked()) anOperation = QLatin1String(kOperations[i]);
    if (anOperation.isEmpty()) throw Exception(XqvTr("Unknown operation"));
    aCondition = CheckedCondition();
  } else if (pcHyperlink->currentWidget() == tsElse) {
    anOperation = QStringLiteral("ELSE");
  } else {
    anOperation = QStringLiteral("END");
  }
}

// Both strings are filled from the window whatever button closed it, so the caller must look at
// the returned result before using them.
int TwinCondition::InsertConditionalOperation(QString& anOperation, QString& aCondition) {
  anOperation.clear();
  aCondition.clear();
  setWindowTitle(XqvTr("Insert conditional operation"));
  FillTagList(QString());
  galOperations->SetChecked(pgIf);
  rbIf->setChecked(true);
  const int result = ShowModal();
  ReadResult(anOperation, aCondition);
  return result;
}

// The marker is only read until the window has closed, and it is written only for mrOk. A marker
// with "IF NOT" and "WEB" opens on the If page with rbIfNot chosen and the Web row checked, if
// that tag is listed.
int TwinCondition::EditConditionalOperation(TCustomRVItemInfo* anItem, TCustomRVData* aData) {
  auto* marker = dynamic_cast<TXqvRVItemConditional*>(anItem);
  if (!marker) throw Exception(XqvTr("Invalid item argument"));
  setWindowTitle(XqvTr("Edit conditional operation"));
  FillTagList(marker->Condition());
  const QString operation = marker->Operation();
  if (operation == QLatin1String("ELSE")) {
    galOperations->SetChecked(pgElse);
  } else if (operation == QLatin1String("END")) {
    galOperations->SetChecked(pgEnd);
  } else {
    // An exclusive group does not let its checked button be unchecked directly. Without this step
    // an operation that matches none of the four words would leave rbIf checked from the
    // constructor, and OK would store "IF"; with it no button is chosen and ReadResult raises its
    // error.
    XqvUncheckAll(rbIf->group());
    const QList<QRadioButton*> radios = Radios();
    for (int i = 0; i < radios.size(); ++i) radios[i]->setChecked(operation == QLatin1String(kOperations[i]));
    galOperations->SetChecked(pgIf);
  }
  const int result = ShowModal();
  QString newOperation, newCondition;
  ReadResult(newOperation, newCondition);
  if (result == mrOk) marker->UpdateOperationAndCondition(newOperation, newCondition, aData);
  return result;
}

// Only the If page needs a checked tag; Else and End carry no condition and may close at once.
bool TwinCondition::CanCloseWithOk() {
  if (pcHyperlink->currentWidget() != tsIf || !CheckedCondition().isEmpty()) return true;
  if (FSvcUserNotification)
    FSvcUserNotification->NotifyUser(XqvTr("At least one build tag must be checked."), mtError, {mbOK}, -1);
  return false;
}

void TwinCondition::lblManageTagsClick() {
  // Taken before the manager opens, because FillTagList rebuilds all rows and would lose the
  // checks made so far. After any result but mrOk the rows stay as they are.
  const QString condition = CheckedCondition();
  const auto manager = xqv::di::GlobalContainer().TryResolve<IXqvCliFormManageBuildTags>();
  // The cast of a null pointer is null as well, so the single test below covers both a manager
  // that was not resolved and one that is no IXqvForm.
  const auto form = std::dynamic_pointer_cast<IXqvForm>(manager);
  if (!form) return;
  form->SetPopupParent(this);
  if (form->ShowModal() == mrOk) FillTagList(condition);
}

void TwinCondition::FormShow() {
  if (XqvUI) XqvUI->SaveCurrentFrame();
}

void RegisterFormConditions(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormConditions, TwinCondition>(aContainer, xqv::di::Lifetime::Transient);
}
