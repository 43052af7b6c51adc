/*
 * Builds a modal dialog in which a link's target, displayed text and text style are chosen, and
 * turns those choices into one target string. The left gallery picks one of five pages, and the
 * editor helper translates between the target string and a kind with two parameters. EditHyperlink
 * loads the state and runs the dialog, FormShow places the focus once the tree can be used, and
 * CanCloseWithOk checks the visible page and stores the result. The caller's strings change only
 * after OK. The order of the pages, gallery items, navigation radios and navigation words is
 * shared knowledge between the methods and must be changed together.
 */
#include "Xqv.Cli.Forms.Hyperlink.Edit.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>

#include "Xqv.Cli.Forms.Topics.TocCopy.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.RichText.StyleTemplates.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"
#include "Xqv.Cli.Ui.Shared.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

// Style preselected for a new link, and the fallback when the wanted style is not in the
// collection.
const char* const kHyperlinkStyle = "Hyperlink";
constexpr int kFileLinkHelpContext = 38;

// The words of the navigation links, in the order OK tests them.
const char* const kNavigationWords[] = {"default", "first", "last", "parent", "previous", "next"};

QLineEdit* LineEdit(QWidget* aParent, const char* aName) {
  auto* e = new QLineEdit(aParent);
  e->setObjectName(QLatin1String(aName));
  return e;
}

// Hands back the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <class T>
T* Named(T* aWidget, const char* aName) {
  aWidget->setObjectName(QLatin1String(aName));
  return aWidget;
}

// Strips trailing white space and keeps leading white space: for " ab " n goes from 4 to 3 and the
// result is " ab". Text of blanks alone gives an empty string.
QString TrimRight(const QString& aText) {
  qsizetype n = aText.size();
  while (n > 0 && aText.at(n - 1).isSpace()) --n;
  return aText.left(n);
}

// The result can be null; FillStyleList tests for that before using it.
TRVStyleTemplateCollection* StyleTemplates() {
  return XqvProjectStyleTemplates();
}

// The name under which the editing actions show a style template.
QString DisplayNameOf(const QString& aName) {
  // Without the shared UI object or its control panel, the template's own name serves as the
  // display name.
  TRVAControlPanel* panel = XqvUiShared() ? XqvUiShared()->ControlPanel() : nullptr;
  return panel ? panel->StyleTemplateDisplayName(aName) : aName;
}

}  // namespace

