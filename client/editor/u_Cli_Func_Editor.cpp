/*
 * Creates and destroys the one rich-text editor service and turns documents held by controls into
 * HTML, CSS, Markdown, plain text, XML or stream bytes, and back for some of these. Callers pass a
 * bare QObject; it is resolved to a view, or to an editor where the operation changes content
 * through the caret, and an object that resolves to neither makes the call do nothing. Temporary
 * controls are built off screen, styled from the project's templates and owned by one hidden
 * parent. The HTML, Markdown and stream conversions refresh those templates before saving. A
 * running generator changes the work: it receives progress, sets HTML options, decides where
 * insertions go and supplies the tags for conditions.
 */
#include "u_Cli_Func_Editor.h"

#include "Xqv.Cli.RVItem.Invisible.h"
#include "u_Cli_Func_Editor.Traced.h"

#include <QBuffer>
#include <QFileDevice>
#include <QVariant>

#include <utility>

#include "RVHTMLCSS.h"
#include "RVHTMLWriter.h"
#include "RVMarkdownWriter.h"
#include "Xqv.Cli.Editor.Content.h"
#include "Xqv.Cli.Editor.XqvDoc.h"
#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Types.ConditionalProcessor.h"
#include "Xqv.Di.h"
#include "Xqv.Parallel.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.ReportHelper.h"
#include "Xqv.RichText.SaveHooks.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Topics.h"

// Null until the creation callback given in XqvRegisterEditor has run, and null again after the
// matching teardown, so code that may run outside that span must test it.
TXqvEditor* XqvEditor = nullptr;

// The reference is to a function-local static, so assigning through it installs the hook for later
// callers. It is built on first use, which makes it usable during static initialisation too. It
// starts out empty, and UpdateStylesFromTemplate tests both the function and the pointer it
// returns.
std::function<const TRVStyleTemplateCollection*()>& XqvEditorStyleTemplatesHook() {
  static std::function<const TRVStyleTemplateCollection*()> hook;
  return hook;
}

void XqvRegisterEditor() {
  XqvRegisterFuncObjectExtension(
      24,
      [] {
        XqvEditor = new TXqvEditor();
        // The library items read HTML content through the editor's steps.
        TXqvEditorHtmlSteps& steps = XqvEditorHtmlStepsHook();
        // The steps read XqvEditor when they are called instead of capturing the pointer. One
        // called while there is no editor returns null or false, or does nothing, instead of using
        // a deleted object.
        steps.CreateTemporaryEditor = [] { return XqvEditor ? XqvEditor->CreateTemporaryEditor() : nullptr; };
        steps.DestroyTemporaryEditor = [](QObject* e) {
          if (XqvEditor) XqvEditor->DestroyTemporaryEditor(e);
        };
        steps.InsertContentFromHTMLFile = [](QObject* e, const QString& f) {
          return XqvEditor && XqvEditor->InsertContentFromHTMLFile(e, f);
        };
        steps.InsertContentFromHTML = [](QObject* e, const QString& h) {
          if (XqvEditor) XqvEditor->InsertContentFromHTML(e, h);
        };
        steps.GetContentAsStream = [](QObject* e, QIODevice* s) {
          if (XqvEditor) XqvEditor->GetContentAsStream(e, s);
        };
      },
      [] {
        // Teardown runs in the reverse order of creation: the steps go first, so library items
        // find none to call. The exchange then sets the global to null before the destructor
        // starts, so code reached from the destructor already sees no editor.
        XqvEditorHtmlStepsHook() = {};
        delete std::exchange(XqvEditor, nullptr);
      });
}

