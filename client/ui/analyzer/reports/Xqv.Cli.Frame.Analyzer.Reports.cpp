/*
 * Binds the report interfaces to their frame classes, which lets callers resolve a report without
 * including its header, and holds a toolbar helper the frames share. A further report needs its
 * include and its line in the registration.
 */
#include "Xqv.Cli.Frame.Analyzer.Reports.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include "Xqv.Cli.Frame.Analyzer.Anchors.h"
#include "Xqv.Cli.Frame.Analyzer.Characters.h"
#include "Xqv.Cli.Frame.Analyzer.Conditions.h"
#include "Xqv.Cli.Frame.Analyzer.IncomingLinks.h"
#include "Xqv.Cli.Frame.Analyzer.Keywords.h"
#include "Xqv.Cli.Frame.Analyzer.LibraryItems.h"
#include "Xqv.Cli.Frame.Analyzer.Spelling.h"
#include "Xqv.Cli.Ui.Container.h"

void RegisterFrameAnalyzerReports(xqv::di::Container& aContainer) {
  using xqv::di::Lifetime;
  XqvRegisterFrame<IXqvCliFrameAnalyzerAnchors, TfrmAnalyzerAnchors>(aContainer, Lifetime::Transient);
  XqvRegisterFrame<IXqvCliFrameAnalyzerConditions, TfrmAnalyzerConditions>(aContainer, Lifetime::Transient);
  XqvRegisterFrame<IXqvCliFrameAnalyzerKeywords, TfrmAnalyzerKeywods>(aContainer, Lifetime::Transient);
  XqvRegisterFrame<IXqvCliFrameAnalyzerLibraryItems, TfrmAnalyzerLibraryItems>(aContainer, Lifetime::Transient);
  XqvRegisterFrame<IXqvCliFrameAnalyzerIncomingLinks, TfrmAnalyzerIncomingLinks>(aContainer, Lifetime::Transient);
  XqvRegisterFrame<IXqvCliFrameAnalyzerCharacters, TfrmAnalyzerCharacters>(aContainer, Lifetime::Transient);
  XqvRegisterFrame<IXqvCliFrameAnalyzerSpelling, TfrmAnalyzerSpelling>(aContainer, Lifetime::Transient);
}

// A widget in a QToolBar is shown and hidden through the action the bar made for it, not through
// the widget's own visibility, so that action is searched for first. The button's default action
// follows, which also covers other places it was added to, such as a popup menu.
void XqvAnalyzerShowBarItem(QToolBar* aBar, QToolButton* aButton, bool aShown) {
  if (!aBar || !aButton) return;
  for (QAction* a : aBar->actions())
    if (aBar->widgetForAction(a) == aButton) a->setVisible(aShown);
  if (QAction* holder = aButton->defaultAction()) holder->setVisible(aShown);
}