TwinHyperlink::TwinHyperlink(QWidget* aParent) : TXqvEditorDialog(aParent) {
  setObjectName(QStringLiteral("winHyperlink"));
  setWindowTitle(XqvTr("Insert hyperlink"));
  resize(760, 560);
  auto& c = xqv::di::GlobalContainer();
  // Both services are optional: the methods that use them test the pointer first, so the dialog
  // also works without them, just without its messages, file picker or log entries.
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Insert / Edit hyperlink settings"),
                                        XqvTr("Specify the kind of hyperlinks and its associated properties."), 28,
                                        header);
  auto* body = new QHBoxLayout();
  body->setContentsMargins(9, 9, 9, 9);
  root->addLayout(body, 1);

  // The items are added in the same order as the pages of pcMain below, because OnChecked passes
  // the item's index straight to setCurrentIndex. Inserting an item in one place alone would show
  // the wrong page, and CanCloseWithOk switches on the same index as a TLinkKind value.
  galLinkTo = Named(new TXqvDialogGallery(this), "galLinkTo");
  galLinkTo->AddItem(QStringLiteral("galItemLinkSpecificTopic"), XqvTr("Specific Topic"),
                     XqvTr("Link to a specific topic in the current help file"), 21);
  galLinkTo->AddItem(QStringLiteral("galItemLinkNavigation"), XqvTr("Navigation"),
                     XqvTr("Navigate to a topic relative to the current one"), 131);
  galLinkTo->AddItem(QStringLiteral("galItemLinkInternetEmail"), XqvTr("Internet / E-Mail"),
                     XqvTr("Create an hyperlink to an online resource"), 31);
  galLinkTo->AddItem(QStringLiteral("galItemLinkFile"), XqvTr("File"),
                     XqvTr("Link to a specific file available on the system"), 130);
  galLinkTo->AddItem(QStringLiteral("galItemLinkCounter"), XqvTr("Counter"),
                     XqvTr("Link to a specific counter instance"), 264);
  galLinkTo->setFixedWidth(340);
  body->addWidget(galLinkTo);

  auto* right = new QVBoxLayout();
  body->addLayout(right, 1);
  pcMain = Named(new QStackedWidget(this), "pcMain");
  right->addWidget(pcMain, 1);
  // Pages are appended, so the order of the calls to this lambda decides each page's index in the
  // stack.
  const auto page = [this](const char* aName, const QString& aCaption) {
    auto* w = Named(new QGroupBox(aCaption, pcMain), aName);
    pcMain->addWidget(w);
    return w;
  };

  // ---- topic
  tabTopic = page("tabTopic", XqvTr("Topic to link to..."));
  {
    auto* l = new QVBoxLayout(tabTopic);
    tvTopicLink = Named(new TXqvTreeList(tabTopic), "tvTopicLink");
    FTree = new TXqvTocTreeCopy(tvTopicLink);
    tvTopicLink->SetCaseInsensitive(true);
    tvTopicLink->FindProxy()->SetSearchColumns({TXqvTocTreeCopy::ColCaption});
    // The tree stays disabled until FormShow enables it.
    tvTopicLink->setEnabled(false);
    l->addWidget(tvTopicLink, 1);
    l->addWidget(new QLabel(XqvTr("Anchor to link to..."), tabTopic));
    cmbAnchorLink = Named(new QComboBox(tabTopic), "cmbAnchorLink");
    cmbAnchorLink->setEnabled(false);
    l->addWidget(cmbAnchorLink);
    // Reacts to the current node however it changes: by mouse, keyboard or code. FormShow relies
    // on the last case. The connection belongs to the selection model present now; a Qt view gets
    // a new one when its model is replaced.
    connect(tvTopicLink->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { tvTopicLinkFocusedNodeChanged(); });
    // Lets eventFilter see the tree's focus events before the tree handles them.
    tvTopicLink->installEventFilter(this);
  }

  // ---- navigation
  tabNavigation = page("tabNavigation", XqvTr("Navigate to..."));
  {
    auto* l = new QGridLayout(tabNavigation);
    FNavigation = new QButtonGroup(this);
    // aRow is both the button's id in the group and its grid row. The outer lambda captures by
    // reference since it is used only inside this block; the click handler outlives the block and
    // so copies r.
    const auto radio = [&](const char* aName, const QString& aCaption, const QString& aHint, int aRow) {
      auto* r = Named(new QRadioButton(aCaption, tabNavigation), aName);
      r->setToolTip(aHint);
      FNavigation->addButton(r, aRow);
      l->addWidget(r, aRow, 0);
      // clicked is not emitted by setChecked, so loading a link does not overwrite the displayed
      // text. For the same reason FillPages has to call UpdateNavigationEnabling itself.
      connect(r, &QRadioButton::clicked, this, [this, r] {
        UpdateNavigationEnabling();
        Follow(r->text());
      });
      return r;
    };
    rbNavigationDefault = radio("rbNavigationDefault", XqvTr("Default topic"),
                                XqvTr("Link to the topic which is defined as being the default topic."), 0);
    rbNavigationFirst = radio("rbNavigationFirst", XqvTr("First topic"),
                              XqvTr("Link to the first topic from the table of contents."), 1);
    rbNavigationLast = radio("rbNavigationLast", XqvTr("Last topic"),
                             XqvTr("Link to the last topic from the table of contents."), 2);
    rbNavigationParent = radio("rbNavigationParent", XqvTr("Parent topic"),
                               XqvTr("Link to the parent topic of the currently displayed one."), 3);
    rbNavigationPrevious = radio("rbNavigationPrevious", XqvTr("Previous topic"),
                                 XqvTr("Link to the previous topic of the currently displayed one."), 4);
    rbNavigationNext = radio("rbNavigationNext", XqvTr("Next topic"),
                             XqvTr("Link to the next topic of the currently displayed one."), 5);
    cbNavigationPreviousSibling = Named(new QCheckBox(XqvTr("Sibling topic only"), tabNavigation),
                                        "cbNavigationPreviousSibling");
    cbNavigationPreviousSibling->setToolTip(
        XqvTr("Link to the previous topic at the same level of the currently displayed one."));
    cbNavigationNextSibling = Named(new QCheckBox(XqvTr("Sibling topic only"), tabNavigation),
                                    "cbNavigationNextSibling");
    cbNavigationNextSibling->setToolTip(
        XqvTr("Link to the next topic at the same level of the currently displayed one."));
    // Rows 4 and 5 put the check boxes beside the "Previous topic" and "Next topic" radios, which
    // were given the same row numbers above.
    l->addWidget(cbNavigationPreviousSibling, 4, 1);
    l->addWidget(cbNavigationNextSibling, 5, 1);
    l->setRowStretch(6, 1);
    l->setColumnStretch(1, 1);
    rbNavigationDefault->setChecked(true);
    cbNavigationPreviousSibling->setEnabled(false);
    cbNavigationNextSibling->setEnabled(false);
  }

  // ---- internet / e-mail
  tabInternet = page("tabInternet", XqvTr("Internet / E-Mail link..."));
  {
    auto* l = new QGridLayout(tabInternet);
    FInternet = new QButtonGroup(this);
    rbInternetLink = Named(new QRadioButton(XqvTr("Internet link :"), tabInternet), "rbInternetLink");
    edInternetUrl = LineEdit(tabInternet, "edInternetUrl");
    cbInternetNewWindow = Named(new QCheckBox(XqvTr("Open link in a new window"), tabInternet), "cbInternetNewWindow");
    rbEmailLink = Named(new QRadioButton(XqvTr("E-mail address :"), tabInternet), "rbEmailLink");
    edEmailAddress = LineEdit(tabInternet, "edEmailAddress");
    lblEmailSubject = Named(new QLabel(XqvTr("Subject :"), tabInternet), "lblEmailSubject");
    edEmailSubject = LineEdit(tabInternet, "edEmailSubject");
    FInternet->addButton(rbInternetLink);
    FInternet->addButton(rbEmailLink);
    l->addWidget(rbInternetLink, 0, 0);
    l->addWidget(edInternetUrl, 0, 1);
    l->addWidget(cbInternetNewWindow, 1, 1);
    l->addWidget(rbEmailLink, 2, 0);
    l->addWidget(edEmailAddress, 2, 1);
    l->addWidget(lblEmailSubject, 3, 0, Qt::AlignRight);
    l->addWidget(edEmailSubject, 3, 1);
    l->setRowStretch(4, 1);
    edEmailAddress->setEnabled(false);
    lblEmailSubject->setEnabled(false);
    edEmailSubject->setEnabled(false);
    for (QRadioButton* r : {rbInternetLink, rbEmailLink})
      connect(r, &QRadioButton::clicked, this, [this] { UpdateInternetEnabling(); });
    // textEdited fires for typing but not for setText, so the values that FillPages loads are not
    // copied into the displayed text.
    connect(edInternetUrl, &QLineEdit::textEdited, this, [this](const QString& t) { Follow(t); });
    connect(edEmailAddress, &QLineEdit::textEdited, this, [this](const QString& t) { Follow(t); });
  }

  // ---- file
  tabFile = page("tabFile", XqvTr("File link..."));
  {
    auto* l = new QFormLayout(tabFile);
    edFilePath = LineEdit(tabFile, "edFilePath");
    QAction* ellipsis = edFilePath->addAction(QIcon(), QLineEdit::TrailingPosition);
    ellipsis->setObjectName(QStringLiteral("edFilePathEllipsis"));
    ellipsis->setText(QStringLiteral("..."));
    ellipsis->setToolTip(XqvTr("Browse..."));
    // The icon is a bonus: without the image list the action keeps its "..." text and tool tip.
    if (TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small)) ellipsis->setIcon(small->Icon(1));
    connect(ellipsis, &QAction::triggered, this, [this] { edFilePathEllipsisClick(); });
    connect(edFilePath, &QLineEdit::textEdited, this, [this](const QString& t) { Follow(t); });
    l->addRow(XqvTr("File Path :"), edFilePath);
    cbFilePathRelative = Named(new QCheckBox(XqvTr("Relative path"), tabFile), "cbFilePathRelative");
    l->addRow(QString(), cbFilePathRelative);
    lblFileInfo = Named(new QLabel(tabFile), "lblFileInfo");
    lblFileInfo->setWordWrap(true);
    // The label shows rich text, so the translated sentence is escaped before it goes between the
    // tags. The "#" target leads nowhere; it just makes the label emit linkActivated, which opens
    // the help.
    lblFileInfo->setText(QStringLiteral("<a href=\"#\">%1</a>")
                             .arg(XqvTr("When deploying the documentation, the linked file must be deployed too. "
                                        "Relative links are relative to the exported documentation's directory. "
                                        "Click to learn more...")
                                      .toHtmlEscaped()));
    connect(lblFileInfo, &QLabel::linkActivated, this, [] { XqvShowProgramHelp(kFileLinkHelpContext); });
    l->addRow(lblFileInfo);
  }

  // ---- counter
  tabCounter = page("tabCounter", XqvTr("Counter to link to..."));
  {
    auto* l = new QFormLayout(tabCounter);
    edCounterId = LineEdit(tabCounter, "edCounterId");
    l->addRow(XqvTr("Counter Id :"), edCounterId);
  }

  // ---- displayed text and style
  lytDisplayedText = Named(new QWidget(this), "lytDisplayedText");
  {
    auto* l = new QFormLayout(lytDisplayedText);
    l->setContentsMargins(0, 0, 0, 0);
    edDisplayedText = LineEdit(lytDisplayedText, "edDisplayedText");
    l->addRow(XqvTr("Displayed text"), edDisplayedText);
    // Must stay textEdited: Follow writes here with setText, and with textChanged its first copy
    // would count as the user's own edit and end the following after one character.
    connect(edDisplayedText, &QLineEdit::textEdited, this, [this] { FUserEditedText = true; });
  }
  right->addWidget(lytDisplayedText);
  lytStyle = Named(new QWidget(this), "lytStyle");
  {
    auto* l = new QFormLayout(lytStyle);
    l->setContentsMargins(0, 0, 0, 0);
    cmbStyle = Named(new QComboBox(lytStyle), "cmbStyle");
    l->addRow(XqvTr("Style"), cmbStyle);
  }
  right->addWidget(lytStyle);

  galLinkTo->OnChecked = [this](int anIndex) { pcMain->setCurrentIndex(anIndex); };
  galLinkTo->SetChecked(lkSpecificTopic);

  // The buttons come back by position, so the indexes 0, 1 and 2 below depend on the order of this
  // list. "Clear link" gets 0 instead of a modal result because btnClearLinkClick asks first and
  // closes the dialog itself.
  const TXqvFooterPanel footer =
      XqvAddFooterPanel(this, root,
                        {{"btnOk", XqvTr("OK"), mrOk, true},
                         {"btnCancel", XqvTr("Cancel"), mrCancel, false},
                         {"btnClearLink", XqvTr("Clear link"), 0, false}});
  btnOk = footer.Buttons.at(0);
  btnCancel = footer.Buttons.at(1);
  btnClearLink = footer.Buttons.at(2);
  connect(btnClearLink, &QPushButton::clicked, this, [this] { btnClearLinkClick(); });
}

