/*
 * Edits the target topic and the two format texts of a topic reference, for an item already in a
 * document or for a new one put in at the caret. Both entry points first load the topic id and the
 * boxes, so nothing from an earlier call shows, then run the window and touch the document only
 * after mrOk. Until then a newly picked topic lives only in FReferencedTopicId and the link's
 * text.
 */
#include "Xqv.Cli.Forms.Editor.Reference.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Xqv.Cli.RVItem.References.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Topics.h"

namespace {

const QString kPathSeparator = QStringLiteral(" \u203A ");

// As a function this asks XqvTr at each use; a constant would ask once, during static
// initialisation.
QString NoTopicText() { return XqvTr("Click to set default topic..."); }

}  // namespace

TwinEditorReference::TwinEditorReference(QWidget* aParent) : TXqvEditorDialog(aParent) {
  setObjectName(QStringLiteral("winEditorReference"));
  setWindowTitle(XqvTr("Reference Editor"));
  resize(560, 330);
  auto& c = xqv::di::GlobalContainer();
  FSvcRichView = c.TryResolve<IXqvCliServiceRichView>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Edit reference and specify its properties"),
                                        XqvTr("Click OK to validate. Hit ESC or Cancel to discard any changes."), 339,
                                        header);
  auto* form = new QFormLayout();
  form->setContentsMargins(9, 9, 9, 9);
  root->addLayout(form, 1);
  lblReferencedTopic = new QLabel(this);
  lblReferencedTopic->setObjectName(QStringLiteral("lblReferencedTopic"));
  lblReferencedTopic->setTextFormat(Qt::RichText);
  connect(lblReferencedTopic, &QLabel::linkActivated, this, [this] { lblReferencedTopicClick(); });
  form->addRow(XqvTr("Referenced topic :"), lblReferencedTopic);
  edFormatHtml = new QLineEdit(this);
  edFormatHtml->setObjectName(QStringLiteral("edFormatHtml"));
  form->addRow(new QLabel(XqvTr("Reference format for HTML based documentation :"), this));
  form->addRow(edFormatHtml);
  edFormatReport = new QLineEdit(this);
  edFormatReport->setObjectName(QStringLiteral("edFormatReport"));
  form->addRow(new QLabel(XqvTr("Reference format to Report documentation (Word / PDF) :"), this));
  form->addRow(edFormatReport);
  auto* help = new QLabel(this);
  help->setWordWrap(true);
  help->setText(XqvTr("Use %topic_title% for the title of the referenced topic and %topic_page_nb% for its page "
                      "number (Word and PDF only), for instance <i>See topic \"%topic_title%\"</i> or <i>See "
                      "\"%topic_title%\" at page %topic_page_nb%.</i>"));
  form->addRow(help);
  ShowTopic({}, QString());

  const TXqvFooterPanel footer =
      XqvAddFooterPanel(this, root, {{"btnOK", XqvTr("OK"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
  btnOK = footer.Buttons.at(0);
  btnCancel = footer.Buttons.at(1);
}

// An empty hierarchy shows the invitation to choose a topic, otherwise the captions are joined
// into a path such as "Guide › Setup". The label reads its text as rich text, so captions are
// escaped to appear as typed, while the accessible name takes the plain text.
void TwinEditorReference::ShowTopic(const QStringList& aHierarchy, const QString& aCaption) {
  const QString text = aHierarchy.isEmpty() ? NoTopicText() : aHierarchy.join(kPathSeparator);
  lblReferencedTopic->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
  lblReferencedTopic->setAccessibleName(text);
  if (!aHierarchy.isEmpty()) lblReferencedTopic->setToolTip(aCaption);
}

// An item of another kind is refused with mrAbort before any window opens.
int TwinEditorReference::EditReferenceItem(TCustomRVItemInfo* anItem, TCustomRVData* aData) {
  auto* item = dynamic_cast<TXqvRVTopicReferenceItem*>(anItem);
  if (!item) {
    if (FSvcUserNotification)
      FSvcUserNotification->NotifyUser(XqvTr("This kind of item can't be edited. Choose another item."), mtError,
                                       {mbOK}, -1);
    return mrAbort;
  }
  FReferencedTopicId = item->ReferencedTopicId();
  edFormatHtml->setText(item->FormatText_Html);
  edFormatReport->setText(item->FormatText_Report);
  // The hierarchy is also empty when XqvTopicsEx is not there; the link then shows the invitation
  // although FReferencedTopicId still holds the item's topic. Otherwise its last entry serves as
  // the tooltip.
  const QStringList hierarchy =
      XqvTopicsEx ? XqvTopicsEx->GetTopicCaptionHierarchy(FReferencedTopicId, false) : QStringList();
  ShowTopic(hierarchy, hierarchy.isEmpty() ? QString() : hierarchy.last());
  const int result = ShowModal();
  if (result != mrOk) return result;
  // Both formats and the topic id are stored before UpdateReferenceText, so that it runs on the
  // new values.
  item->FormatText_Report = edFormatReport->text();
  item->FormatText_Html = edFormatHtml->text();
  item->SetReferencedTopicId(FReferencedTopicId);
  item->UpdateReferenceText();
  // The item was changed directly, not through a call of the editor, so the editor is marked
  // modified, notified and formatted here. AfterEdit follows only when the host is a
  // TRVEditWidget.
  if (TCustomRichViewEdit* edit = FSvcRichView && aData ? FSvcRichView->GetParentEditor(aData) : nullptr) {
    edit->Editor().Modified = true;
    edit->Change();
    edit->Format();
    if (auto* w = dynamic_cast<TRVEditWidget*>(edit->Host)) w->AfterEdit();
  }
  return result;
}

// With a null editor the window still runs and its result is returned, but nothing is inserted.
int TwinEditorReference::InsertNewReferenceItem(TCustomRichViewEdit* anEditor) {
  FReferencedTopicId.clear();
  ShowTopic({}, QString());
  edFormatHtml->setText(XqvTr("See: \"%topic_title%\""));
  edFormatReport->setText(XqvTr("See: \"%topic_title%\" p.%topic_page_nb%"));
  const int result = ShowModal();
  if (result != mrOk || !anEditor) return result;
  TRVEditor& editor = anEditor->Editor();
  // The new item takes over the style of the text item at the caret: in text of style 4 it gets 4.
  // On an item that is not text, or with no current item, it gets style 0.
  const TCustomRVItemInfo* current = editor.GetCurrentItem();
  auto item = std::make_unique<TXqvRVTopicReferenceItem>(current && current->IsText() ? current->StyleNo : 0,
                                                         QString());
  item->FormatText_Report = edFormatReport->text();
  item->FormatText_Html = edFormatHtml->text();
  item->SetReferencedTopicId(FReferencedTopicId);
  item->UpdateReferenceText();
  // Ownership passes to the editor here and the local pointer is null afterwards, so the item must
  // be set up completely before this call.
  editor.InsertItem(QString(), std::move(item));
  if (auto* w = dynamic_cast<TRVEditWidget*>(anEditor->Host)) w->AfterEdit();
  return result;
}

void TwinEditorReference::lblReferencedTopicClick() {
  const auto picker = xqv::di::GlobalContainer().TryResolve<IXqvCliFormTopicsSelect>();
  if (!picker) return;
  const TXqvSelectTopicReturnValue chosen = picker->SelectTopic(FReferencedTopicId);
  // An empty id means that no topic was chosen; the previous topic and its text then stay.
  if (chosen.TopicId.isEmpty()) return;
  FReferencedTopicId = chosen.TopicId;
  ShowTopic(chosen.TopicHierarchy, chosen.TopicCaption);
}

// The topic is checked before the formats, so one attempt shows at most one message. An id that is
// set is not enough: a topic whose caption comes back empty is refused too. The formats are tested
// only for being empty, so a single space passes.
bool TwinEditorReference::CanCloseWithOk() {
  const auto refuse = [this](const char* aMessage) {
    if (FSvcUserNotification) FSvcUserNotification->NotifyUser(XqvTr(aMessage), mtError, {mbOK}, -1);
    return false;
  };
  if (FReferencedTopicId.isEmpty() || !XqvTopics || XqvTopics->GetTopicCaption(FReferencedTopicId).isEmpty())
    return refuse("The selected topic is invalid. Please choose a valid referenced topic.");
  if (edFormatHtml->text().isEmpty() || edFormatReport->text().isEmpty())
    return refuse("Reference formats are required for both HTML and Report documentation. Please enter both formats.");
  return true;
}

void RegisterFormEditorReference(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormReferenceEditor, TwinEditorReference>(aContainer);
}