namespace {

QString Quoted(const QString& aText) { return QLatin1Char('"') + aText + QLatin1Char('"'); }

// Points the control's progress event at the running generator for one
// save and puts the previous handler back on every way out.
class TProgressBinding {
 public:
  // FEvent is a reference to the control's own handler slot and FPrevious is a copy of what it
  // held. The copy is taken in the initialiser list, before the body overwrites the slot. Without
  // a running generator the handler stays as it was, and the destructor puts back an equal one.
  // The generator is captured as a plain pointer, so it must outlive the save.
  explicit TProgressBinding(TCustomRichView& aView) : FEvent(aView.OnProgress()), FPrevious(FEvent) {
    if (TXqvGeneratorAbstract* generator = CurrentGenerator)
      FEvent = [generator](TRVLongOperation aOperation, TRVProgressStage aStage, int aPercentDone) {
        generator->DoOnRvProgress(aOperation, aStage, aPercentDone);
      };
  }
  ~TProgressBinding() { FEvent = FPrevious; }
  // A copy would restore the handler a second time, possibly over one bound later to the same
  // control.
  TProgressBinding(const TProgressBinding&) = delete;
  TProgressBinding& operator=(const TProgressBinding&) = delete;

 private:
  TRVProgressEvent& FEvent;
  TRVProgressEvent FPrevious;
};

// A build variable that reads as true or false (a Boolean variable, or its
// text form); anything else, an undeclared variable included, is neither.
enum class TTruth { True, False, Neither };
// A text value is trimmed and compared without regard to case, so " TRUE " is True, while "1",
// "yes" and an empty text are Neither. Callers compare with the one value that departs from their
// default, which lets Neither keep that default.
TTruth TruthOf(const QVariant& aValue) {
  if (!aValue.isValid()) return TTruth::Neither;
  if (aValue.typeId() == QMetaType::Bool) return aValue.toBool() ? TTruth::True : TTruth::False;
  const QString text = aValue.toString().trimmed();
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return TTruth::True;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return TTruth::False;
  return TTruth::Neither;
}

// The position goes back to 0 along with the size, else the next write would start at the old
// offset. A device that is neither a buffer nor a file is left alone, and writing goes on from
// where it stands.
void EmptyDevice(QIODevice& aStream) {
  if (auto* b = dynamic_cast<QBuffer*>(&aStream)) {
    b->buffer().clear();
    b->seek(0);
  } else if (auto* f = dynamic_cast<QFileDevice*>(&aStream)) {
    f->resize(0);
    f->seek(0);
  }
}

// Gives null for a view that cannot be edited. Callers use that either to leave at once or to take
// the viewer's route.
TCustomRichViewEdit* EditOf(QObject* anObject) { return dynamic_cast<TCustomRichViewEdit*>(RVControlOf(anObject)); }

// A set-up control's link hook hands the writers percent-encoded targets
// (XqvEncodeLinkTarget), which they must not escape again; a control
// without that hook gives them raw item tags, which they escape.
bool TargetsEncoded(TCustomRichView& aView) { return static_cast<bool>(aView.OnWriteHyperlink()); }

}  // namespace

// TryResolve leaves a pointer null when the container has no such service, so each service must be
// tested before it is used. The object therefore works in a program that registers only some of
// them.
TXqvEditor::TXqvEditor() {
  auto& c = xqv::di::GlobalContainer();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcFiles = c.TryResolve<IXqvServiceFiles>();
  FSvcGraphics = c.TryResolve<IXqvCliServiceGraphics>();
  // Resolving the rich-text service registers the program's item classes
  // before any topic is read; without the service they are registered here.
  FSvcRichView = c.TryResolve<IXqvCliServiceRichView>();
  if (!FSvcRichView) XqvRegisterRichViewItemClasses();
  FSvcSettings = c.TryResolve<IXqvServiceSettings>();
  FSvcStrings = c.TryResolve<IXqvCliServiceStrings>();
  FSvcUtils = c.TryResolve<IXqvCliServiceUtils>();
}

// The hidden parent goes with this object and, by Qt's parent ownership, takes along the temporary
// controls nobody has destroyed yet.
TXqvEditor::~TXqvEditor() = default;

// A report helper is not itself a control but holds a view, so it is tried second and unwrapped.
// This lets the conversions and the template update take helpers and controls alike.
TCustomRichView* TXqvEditor::RichViewOf(QObject* anObject) {
  if (auto* v = RVControlOf(anObject)) return v;
  if (auto* h = dynamic_cast<TRVReportHelper*>(anObject)) return &h->RichView();
  return nullptr;
}

// ------------------------------------------------------------ temporary controls