TwinHyperlink::~TwinHyperlink() {
  // The temporary editor is created on first need and then kept for the dialog's life, so it is
  // given back here. Nothing is done if none was created or XqvEditor no longer exists.
  if (FTemporaryEditor && XqvEditor) XqvEditor->DestroyTemporaryEditor(FTemporaryEditor.data());
}

// Reads the id from the id column of the same row, so aNode may point at any column. An invalid
// index gives an empty id.
QString TwinHyperlink::TopicIdOf(const QModelIndex& aNode) const {
  return aNode.isValid() ? aNode.siblingAtColumn(TXqvTocTreeCopy::ColIdTopics).data().toString() : QString();
}

// ---- preparing

bool TwinHyperlink::EditHyperlink(bool isFromEditor, bool insertNew, QString& aText, QString& aTarget,
                                  QString& aStyleName) {
  // Working copies: the reference parameters are left alone until the dialog has ended with OK.
  FIsFromEditor = isFromEditor;
  FInsertNew = insertNew;
  FText = aText;
  FTarget = aTarget;
  FStyleName = aStyleName;
  // The text of an existing link counts as edited by the user, so Follow never replaces it. For a
  // new link it follows the chosen target until the user types a text.
  FUserEditedText = !insertNew;

  lytDisplayedText->setVisible(isFromEditor);
  lytStyle->setVisible(isFromEditor);
  btnClearLink->setVisible(isFromEditor);

  // Has to run before FillPages, which searches the rebuilt tree for the node of the current
  // target.
  FillTopicTree();
  // Existing text without a target is treated like a new link and is offered the hyperlink style.
  if (isFromEditor) FillStyleList(insertNew || aTarget.isEmpty());

  if (insertNew) {
    setWindowTitle(XqvTr("Insert hyperlink"));
    edDisplayedText->setEnabled(true);
    edDisplayedText->clear();
    btnClearLink->setEnabled(false);
    galLinkTo->SetChecked(lkSpecificTopic);
  } else {
    setWindowTitle(XqvTr("Edit hyperlink"));
    // A disabled field also tells CanCloseWithOk not to insist on a text, so a link whose text is
    // empty can still be edited.
    edDisplayedText->setEnabled(false);
    edDisplayedText->setText(aText);
    btnClearLink->setEnabled(true);
  }
  // Decides the button's final state for both branches: there is something to clear only if a
  // target came in.
  btnClearLink->setEnabled(!aTarget.isEmpty());
  FillPages(aTarget);

  // While this call runs, FormShow sets the focus and CanCloseWithOk fills FText and FTarget.
  const int result = ShowModal();
  FNodeToFocus = QPersistentModelIndex();
  FAnchorToFocus.clear();
  // Any result other than OK leaves the caller's text, target and style name as they were.
  if (result != mrOk) return false;
  // After "Clear link" FText still holds the incoming text and FTarget is empty, which is how the
  // caller can tell that the link is to be removed.
  aText = FText;
  aTarget = FTarget;
  // The item's data is the template name, while its visible text is the display name. Outside the
  // editor the style row is hidden and the returned name is empty.
  aStyleName = isFromEditor ? cmbStyle->currentData().toString() : QString();
  return true;
}

