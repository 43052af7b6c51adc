/*
 * Keeps compile messages and script output as a tree whose shape depends on two pointers, the
 * current parent and the last line added. AddLog hangs each new line under the parent, and Indent
 * and Outdent move that parent down or up. Build opens one such level, compiles, logs the result
 * and relies on a scope guard to close the level on each way out. Positions travel through the
 * hidden columns: AddScriptMessages stores them there and GoToLine reads them back to place an
 * editor's caret.
 */
#include "Xqv.Cli.ScriptBuildLog.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QStyle>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.SysUtils.h"

namespace {

// Holds the line's kind as a number beside its text; Qt leaves roles from UserRole upwards to the
// application, so it cannot clash with display data.
constexpr int kKindRole = Qt::UserRole + 1;

// A cell that was never filled gives an invalid variant, which becomes -1 here; toInt alone would
// give 0, a value AddLog accepts as a real position.
int StoredInt(const QTreeWidgetItem* anItem, int aColumn) {
  if (!anItem) return -1;
  const QVariant v = anItem->data(aColumn, Qt::DisplayRole);
  return v.isValid() ? v.toInt() : -1;
}

}  // namespace

TXqvScriptBuildLog::TXqvScriptBuildLog(QWidget* aParent) : QTreeWidget(aParent) {
  setColumnCount(3);
  setHeaderLabels({XqvTr("Messages"), XqvTr("Line"), XqvTr("Column")});
  setColumnHidden(colLine, true);
  setColumnHidden(colColumn, true);
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Word wrap can make one row taller than another, so the view must not assume a common height.
  setUniformRowHeights(false);
  setWordWrap(true);
  header()->setSectionResizeMode(colMessage, QHeaderView::ResizeToContents);
}

// A provider's answer is final, even a null icon. Without a provider, SP_CustomBase stands for "no
// icon", so ltText lines come back with an empty QIcon and AddLog leaves their icon unset.
QIcon TXqvScriptBuildLog::IconFor(TXqvGeneratorLogType aKind) const {
  if (FIconProvider) return FIconProvider(aKind);
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
  switch (aKind) {
    case TXqvGeneratorLogType::ltDebug:
      icon = QStyle::SP_FileDialogInfoView;
      break;
    case TXqvGeneratorLogType::ltInfo:
      icon = QStyle::SP_MessageBoxInformation;
      break;
    case TXqvGeneratorLogType::ltWarning:
      icon = QStyle::SP_MessageBoxWarning;
      break;
    case TXqvGeneratorLogType::ltError:
      icon = QStyle::SP_MessageBoxCritical;
      break;
    default:
      break;
  }
  return icon == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(icon);
}

void TXqvScriptBuildLog::ClearLog() {
  clear();
  // clear() has just deleted the items, so both pointers must be dropped or the next AddLog would
  // attach to a deleted parent.
  FCurrentLogParentNode = FLastLogNode = nullptr;
}

QTreeWidgetItem* TXqvScriptBuildLog::AddLog(const QString& aText, TXqvGeneratorLogType aKind, int aLine,
                                            int aColumn) {
  auto* item = FCurrentLogParentNode ? new QTreeWidgetItem(FCurrentLogParentNode) : new QTreeWidgetItem(this);
  item->setText(colMessage, aText);
  item->setData(colMessage, kKindRole, int(aKind));
  if (aLine >= 0) item->setData(colLine, Qt::DisplayRole, aLine);
  if (aColumn >= 0) item->setData(colColumn, Qt::DisplayRole, aColumn);
  const QIcon icon = IconFor(aKind);
  if (!icon.isNull()) item->setIcon(colMessage, icon);
  FLastLogNode = item;
  setCurrentItem(item);
  item->setExpanded(true);
  return item;
}

void TXqvScriptBuildLog::Indent() {
  // Without a last line, as right after ClearLog, the parent stays as it was and lines keep going
  // to the root.
  if (FLastLogNode) FCurrentLogParentNode = FLastLogNode;
  if (FCurrentLogParentNode) FCurrentLogParentNode->setExpanded(true);
}

void TXqvScriptBuildLog::Outdent() {
  if (!FCurrentLogParentNode) return;
  // A top-level item has no parent(), so stepping out of the first level gives null, which AddLog
  // takes as the root.
  FCurrentLogParentNode = FCurrentLogParentNode->parent();
  if (FCurrentLogParentNode) FCurrentLogParentNode->setExpanded(true);
}