QObject* TXqvEditor::DoGetTempForm() {
  return Traced(QStringLiteral("TXqvEditor.DoGetTempForm"), [&] {
    // Made on first use and kept, so all temporary controls share one parent.
    if (!FTempForm) {
      FTempForm = std::make_unique<QObject>();
      FTempForm->setObjectName(QStringLiteral("XqvEditorTempForm"));
    }
    return FTempForm.get();
  });
}

void TXqvEditor::SetupControl(TCustomRichView& aView) {
  // Each control gets a style object of its own. The template update that follows writes into it,
  // so a shared one would carry one control's templates into another. For the same reason this
  // must run before UpdateStylesFromTemplate.
  aView.SetStyle(std::make_shared<TRVStyle>());
  if (XqvEditorHelper) XqvEditorHelper->SetupEditorProperties(&aView);
}

template <class TControl>
QObject* TXqvEditor::CreateTemporaryControl(const QString& aTrace) {
  return Traced(aTrace, [&]() -> QObject* {
    // The unique pointer keeps ownership until the setup is complete. If a step raises, the
    // half-built control is deleted, and the QObject destructor takes it off the parent's list of
    // children.
    auto control = std::make_unique<TControl>();
    control->setParent(DoGetTempForm());
    control->SetClientSize(1024, 768);
    SetupControl(*control);
    UpdateStylesFromTemplate(control.get());
    // From here the hidden parent owns the control; the caller may delete it earlier through the
    // matching Destroy method.
    return control.release();
  });
}

QObject* TXqvEditor::CreateTemporaryEditor() {
  return CreateTemporaryControl<TRichViewEdit>(QStringLiteral("TXqvEditor.CreateTemporaryEditor"));
}

QObject* TXqvEditor::CreateTemporaryViewer() {
  return CreateTemporaryControl<TRichView>(QStringLiteral("TXqvEditor.CreateTemporaryViewer"));
}

QObject* TXqvEditor::CreateTemporaryReportHelper() {
  return Traced(QStringLiteral("TXqvEditor.CreateTemporaryReportHelper"), [&]() -> QObject* {
    auto helper = std::make_unique<TRVReportHelper>();
    helper->setParent(DoGetTempForm());
    SetupControl(helper->RichView());
    // Anchors are never drawn in paginated output.
    helper->RichView().Options &= ~TRVOptions(rvoShowCheckpoints);
    // The helper itself is passed, not its view: RichViewOf finds the view inside it.
    UpdateStylesFromTemplate(helper.get());
    return helper.release();
  });
}

void TXqvEditor::DestroyTemporaryEditor(QObject* anEditor) {
  // Deleting a null pointer does nothing, and a deleted QObject leaves its parent's children, so
  // the hidden parent will not delete it again.
  Traced(QStringLiteral("TXqvEditor.DestroyTemporaryEditor"), [&] { delete anEditor; });
}

void TXqvEditor::DestroyTemporaryViewer(QObject* aViewer) {
  Traced(QStringLiteral("TXqvEditor.DestroyTemporaryViewer"), [&] { delete aViewer; });
}

void TXqvEditor::DestroyTemporaryReportHelper(QObject* aReportHelper) {
  Traced(QStringLiteral("TXqvEditor.DestroyTemporaryReportHelper"), [&] { delete aReportHelper; });
}

namespace {
// The name of a dynamic Qt property: the mark lives on the view itself and disappears with it, so
// no separate list of marked controls has to be kept up to date.
const char* const kOverriddenStyleTemplates = "xqvOverriddenStyleTemplates";
}  // namespace

// Marks a control whose own style templates must survive. Without the mark, the next conversion
// would replace them with the project's, because the conversions call UpdateStylesFromTemplate
// first.
void TXqvEditor::KeepOverriddenStyleTemplates(QObject* aControl) {
  if (TCustomRichView* v = RichViewOf(aControl)) v->setProperty(kOverriddenStyleTemplates, true);
}

bool TXqvEditor::KeepsOverriddenStyleTemplates(QObject* aControl) {
  TCustomRichView* v = RichViewOf(aControl);
  return v && v->property(kOverriddenStyleTemplates).toBool();
}