void TwinHyperlink::FillTopicTree() {
  // The stored index refers to nodes that the rebuild replaces, so it is dropped first.
  FNodeToFocus = QPersistentModelIndex();
  FTree->Rebuild();
  ShowEmptyAnchorList();
}

void TwinHyperlink::FillStyleList(bool isNewOrEmpty) {
  cmbStyle->clear();
  TRVStyleTemplateCollection* templates = StyleTemplates();
  // With no collection the list stays empty, and EditHyperlink then returns an empty style name.
  if (!templates) return;
  QList<QPair<QString, QString>> entries;  // display name, template name
  for (int i = 0; i < templates->Count(); ++i) {
    const TRVStyleTemplate& t = (*templates)[i];
    // Paragraph and other kinds are left out, as a link applies to text.
    if (t.Kind == TRVStyleTemplateKind::rvstkText) entries.append({DisplayNameOf(t.Name), t.Name});
  }
  // Sorted by what the user reads, in the order of the user's locale, not by template name.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return QString::localeAwareCompare(a.first, b.first) < 0;
  });
  for (const auto& [display, name] : entries) cmbStyle->addItem(display, name);

  // The preselected style is found in steps: the hyperlink style for a new or empty link,
  // otherwise the style at the default control's current position, then the name passed by the
  // caller if that is empty. A name unknown to the collection falls back to the hyperlink style,
  // which is added if it does not exist.
  QString wanted;
  if (isNewOrEmpty) {
    wanted = QLatin1String(kHyperlinkStyle);
  } else if (XqvEditorHelper && XqvUiShared() && XqvUiShared()->DefaultControl()) {
    int id = -1;
    XqvEditorHelper->GetCurrentStyleTemplateInfo(XqvUiShared()->DefaultControl(), id, wanted);
  }
  if (wanted.isEmpty()) wanted = FStyleName;
  int found = templates->FindByName(wanted);
  if (found < 0 && wanted != QLatin1String(kHyperlinkStyle)) found = templates->FindByName(QLatin1String(kHyperlinkStyle));
  QString name;
  if (found >= 0) {
    name = (*templates)[found].Name;
  } else {
    TRVStyleTemplate& added = RVAddStandardStyleTemplate(*templates, QLatin1String(kHyperlinkStyle));
    added.QuickAccess = false;
    name = added.Name;
  }
  const int entry = cmbStyle->findData(name);
  // A name with no entry in the list selects the first entry; an empty list gets -1, which means
  // no current item.
  cmbStyle->setCurrentIndex(entry >= 0 ? entry : (cmbStyle->count() > 0 ? 0 : -1));
}

