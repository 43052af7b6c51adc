/*
 * Keeps a read-only text report of the styles at the caret of the panel's default editor. Watch
 * puts an event filter on that editor and its viewport. Input seen by the filter, a new default
 * editor, a screen or DPI change and showing the window all end in Refresh. Refresh does nothing
 * while the window is hidden; otherwise it calls Watch again and rebuilds the whole text with
 * Describe.
 */
#include "Xqv.RichText.StyleInspector.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "Xqv.RichText.ControlPanel.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Style.h"

namespace {

QString AlignmentName(TRVAlignment a) {
  switch (a) {
    case TRVAlignment::rvaLeft: return QStringLiteral("left");
    case TRVAlignment::rvaRight: return QStringLiteral("right");
    case TRVAlignment::rvaCenter: return QStringLiteral("center");
    case TRVAlignment::rvaJustify: return QStringLiteral("justify");
    case TRVAlignment::rvaDistribute: return QStringLiteral("distribute");
  }
  // A value that is none of the cases gives an empty name, so the report shows the alignment line
  // with nothing after the colon.
  return {};
}

QString TemplateName(const TRVStyle& st, int anId) {
  // A negative id means no template and is not looked up. An id the collection does not find ends
  // in the same "(none)".
  const TRVStyleTemplate* t = anId >= 0 ? st.StyleTemplates.FindItemById(anId) : nullptr;
  return t ? t->Name : QStringLiteral("(none)");
}

}  // namespace

TRVAStyleInspector::TRVAStyleInspector(TRVAControlPanel& aPanel, QWidget* aParent)
    : QWidget(aParent, Qt::Tool), FPanel(aPanel), FText(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("RVAStyleInspector"));
  setWindowTitle(FPanel.Translate(QStringLiteral("Style Inspector")));
  FText->setReadOnly(true);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(FPanel.DefaultMargin / 2, FPanel.DefaultMargin / 2, FPanel.DefaultMargin / 2,
                          FPanel.DefaultMargin / 2);
  box->addWidget(FText);
  resize(320, 360);
  // The callbacks stay in the panel's lists after this window is gone, and nothing here takes them
  // out. They hold a QPointer, which turns null when the window is destroyed, so a late call does
  // nothing; a plain this would dangle.
  FPanel.OnDefaultWidgetChanged.push_back([p = QPointer<TRVAStyleInspector>(this)] {
    if (p) {
      p->Watch();
      p->Refresh();
    }
  });
  // Only the title goes through the panel's translation. The words of the report are fixed, so a
  // new language needs no refresh.
  FPanel.OnLanguageChanged.push_back([p = QPointer<TRVAStyleInspector>(this)] {
    if (p) p->setWindowTitle(p->FPanel.Translate(QStringLiteral("Style Inspector")));
  });
  Watch();
}

TRVAStyleInspector::~TRVAStyleInspector() = default;

void TRVAStyleInspector::Watch() {
  TRVEditWidget* w = FPanel.DefaultWidget();
  // FWatched is a QPointer and reads null once the editor is destroyed, so filters are removed
  // only from an editor that still exists. Refresh calls this each time, and mostly this return is
  // taken.
  if (FWatched == w) return;
  if (FWatched) {
    FWatched->removeEventFilter(this);
    FWatched->viewport()->removeEventFilter(this);
  }
  FWatched = w;
  if (w) {
    w->installEventFilter(this);
    // The viewport is a widget of its own with its own mouse events, while keys and focus reach
    // the editor itself, so both need the filter.
    w->viewport()->installEventFilter(this);
  }
}

bool TRVAStyleInspector::eventFilter(QObject* aWatched, QEvent* anEvent) {
  // A filter runs before the watched widget handles the event. A refresh on a key press therefore
  // still shows the state before that key; the one on the key release shows its result.
  switch (anEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn: Refresh(); break;
    default: break;
  }
  // The event is passed on to the base class and not consumed, so the editor still receives its
  // input.
  return QWidget::eventFilter(aWatched, anEvent);
}