void TXqvEditor::UpdateStylesFromTemplate(QObject* anEditor) {
  Traced(QStringLiteral("TXqvEditor.UpdateStylesFromTemplate"), [&] {
    TCustomRichView* v = RichViewOf(anEditor);
    // The hook is tested before it is called, since calling an empty std::function raises. A
    // marked control is left before the templates are even asked for.
    if (!v || !XqvEditorStyleTemplatesHook() || KeepsOverriddenStyleTemplates(v)) return;
    const TRVStyleTemplateCollection* templates = XqvEditorStyleTemplatesHook()();
    if (!templates) return;
    // An editor takes the templates through its own ChangeStyleTemplates, while a viewer or a
    // report helper's view has the collection assigned straight to its style.
    if (TCustomRichViewEdit* e = EditOf(anEditor))
      e->Editor().ChangeStyleTemplates(*templates);
    else
      v->Style().StyleTemplates = *templates;
  });
}

// ------------------------------------------------------------ conversions

void TXqvEditor::HtmlSaveOptions(quint32& aSaveOptions, quint32& aCssOptions) {
  // Both results are assigned, not added to, so whatever the caller passed in is lost. These base
  // options are also the complete set when no generator is running.
  aSaveOptions = rvsoMiddleOnly | rvsoNoHypertextImageBorders | rvsoUseCheckpointsNames | rvsoUseItemImageFileNames |
                 rvsoUTF8;
  aCssOptions = 0;
  if (!CurrentGenerator) return;
  const TXqvGeneratorInfo* info = CurrentGenerator->GetGeneratorInfo();
  if (info) {
    // The two settings have opposite defaults. Numbering becomes text only on an explicit true,
    // and the default-style bits are added only on an explicit false. With both undeclared,
    // TruthOf gives Neither twice and the base options stand.
    if (TruthOf(info->GetCustomSettingValue(QStringLiteral("NumberingAsText"))) == TTruth::True)
      aSaveOptions |= rvsoMarkersAsText;
    if (TruthOf(info->GetCustomSettingValue(QStringLiteral("NormalStyleExport"))) == TTruth::False) {
      // The HTML bit and the CSS bit are set together, so that the markup and the style sheet
      // treat the default style alike.
      aSaveOptions |= rvsoDefault0Style;
      aCssOptions |= rvcssDefault0Style;
    }
  }
  if (XqvGeneratorAs<IXqvGenerator_Epub>()) aSaveOptions |= rvsoXHTML;
}

namespace {
// One linking text style is enough, whether or not an item uses it: this is a cheap test made
// before the help ids are read, not a search of the document.
bool HasLinkStyle(const TRVStyle& aStyle) {
  for (int i = 0; i < aStyle.TextStyles.Count(); ++i)
    if (aStyle.TextStyles[i].Jump) return true;
  return false;
}
}  // namespace

QString TXqvEditor::GetContentAsHtml(QObject* anEditor, QString& aCssContent) {
  // Cleared outside the traced body, so the caller gets an empty style sheet, not an old one, when
  // there is no view or the save raises.
  aCssContent.clear();
  return Traced(QStringLiteral("TXqvEditor.GetContentAsHtml"), [&]() -> QString {
    TCustomRichView* v = RichViewOf(anEditor);
    if (!v) return {};
    UpdateStylesFromTemplate(anEditor);
    quint32 options = 0, cssOptions = 0;
    HtmlSaveOptions(options, cssOptions);
    QString body;
    {
      // The inner block ends the progress binding and the help id scope as soon as the body is
      // saved, before the style sheet is written.
      TProgressBinding progress(*v);
      TRVHTMLSaveControl save(v->RVData());
      save.LeftMargin = v->LeftMargin;
      save.TopMargin = v->TopMargin;
      save.RightMargin = v->RightMargin;
      save.BottomMargin = v->BottomMargin;
      save.PercentEncodedURL = TargetsEncoded(*v);
      // An assembled build document is saved in stretches side by side,
      // each from a topic's start; an editor's save hook that needs more
      // than the item it is asked about sends its stretch back to this
      // thread.
      save.StretchStart = [](const TCustomRVItemInfo& anItem) {
        const auto* separ = dynamic_cast<const TXqvRVItemInvisibleHtmlSepar*>(&anItem);
        return separ && separ->IsTopicStart();
      };
      // Links to topics in the stretches take their help ids from one read
      // of them, made when the document is long enough for stretches and
      // has a style that links.
      std::shared_ptr<const TXqvTopicHelpIds> helpIds;
      // The one read of the help ids is made only where it can pay: there is more than one thread,
      // the document holds at least two stretches' worth of items, and some style links. Otherwise
      // the pointer stays null.
      if (XqvTopics && XqvParallelThreads() > 1 && v->RVData().ItemCount() >= 2 * kRVHTMLStretchItems &&
          HasLinkStyle(v->Style()))
        helpIds = XqvTopics->PublishedHelpIds();
      // Must stay alive across the save call below, since the links are written during it.
      const TXqvAwayLinkHelpIdsScope linkHelpIds(std::move(helpIds));
      save.SaveHTMLToUtf8StringEx(body, QString(), QString(), QString(), QString(), QString(), QString(), options);
    }
    QBuffer css;
    css.open(QIODevice::ReadWrite);
    SaveCSSToStream(v->Style(), css, cssOptions, TRVHTMLEncoding::rvhtmleUTF8, QByteArray(" "));
    aCssContent = QString::fromUtf8(css.data());
    return body;
  });
}