QRadioButton* TwinHyperlink::NavigationRadio(const QString& aWord) const {
  // Must list the radios in the order of kNavigationWords, since the index links the two. For
  // "Previous" the loop stops at index 4 and returns rbNavigationPrevious, as case is ignored. An
  // unknown word gives null.
  const QRadioButton* const radios[] = {rbNavigationDefault, rbNavigationFirst,    rbNavigationLast,
                                        rbNavigationParent,  rbNavigationPrevious, rbNavigationNext};
  for (int i = 0; i < 6; ++i)
    if (aWord.compare(QLatin1String(kNavigationWords[i]), Qt::CaseInsensitive) == 0)
      return const_cast<QRadioButton*>(radios[i]);
  return nullptr;
}

// Loads the pages from the same two parameters, whatever the link's kind; the kind just decides
// which page is shown. An empty target leaves the parameters empty.
void TwinHyperlink::FillPages(const QString& aTarget) {
  TXqvHyperlinkInfo info;
  if (!aTarget.isEmpty() && XqvEditorHelper) info = XqvEditorHelper->GetHyperlinkInfoFromString(aTarget);
  const QString& p1 = info.Param1;
  const QString& p2 = info.Param2;
  // If no kind matches, the gallery keeps the item it had.
  const auto checkWhen = [&](TXqvHyperlinkKind aKind, TLinkKind anItem) {
    if (info.Kind == aKind) galLinkTo->SetChecked(anItem);
  };

  // Topic: the first node in tree order whose id contains the parameter.
  checkWhen(TXqvHyperlinkKind::xlkTopic, lkSpecificTopic);
  FNodeToFocus = QPersistentModelIndex();
  // The guard is needed because every string contains the empty string: without it an empty
  // parameter would select the first node.
  if (!p1.isEmpty())
    tvTopicLink->ForEachNode([&](const QModelIndex& aNode, int) {
      if (!TopicIdOf(aNode).contains(p1, Qt::CaseSensitive)) return true;
      // Kept as a persistent index because it is used later, in FormShow, when the tree is
      // enabled.
      FNodeToFocus = aNode;
      return false;
    });
  FAnchorToFocus = p2;

  // Navigation.
  checkWhen(TXqvHyperlinkKind::xlkNavigation, lkNavigation);
  XqvUncheckAll(FNavigation);
  // An empty parameter means the default topic. A parameter that is not a navigation word checks
  // no radio here, and CanCloseWithOk refuses a navigation link while none is checked.
  if (QRadioButton* r = p1.isEmpty() ? rbNavigationDefault : NavigationRadio(p1)) r->setChecked(true);
  const bool sibling = p2.compare(QLatin1String("sibling"), Qt::CaseInsensitive) == 0;
  // The word applies to the checked direction alone: "next" with "sibling" ticks the second box
  // and unticks the first.
  cbNavigationPreviousSibling->setChecked(rbNavigationPrevious->isChecked() && sibling);
  cbNavigationNextSibling->setChecked(rbNavigationNext->isChecked() && sibling);
  UpdateNavigationEnabling();

  // Internet / e-mail.
  checkWhen(TXqvHyperlinkKind::xlkInternetMail, lkInternetEmail);
  // Case-sensitive, and at least one character must follow the colon. "mailto:abc" matches, and
  // mid(7) drops the seven characters of the prefix to leave "abc"; a bare "mailto:" is shown as
  // an Internet link.
  static const QRegularExpression mailTo(QStringLiteral("^mailto:.+"));
  if (mailTo.match(p1).hasMatch()) {
    rbEmailLink->setChecked(true);
    edEmailAddress->setText(p1.mid(7));
    edEmailSubject->setText(p2);
  } else {
    rbInternetLink->setChecked(true);
    edInternetUrl->setText(p1);
    cbInternetNewWindow->setChecked(p2.compare(QLatin1String("blank"), Qt::CaseInsensitive) == 0);
  }
  // setChecked does not emit clicked, so the fields are enabled or disabled here by hand.
  UpdateInternetEnabling();

  // File.
  checkWhen(TXqvHyperlinkKind::xlkFile, lkFile);
  edFilePath->setText(p1);
  cbFilePathRelative->setChecked(p2.compare(QLatin1String("relative"), Qt::CaseInsensitive) == 0);

  // Counter.
  checkWhen(TXqvHyperlinkKind::xlkCounter, lkCounter);
  edCounterId->setText(p1);
}

