#pragma once
// Runs an editing command on a widget and checks its undo: with a change,
// one undo gives the starting stream back and redo the changed one; without,
// nothing changed and no undo step was left.
#include <gtest/gtest.h>

#include <QByteArray>

#include "Xqv.RichText.ActionHandlers.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Stream.h"

namespace xqvtest {

inline QByteArray RVItems(TRVEditWidget& w) { return w.Editor().SaveRVF(false, rvfoSaveBinary); }

inline void RunUndoable(TRVEditWidget& w, const TRVAHandler* aHandler, const char* aName, bool anExpectChange) {
  ASSERT_TRUE(aHandler) << aName;
  const QByteArray before = RVItems(w);
  const bool couldUndo = w.Editor().CanUndo();
  ASSERT_TRUE(RVAExecute(*aHandler, w)) << aName << " disabled";
  const QByteArray after = RVItems(w);
  if (!anExpectChange) {
    EXPECT_EQ(after, before) << aName;
    EXPECT_EQ(w.Editor().CanUndo(), couldUndo) << aName << ": a refused change leaves no undo step";
    return;
  }
  ASSERT_NE(after, before) << aName;
  ASSERT_TRUE(w.Undo()) << aName;
  EXPECT_EQ(RVItems(w), before) << aName << ": one undo gives the start back";
  ASSERT_TRUE(w.Redo()) << aName;
  EXPECT_EQ(RVItems(w), after) << aName << ": redo";
}

}  // namespace xqvtest