namespace {

QString MarkdownOf(TCustomRichView& aView, bool isSelectionOnly, bool aTargetsEncoded) {
  QBuffer out;
  out.open(QIODevice::ReadWrite);
  {
    TProgressBinding progress(aView);
    TRVMarkdownSaveControl save(aView.RVData());
    save.PercentEncodedURL = aTargetsEncoded;
    if (isSelectionOnly) {
      auto* edit = dynamic_cast<TCustomRichViewEdit*>(&aView);
      // A viewer, or an editor with nothing selected, gives an empty text. The progress handler is
      // put back on this early return too, by the binding's destructor.
      if (!edit || !edit->Editor().SelectionExists()) return {};
      save.Editor = &edit->Editor();
    }
    save.SaveMarkdownToStream(out, QString(), isSelectionOnly, RVMarkdownUTF8CodePage);
  }
  return XqvTrimMarkdownNbsp(QString::fromUtf8(out.data()));
}

}  // namespace

QString TXqvEditor::GetContentAsMarkdown(QObject* anEditor) {
  return Traced(QStringLiteral("TXqvEditor.GetContentAsMarkdown(OBJECT)"), [&]() -> QString {
    TCustomRichView* v = RichViewOf(anEditor);
    if (!v) return {};
    UpdateStylesFromTemplate(anEditor);
    return MarkdownOf(*v, false, TargetsEncoded(*v));
  });
}

QString TXqvEditor::GetSelectionAsMarkdown(QObject* anEditor) {
  return Traced(QStringLiteral("TXqvEditor.GetSelectionAsMarkdown(OBJECT)"), [&]() -> QString {
    TCustomRichView* v = RichViewOf(anEditor);
    if (!v) return {};
    UpdateStylesFromTemplate(anEditor);
    return MarkdownOf(*v, true, TargetsEncoded(*v));
  });
}

// Strips the blank paragraphs the Markdown text may begin and end with. For example,
// "&nbsp;\r\n\r\nText\r\n&nbsp;\r\n" loses the leading entity and two line breaks, then the last 8
// characters, which leaves "Text\r\n". Text without these marks comes back unchanged.
QString XqvTrimMarkdownNbsp(QString aText) {
  const QString nbsp = QStringLiteral("&nbsp;");
  const QString crlf = QStringLiteral("\r\n");
  if (aText.startsWith(nbsp, Qt::CaseInsensitive)) {
    aText.remove(0, nbsp.size());
    // At most two line breaks go, and only after a leading entity was removed: with three of them,
    // the third stays in front of the text.
    for (int k = 0; k < 2 && aText.startsWith(crlf); ++k) aText.remove(0, crlf.size());
  }
  // Stricter than the start: the entity must be in lower case and followed by a line break. Only
  // one such ending is removed.
  if (aText.endsWith(nbsp + crlf, Qt::CaseSensitive)) aText.chop(nbsp.size() + crlf.size());
  return aText;
}