void TXqvScriptBuildLog::AddScriptMessages(const TXqvScriptMessageList& aMessages) {
  for (const TXqvScriptMessage& m : aMessages) {
    QString format = QStringLiteral("%1 (%2, %3): %4");
    TXqvGeneratorLogType kind = TXqvGeneratorLogType::ltText;
    if (m.kind == llWarning) {
      format = QStringLiteral("[Warning] %1 (%2, %3): %4");
      kind = TXqvGeneratorLogType::ltWarning;
    } else if (m.kind == llError) {
      format = QStringLiteral("[Error] %1 (%2, %3): %4");
      kind = TXqvGeneratorLogType::ltError;
    }
    AddLog(format.arg(m.module).arg(m.line).arg(m.col).arg(m.msg), kind, m.line, m.col);
  }
}

void TXqvScriptBuildLog::AddPrintedText(const QString& aText) {
  QString text = aText;
  while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
  // Line breaks at the end are already cut: "abc\r\n" logs "abc", a lone "\n" logs nothing, but
  // "\n\n" logs one empty line because it is more than a single break.
  if (!text.isEmpty() || (aText != QLatin1String("\r\n") && aText != QLatin1String("\n")))
    AddLog(text, TXqvGeneratorLogType::ltText);
}

void TXqvScriptBuildLog::EndStep(qint64 anElapsedMs) {
  // The duration is added before the level is closed, so it sits beside the step's messages and
  // only later lines move up.
  AddLog(XqvTr("Done in %1ms").arg(anElapsedMs), TXqvGeneratorLogType::ltInfo);
  Outdent();
  if (currentItem()) scrollToItem(currentItem());
}

bool TXqvScriptBuildLog::Build(IXqvCliServiceScripter* aScripter, const QString& aText, bool doUseHtmlFilter) {
  ClearLog();
  AddLog(XqvTr("Building") + QStringLiteral("..."), TXqvGeneratorLogType::ltInfo);
  Indent();
  TXqvDataControlsSuspended frozen;
  QElapsedTimer watch;
  watch.start();
  // Runs on every exit, including the missing host and an exception from the compiler, so the
  // level opened by Indent is closed each time. Being declared after the suspension, it is
  // destroyed first: the duration is logged while the controls are still suspended.
  const auto done = qScopeGuard([&] { EndStep(watch.elapsed()); });
  if (!aScripter) return false;
  aScripter->SetUseHtmlFilter(doUseHtmlFilter);
  aScripter->LoadFromString(aText, QString());
  const bool ok = aScripter->CompileScript(true);
  const TXqvScriptMessageList messages = aScripter->GetMessagesCompile();
  const int count = int(messages.size());
  if (ok)
    AddLog(XqvTr("Build successful with %1 messages").arg(count), TXqvGeneratorLogType::ltInfo);
  else
    AddLog(XqvTr("%1 errors occurred while building script").arg(count), TXqvGeneratorLogType::ltError);
  AddScriptMessages(messages);
  return ok;
}

int TXqvScriptBuildLog::LineOf(const QTreeWidgetItem* anItem) { return StoredInt(anItem, colLine); }
int TXqvScriptBuildLog::ColumnOf(const QTreeWidgetItem* anItem) { return StoredInt(anItem, colColumn); }

void TXqvScriptBuildLog::GoToLine(const QTreeWidgetItem* anItem, TXqvSynEdit* anEditor) {
  const int line = LineOf(anItem);
  if (!anEditor || line < 0) return;
  const int column = ColumnOf(anItem);
  // A message without a column keeps the caret's present column and changes only the line.
  anEditor->SetCaret(line, column >= 0 ? column : anEditor->CaretColumn());
  anEditor->centerCursor();
  anEditor->setFocus();
}

namespace {
// Tests only that Ctrl is among the modifiers, so Ctrl+Shift+C counts as well.
bool IsCopyKey(const QKeyEvent* anEvent) {
  return (anEvent->modifiers() & Qt::ControlModifier) && (anEvent->key() == Qt::Key_C || anEvent->key() == Qt::Key_X);
}
}  // namespace

bool TXqvScriptBuildLog::event(QEvent* anEvent) {
  // Accepting the override makes Qt send the key on as a normal key press, which keyPressEvent
  // then handles, instead of firing a shortcut. The type is tested first because the cast is valid
  // only for key events.
  if (anEvent->type() == QEvent::ShortcutOverride && IsCopyKey(static_cast<QKeyEvent*>(anEvent))) {
    anEvent->accept();
    return true;
  }
  return QTreeWidget::event(anEvent);
}

void TXqvScriptBuildLog::keyPressEvent(QKeyEvent* anEvent) {
  if (IsCopyKey(anEvent)) {
    // Ctrl+X copies too and removes no line; with no current item the clipboard keeps its content,
    // yet the key still counts as handled.
    if (QTreeWidgetItem* item = currentItem()) QApplication::clipboard()->setText(item->text(colMessage));
    anEvent->accept();
    return;
  }
  QTreeWidget::keyPressEvent(anEvent);
}
