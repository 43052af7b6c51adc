#pragma once
// TXqvScriptBuildLog: the build log below a code editor of the template
// language. Lines nest (indent under the last line, outdent one level up),
// each with a kind that chooses its icon and, for script messages, the line
// and column they point at (hidden columns); a double click moves the
// editor's caret there, Ctrl+C and Ctrl+X copy the focused line's text.
// Build compiles a text with a script host (the script is never run) and
// logs the summary, every message and the time it took; the data-aware
// controls are suspended while it compiles.
#include <QIcon>
#include <QTreeWidget>

#include <functional>

#include "Xqv.Cli.Types.h"

class IXqvCliServiceScripter;
class TXqvSynEdit;

class TXqvScriptBuildLog : public QTreeWidget {
 public:
  enum TLogColumn { colMessage = 0, colLine = 1, colColumn = 2 };
  using TIconProvider = std::function<QIcon(TXqvGeneratorLogType aKind)>;

  explicit TXqvScriptBuildLog(QWidget* aParent = nullptr);

  // The icons of the kinds (the style's message icons by default).
  void SetIconProvider(TIconProvider aProvider) { FIconProvider = std::move(aProvider); }

  // Empties the log; new lines go to the root again.
  void ClearLog();
  // A line under the current parent; it becomes the last line, focused and
  // expanded. The line and column are stored only when 0 or more.
  QTreeWidgetItem* AddLog(const QString& aText, TXqvGeneratorLogType aKind, int aLine = -1, int aColumn = -1);
  // Further lines go under the last line / one level up.
  void Indent();
  void Outdent();
  QTreeWidgetItem* CurrentParent() const { return FCurrentLogParentNode; }
  QTreeWidgetItem* LastLine() const { return FLastLogNode; }

  // "[Warning] ...", "[Error] ..." or plain "module (line, column): text".
  void AddScriptMessages(const TXqvScriptMessageList& aMessages);
  // Text printed by a script: a line break arriving on its own ends the
  // line printed before it and adds nothing.
  void AddPrintedText(const QString& aText);
  // The closing line of a step ("Done in %dms"), one level up, scrolled to.
  void EndStep(qint64 anElapsedMs);
  // Empties the log and compiles aText ("Building...", the summary, the
  // messages, the duration); the compile result. Without a host the log
  // shows the building and duration lines and the result is false.
  bool Build(IXqvCliServiceScripter* aScripter, const QString& aText, bool doUseHtmlFilter);

  // The line and column a log line stores (-1 when it has none).
  static int LineOf(const QTreeWidgetItem* anItem);
  static int ColumnOf(const QTreeWidgetItem* anItem);
  // Puts anEditor's caret on the line's position (the column only when it
  // has one), centred and focused; nothing for a line without a line number.
  static void GoToLine(const QTreeWidgetItem* anItem, TXqvSynEdit* anEditor);

  // Ctrl+C and Ctrl+X reach the log before any window shortcut.
  bool event(QEvent* anEvent) override;

 protected:
  void keyPressEvent(QKeyEvent* anEvent) override;

 private:
  QIcon IconFor(TXqvGeneratorLogType aKind) const;
  TIconProvider FIconProvider;
  QTreeWidgetItem* FCurrentLogParentNode = nullptr;
  QTreeWidgetItem* FLastLogNode = nullptr;
};