void TXqvEditor::GetContentAsStream(QObject* anEditor, QIODevice* aStream) {
  Traced(QStringLiteral("TXqvEditor.GetContentAsStream"), [&] {
    TCustomRichView* v = RichViewOf(anEditor);
    if (!v || !aStream) return;
    UpdateStylesFromTemplate(anEditor);
    // Emptied only once there is a view to save, so a call without one leaves the stream's content
    // as it was.
    EmptyDevice(*aStream);
    if (!RVSaveToDevice(v->RVData(), v->RVFOptions(), *aStream))
      throw EInOutError(QStringLiteral("The document could not be written to the stream"));
  });
}

QString TXqvEditor::GetContentAsText(QObject* anEditor) {
  return Traced(QStringLiteral("TXqvEditor.GetContentAsText"), [&]() -> QString {
    TCustomRichView* v = RichViewOf(anEditor);
    if (!v) return {};
    // Plain text carries no styles, so the template update the other conversions make is not
    // needed here.
    return v->RVData().GetPlainText(1, false);
  });
}

bool TXqvEditor::SetContent(QObject* anEditor, QIODevice* aContentStream) {
  return Traced(QStringLiteral("TXqvEditor.SetContent"), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e || !aContentStream) return false;
    // Reads from the stream's current position to its end without rewinding, so a stream just
    // written to must be put back to its start by the caller. The result is false as well when the
    // object is not an editor.
    return e->Editor().LoadRVF(aContentStream->readAll());
  });
}

void TXqvEditor::PrepareInsertion(QObject* anEditor) {
  TCustomRichView* v = RichViewOf(anEditor);
  if (!v) return;
  // For a report, an empty paragraph is added at the end and the caret put after it, so what is
  // inserted next follows the existing content. For other output the caret is not moved, and the
  // insertion goes where it stands.
  if (XqvGeneratorAs<IXqvGenerator_Report>()) {
    TRVDocumentData& doc = v->RVData();
    doc.AddTextNL(QString(), 0, 0, 0, false, QString());
    // The document is laid out with the new paragraph in it before the caret is placed there.
    v->Format();
    if (TCustomRichViewEdit* e = EditOf(anEditor)) {
      const int last = doc.ItemCount() - 1;
      e->Editor().SetCaretIn(doc, last, doc.GetOffsAfterItem(last));
    }
  } else {
    v->Format();
  }
}

bool TXqvEditor::InsertStream(QObject* anEditor, QIODevice* aStream) {
  return Traced(QStringLiteral("TXqvEditor.InsertStream"), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e || !aStream) return false;
    const QByteArray bytes = aStream->readAll();
    // Tested before PrepareInsertion, so an empty stream does not leave an extra empty paragraph
    // in a report.
    if (bytes.isEmpty()) return false;
    PrepareInsertion(anEditor);
    const bool ok = e->Editor().InsertRVFFromStreamEd(bytes);
    if (ok) XqvImportImagesToLibrary(anEditor);
    return ok;
  });
}

void TXqvEditor::SetAsTopicContent(QObject* anEditor, const QString& aTopicId) {
  Traced(QStringLiteral("TXqvEditor.SetAsTopicContent(OBJECT, %1)").arg(Quoted(aTopicId)), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    if (!e) return;
    // Raised inside the traced body, so it is written to the debug log with the topic id and then
    // reaches the caller.
    if (!XqvTopics) throw EInvalidOperation(QStringLiteral("No project is open"));
    QBuffer content;
    // The data is set before the buffer is opened because QBuffer ignores setData on an open
    // buffer.
    content.setData(RVSaveToBytes(e->RVData(), e->RVFOptions()));
    content.open(QIODevice::ReadOnly);
    XqvTopics->SetTopicContent(aTopicId, &content);
  });
}