// ---- showing

void TwinHyperlink::FormShow() {
  // The anchors are read from the stored content: the page's pending edits
  // go there first.
  if (XqvUI) XqvUI->SaveCurrentFrame();
  // Forgets a "Clear link" from an earlier showing; otherwise the next OK would clear the target
  // without reading the pages.
  FClearLink = false;
  tvTopicLink->setEnabled(true);
  tvTopicLink->expandAll();
  FTree->FitColumns();
  if (FNodeToFocus.isValid()) {
    if (tvTopicLink->isVisible() && tvTopicLink->isEnabled()) tvTopicLink->setFocus();
    // Making the node current runs tvTopicLinkFocusedNodeChanged through currentChanged, and that
    // fills the anchor list. The anchor search below therefore has to come after this line.
    tvTopicLink->SetFocusedSourceIndex(FNodeToFocus);
    tvTopicLink->SelectSourceIndex(FNodeToFocus);
    // The view displays the find proxy, so the source index is mapped before scrolling.
    tvTopicLink->scrollTo(tvTopicLink->FindProxy()->mapFromSource(FNodeToFocus));
  }
  if (!FAnchorToFocus.isEmpty()) {
    const int entry = cmbAnchorLink->findText(FAnchorToFocus, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An anchor that is no longer in the topic leaves the first entry selected, which stands for
    // no anchor.
    if (entry >= 0) cmbAnchorLink->setCurrentIndex(entry);
  }
}

// ---- following the choices

void TwinHyperlink::Follow(const QString& aText) {
  // Keeps the displayed text equal to the chosen target or caption until the user types a text of
  // their own. The field is disabled for an existing link, whose text must not change.
  if (!FUserEditedText && edDisplayedText->isEnabled()) edDisplayedText->setText(aText);
}

// The placeholder can't end up in a link: CanCloseWithOk reads an anchor only if the list is
// enabled and its index is above 0.
void TwinHyperlink::ShowEmptyAnchorList() {
  cmbAnchorLink->clear();
  cmbAnchorLink->addItem(XqvTr("No anchors in this topic"));
  cmbAnchorLink->setCurrentIndex(0);
  cmbAnchorLink->setEnabled(false);
}

bool TwinHyperlink::eventFilter(QObject* aWatched, QEvent* anEvent) {
  // The type is tested before the cast, which is valid for focus events alone. The filter just
  // raises a flag and passes the event on, so the tree still takes the focus normally.
  if (aWatched == tvTopicLink && anEvent->type() == QEvent::FocusIn && !FTreeTakingFocus &&
      static_cast<QFocusEvent*>(anEvent)->reason() != Qt::MouseFocusReason) {
    // A tree without a focused node makes its first one current when it
    // gets the keyboard focus (not with a click, which picks a node): a new
    // link would be named after the project.
    FTreeTakingFocus = true;
    // The filter runs before the tree's own focus handling, so the flag has to outlast this call.
    // The zero timer clears it once control is back in the event loop, after the first node has
    // become current.
    QTimer::singleShot(0, this, [this] { FTreeTakingFocus = false; });
  }
  return TXqvEditorDialog::eventFilter(aWatched, anEvent);
}

void TwinHyperlink::tvTopicLinkFocusedNodeChanged() {
  // Moves to column 0 of the source row, since the current cell may be in another column.
  const QModelIndex node = tvTopicLink->FocusedSourceIndex().siblingAtColumn(0);
  if (FTree->Model()->rowCount() == 0 || !node.isValid()) {
    ShowEmptyAnchorList();
    return;
  }
  const QString id = TopicIdOf(node);
  // The suppressed case is a node that became current just because the tree got the focus. Its
  // anchors are still loaded below.
  if (!FTreeTakingFocus) Follow(node.siblingAtColumn(TXqvTocTreeCopy::ColCaption).data().toString());
  // The project and root nodes are not read for anchors.
  if (id == XQV_PROJECT_TOPIC_ID || id == QLatin1String(kXqvTreeRootId)) {
    ShowEmptyAnchorList();
    return;
  }
  QStringList anchors;
  try {
    // Created once and reused for later nodes, so moving through the tree does not build an editor
    // each time.
    if (!FTemporaryEditor && XqvEditor) FTemporaryEditor = XqvEditor->CreateTemporaryEditor();
    if (!FTemporaryEditor) return;
    // Emptied first, so that the anchors collected belong to this topic and not to the one shown
    // before.
    XqvEditor->Clear(FTemporaryEditor.data());
    XqvEditor->InsertTopicContent(FTemporaryEditor.data(), id);
    anchors = XqvEditor->GetAnchorList(FTemporaryEditor.data());
  } catch (const std::exception& e) {
    // This code runs from a Qt signal, and exceptions must not travel through Qt's event handling,
    // so the error is logged and ends here.
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("TwinHyperlink.tvTopicLinkFocusedNodeChanged"));
    return;
  }
  if (anchors.isEmpty()) {
    ShowEmptyAnchorList();
    return;
  }
  cmbAnchorLink->clear();
  // Takes index 0, so that the topic's real anchors start at index 1.
  cmbAnchorLink->addItem(XqvTr("Do not link to any anchor"));
  cmbAnchorLink->addItems(anchors);
  cmbAnchorLink->setCurrentIndex(0);
  cmbAnchorLink->setEnabled(true);
}