void TRVAStyleInspector::showEvent(QShowEvent* anEvent) {
  QWidget::showEvent(anEvent);
  // The native window handle may not exist before the first show, so these connections cannot be
  // made in the constructor. The flag keeps them from being made again each time the window is
  // hidden and shown.
  if (!FScreenWatched && windowHandle()) {
    FScreenWatched = true;
    // Runs when the window moves to another screen: the new screen's DPI signal is connected and
    // the report is read again, even when no screen is given.
    auto follow = [this](QScreen* s) {
      if (s) connect(s, &QScreen::logicalDotsPerInchChanged, this, [this] { Refresh(); });
      Refresh();
    };
    connect(windowHandle(), &QWindow::screenChanged, this, follow);
    if (QScreen* s = windowHandle()->screen())
      connect(s, &QScreen::logicalDotsPerInchChanged, this, [this] { Refresh(); });
  }
  Refresh();
}

void TRVAStyleInspector::Refresh() {
  // A hidden window skips the work, and showEvent catches up later. Qt marks a widget visible
  // before it sends the show event, so the call from there gets past this test.
  if (!isVisible()) return;
  Watch();
  // Counts the refreshes that got past the visibility test, also those that leave the text as it
  // was.
  ++FRefreshes;
  TRVEditWidget* w = FPanel.DefaultWidget();
  const QString text = w ? Describe(*w) : QString();
  // Setting the text resets the view's cursor, selection and scrolling, so unchanged text is left
  // alone.
  if (FText->toPlainText() != text) FText->setPlainText(text);
}

QString TRVAStyleInspector::Text() const { return FText->toPlainText(); }

QString TRVAStyleInspector::Describe(TRVEditWidget& anEdit) {
  TRVEditor& e = anEdit.Editor();
  const TRVStyle& st = e.Style();
  const int t = e.CurTextStyleNo();
  const int p = e.CurParaStyleNo();
  const TFontInfo& f = st.TextStyles[t];
  const TParaInfo& para = st.ParaStyles[p];
  QStringList effects;
  if (f.Style & fsBold) effects << QStringLiteral("bold");
  if (f.Style & fsItalic) effects << QStringLiteral("italic");
  if (f.Style & fsUnderline) effects << QStringLiteral("underline");
  if (f.Style & fsStrikeOut) effects << QStringLiteral("strikeout");
  if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript) effects << QStringLiteral("subscript");
  if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript) effects << QStringLiteral("superscript");
  QStringList lines;
  lines << QStringLiteral("Text style %1: %2").arg(t).arg(f.StyleName);
  // SizeDouble holds half points: 21 is shown as 10.5 pt. The effects bring their own leading
  // comma, as in "Arial, 10.5 pt, bold, italic", so a font without effects ends after "pt".
  lines << QStringLiteral("  Font: %1, %2 pt%3")
               .arg(f.FontName)
               .arg(f.SizeDouble / 2.0)
               .arg(effects.isEmpty() ? QString() : QStringLiteral(", ") + effects.join(QStringLiteral(", ")));
  // Only the low 24 bits are printed, padded with zeros to six hex digits: 0x80 gives #000080.
  lines << QStringLiteral("  Color: #%1").arg(uint(f.Color) & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
  lines << QStringLiteral("Paragraph style %1: %2").arg(p).arg(para.StyleName);
  lines << QStringLiteral("  Alignment: %1").arg(AlignmentName(para.Alignment));
  lines << QStringLiteral("  Indents: left %1, first line %2, right %3")
               .arg(para.LeftIndent)
               .arg(para.FirstIndent)
               .arg(para.RightIndent);
  lines << QStringLiteral("  Spacing: before %1, after %2, line %3%")
               .arg(para.SpaceBefore)
               .arg(para.SpaceAfter)
               .arg(para.LineSpacing);
  lines << QStringLiteral("Style templates");
  lines << QStringLiteral("  Paragraph: %1").arg(TemplateName(st, para.StyleTemplateId));
  lines << QStringLiteral("  Text: %1").arg(TemplateName(st, f.StyleTemplateId));
  return lines.join(QLatin1Char('\n'));
}