// Unlike the traced operations, this one logs a failure without raising it again and answers true,
// as it does for an object without a view.
bool TXqvEditor::IsEmpty(QObject* anEditor) {
  try {
    TCustomRichView* v = RichViewOf(anEditor);
    if (!v) return true;
    const TRVDocumentData& doc = v->RVData();
    if (doc.ItemCount() == 0) return true;
    if (doc.ItemCount() > 1) return false;
    // A style number of 0 or more means a text item. A lone table or picture has a negative one
    // and counts as content even if its text is empty. Two empty paragraphs also count as content,
    // by the item count above.
    return doc.GetItemStyle(0) >= 0 && doc.GetItemText(0).isEmpty();
  } catch (const std::exception& e) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, QStringLiteral("TXqvEditor.IsEmpty(OBJECT)"));
    return true;
  }
}

void TXqvEditor::Clear(QObject* anEditor) {
  Traced(QStringLiteral("TXqvEditor.Clear"), [&] {
    TCustomRichView* v = RichViewOf(anEditor);
    if (!v) return;
    if (TCustomRichViewEdit* e = EditOf(anEditor))
      e->Editor().Clear();
    else
      v->Clear();
    v->Format();
  });
}

void TXqvEditor::_SaveToXml(QObject* anEditor, const QString& aFilePath) {
  Traced(QStringLiteral("TXqvEditor.SaveToXml(OBJECT, %1)").arg(Quoted(aFilePath)), [&] {
    TCustomRichView* v = RichViewOf(anEditor);
    if (!v) return;
    XqvDocSaveToXml(v->RVData(), aFilePath);
  });
}

void TXqvEditor::_LoadFromXml(QObject* anEditor, const QString& aFilePath) {
  Traced(QStringLiteral("TXqvEditor.LoadFromXml(OBJECT, %1)").arg(Quoted(aFilePath)), [&] {
    TCustomRichView* v = RichViewOf(anEditor);
    if (!v) return;
    XqvDocLoadFromXml(v->RVData(), aFilePath);
    if (TCustomRichViewEdit* e = EditOf(anEditor)) {
      // The undo steps describe the document that was just replaced and would be applied to the
      // wrong items.
      e->Editor().ClearUndo();
      // A file without items would leave no item 0 for the caret, so an empty paragraph is added
      // first.
      if (v->RVData().ItemCount() == 0) v->RVData().AddNL(QString(), 0, 0);
      e->Editor().SetCaretIn(v->RVData(), 0, v->RVData().GetOffsBeforeItem(0));
    }
    v->Format();
  });
}

// ------------------------------------------------------------ conditions

void TXqvEditor::InsertCondition(QObject* anEditor, const QString& anOperation, const QString& aCondition) {
  Traced(QStringLiteral("TXqvEditor.InsertCondition(OBJECT, %1, %2)").arg(Quoted(anOperation), Quoted(aCondition)),
         [&] {
           TCustomRichViewEdit* e = EditOf(anEditor);
           if (!e) return;
           // Operation and condition are both stored in upper case, so the case the caller typed
           // makes no difference. For example, "if" and "web" give a marker holding IF and WEB,
           // inserted with the text "IF WEB".
           const QString op = anOperation.toUpper();
           const QString cond = aCondition.toUpper();
           auto marker = std::make_unique<TXqvRVItemConditional>(0, op);
           marker->SetOperation(op);
           marker->SetCondition(cond);
           e->Editor().InsertItem(op + QLatin1Char(' ') + cond, std::move(marker));
         });
}

void TXqvEditor::ProcessConditionalsForCurrentBuild(QObject* anEditor) {
  Traced(QStringLiteral("TXqvEditor.ProcessConditionalsForCurrentBuild"), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    // Conditions are decided by the running build, so without a generator the markers and their
    // content stay in the document.
    if (!e || !CurrentGenerator) return;
    // The processor reads and deletes items only: no layout is needed first.
    QStringList tags;
    if (XqvBuildsTags && CurrentGenerator->GetGeneratorInfo())
      tags = XqvBuildsTags->GetTagsAssociatedWithBuild(CurrentGenerator->GetGeneratorInfo()->GetCurrentBuildId());
    if (FSvcUtils) tags = FSvcUtils->StringArrayToStringList(tags);
    // The generator's kind joins the build's own tags, so a condition can name the kind of output.
    // It is added even when the build has no tags.
    tags << CurrentGenerator->Kind();
    TXqvConditionalProcessor processor(tags);
    processor.Process(e);
  });
}