// ---- enabling

void TwinHyperlink::UpdateInternetEnabling() {
  const bool internet = rbInternetLink->isChecked();
  edInternetUrl->setEnabled(internet);
  cbInternetNewWindow->setEnabled(internet);
  edEmailAddress->setEnabled(!internet);
  lblEmailSubject->setEnabled(!internet);
  edEmailSubject->setEnabled(!internet);
}

// A disabled box keeps its tick, so CanCloseWithOk also tests the radio before it uses the box.
void TwinHyperlink::UpdateNavigationEnabling() {
  cbNavigationPreviousSibling->setEnabled(rbNavigationPrevious->isChecked());
  cbNavigationNextSibling->setEnabled(rbNavigationNext->isChecked());
}

void TwinHyperlink::edFilePathEllipsisClick() {
  if (!FSvcUserNotification) return;
  const QString file = FSvcUserNotification->OpenDialog(QStringList{QStringLiteral("All Files  (*.*)|*.*")},
                                                        QString(), 1, QString(), QStringLiteral("Link"));
  // An empty name means that no file was chosen; the path already entered stays.
  if (file.isEmpty()) return;
  edFilePath->setText(file);
  // setText does not emit textEdited, so the displayed text has to be updated explicitly.
  Follow(file);
}

void TwinHyperlink::btnClearLinkClick() {
  // The question can't be asked without the service, so the link is then left alone.
  if (!FSvcUserNotification) return;
  if (FSvcUserNotification->NotifyUser(
          XqvTr("Are you sure you want to clear the link associated with the selected text ?"), mtConfirmation,
          {mbYes, mbNo}, -1) != mrYes)
    return;
  // Set before closing, so that CanCloseWithOk empties the target and skips the checks of the
  // pages.
  FClearLink = true;
  done(mrOk);
}

// ---- OK

bool TwinHyperlink::CanCloseWithOk() {
  // Comes before the checks: clearing a link must work even when the visible page is incomplete.
  if (FClearLink) {
    FTarget.clear();
    return true;
  }
  // Returns false in every case, so a check can show its message and keep the dialog open in a
  // single return statement. Without the service the refusal is silent.
  const auto refuse = [this](const char* aMessage) {
    if (FSvcUserNotification) FSvcUserNotification->NotifyUser(XqvTr(aMessage), mtError, {mbOK}, -1);
    return false;
  };
  // Trimmed before the test, so a text of spaces counts as empty. It is required only in the
  // editor and only while the field can be edited.
  const QString text = edDisplayedText->text().trimmed();
  if (FIsFromEditor && edDisplayedText->isEnabled() && text.isEmpty())
    return refuse("The displayed text field is empty. Please enter a text to be displayed for the new link.");

  TXqvHyperlinkInfo info;
  switch (galLinkTo->CheckedIndex()) {
    case lkSpecificTopic: {
      const QModelIndex node = tvTopicLink->FocusedSourceIndex().siblingAtColumn(0);
      // Top-level nodes have no parent and are refused; a link can go only to a node below them.
      if (!node.isValid() || !node.parent().isValid())
        return refuse("No topic or invalid topic selection. Please select a topic to link to.");
      info.Kind = TXqvHyperlinkKind::xlkTopic;
      info.Param1 = TopicIdOf(node);
      if (cmbAnchorLink->isEnabled() && cmbAnchorLink->currentIndex() > 0) info.Param2 = cmbAnchorLink->currentText();
      break;
    }
    case lkNavigation: {
      // Same order as kNavigationWords and as the array in NavigationRadio: index 5 is
      // rbNavigationNext and is written as "next".
      const QRadioButton* const radios[] = {rbNavigationDefault, rbNavigationFirst,    rbNavigationLast,
                                            rbNavigationParent,  rbNavigationPrevious, rbNavigationNext};
      int chosen = -1;
      for (int i = 0; i < 6 && chosen < 0; ++i)
        if (radios[i]->isChecked()) chosen = i;
      if (chosen < 0) return refuse("No navigation option has been selected. Please select a navigation item.");
      info.Kind = TXqvHyperlinkKind::xlkNavigation;
      info.Param1 = QLatin1String(kNavigationWords[chosen]);
      if ((radios[chosen] == rbNavigationPrevious && cbNavigationPreviousSibling->isChecked()) ||
          (radios[chosen] == rbNavigationNext && cbNavigationNextSibling->isChecked()))
        info.Param2 = QStringLiteral("sibling");
      break;
    }
    case lkInternetEmail:
      info.Kind = TXqvHyperlinkKind::xlkInternetMail;
      if (rbEmailLink->isChecked()) {
        if (edEmailAddress->text().isEmpty())
          return refuse("The e-mail address provided is empty. Please specify an e-mail address.");
        // FillPages recognises an e-mail link by this prefix. The address "abc " with the subject
        // "Hi" becomes "mailto:abc" and "Hi", and is split into the same two fields when the link
        // is edited again.
        info.Param1 = QStringLiteral("mailto:") + TrimRight(edEmailAddress->text());
        info.Param2 = edEmailSubject->text();
      } else {
        if (edInternetUrl->text().isEmpty())
          return refuse("The Internet link provided is empty. Please specify an Internet link.");
        info.Param1 = edInternetUrl->text().trimmed();
        // The words "blank", "relative" and "sibling" must stay the same as those FillPages
        // compares with, or the boxes would come up unticked for an existing link.
        if (cbInternetNewWindow->isChecked()) info.Param2 = QStringLiteral("blank");
      }
      break;
    case lkFile:
      if (edFilePath->text().isEmpty()) return refuse("The file path specified is empty. Please specify a file path.");
      info.Kind = TXqvHyperlinkKind::xlkFile;
      info.Param1 = edFilePath->text().trimmed();
      if (cbFilePathRelative->isChecked()) info.Param2 = QStringLiteral("relative");
      break;
    case lkCounter:
      if (edCounterId->text().isEmpty()) return refuse("The counter ID specified is empty. Please specify a counter ID.");
      info.Kind = TXqvHyperlinkKind::xlkCounter;
      info.Param1 = edCounterId->text().trimmed();
      break;
    default:
      // With no known gallery item checked the dialog stays open without a message.
      return false;
  }
  // Stored only after the checks have passed, so a refused OK leaves both members unchanged.
  FText = text;
  FTarget = XqvEditorHelper ? XqvEditorHelper->SetHyperlinkInfoToString(info) : QString();
  return true;
}

// Makes the dialog available to callers that know just the interface, so they need not include
// this class.
void RegisterFormHyperlinkEdit(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormHyperlinkEdit, TwinHyperlink>(aContainer);
}
