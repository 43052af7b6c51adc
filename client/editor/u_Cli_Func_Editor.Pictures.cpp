// TXqvEditor: the picture at the caret and the alignment of the selected
// table cells. Every change is one undoable item-property edit of the edit
// control's editor.
#include <cmath>

#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "u_Cli_Func_Editor.h"

namespace {
// Runs aBody; a failure is logged under aTrace and raised again.
template <class F>
auto PictureTraced(IXqvServiceDebugLogging* aLog, const QString& aTrace, F&& aBody) -> decltype(aBody()) {
  // Every public method below runs its work inside this wrapper, so a failure is logged once here
  // and the helpers carry no handling of their own. The trace text is an argument, so it is built
  // on every call, even when nothing fails.
  try {
    return aBody();
  } catch (const std::exception& e) {
    // The log service may be null; the exception is then still raised, just not recorded.
    if (aLog) aLog->LogException(e, aTrace);
    // A bare throw passes on the original exception object, so callers can still catch its derived
    // type.
    throw;
  } catch (...) {
    // Something thrown that is not a std::exception has no object to hand over, so only the trace
    // is logged.
    if (aLog) aLog->LogException(aTrace);
    throw;
  }
}

// Gives null when the control found is not an edit control, which is how the callers turn a wrong
// object into a no-op.
TCustomRichViewEdit* EditOf(QObject* anEditor) { return dynamic_cast<TCustomRichViewEdit*>(RVControlOf(anEditor)); }

TRVGraphicItemInfo* PictureAt(QObject* anEditor) {
  TCustomRichViewEdit* e = EditOf(anEditor);
  // The cast also yields null when there is no current item or when it is not a picture, so one
  // null test covers every case. A non-null result implies that EditOf on the same object is
  // non-null too, and the methods below rely on that when they dereference it unchecked.
  return e ? dynamic_cast<TRVGraphicItemInfo*>(e->Editor().GetCurrentItem()) : nullptr;
}

// Narrower than PictureAt: a picture of the plain base class gives null here. The class names and
// the id go through this test, so for such a picture their getters return an empty string and
// their setters do nothing.
TXqvRVGraphicItemInfo* ProgramPictureAt(QObject* anEditor) {
  return dynamic_cast<TXqvRVGraphicItemInfo*>(PictureAt(anEditor));
}

int DocumentPpi(QObject* anEditor) {
  // EditOf is not checked here, so call this only after PictureAt has returned a picture.
  const int ppi = EditOf(anEditor)->Layout().Options.Ppi;
  // The fallback also keeps the result above 0, which PictureSize needs because it divides by it.
  return ppi > 0 ? ppi : 96;
}

QString Quoted(const QString& aText) { return QLatin1Char('"') + aText + QLatin1Char('"'); }
// The size setters write their flag into the trace as True or False, while the size getters use -1
// or 0 from the next helper.
const char* TrueFalse(bool aValue) { return aValue ? "True" : "False"; }
const char* MinusOneZero(bool aValue) { return aValue ? "-1" : "0"; }

int PictureSize(QObject* anEditor, bool aWidth, bool doConvertTo96Dpi) {
  TRVGraphicItemInfo* pic = PictureAt(anEditor);
  // 0 stands for no picture, and SetPictureSize treats a current size of 0 as having no
  // proportions to keep.
  if (!pic) return 0;
  const int ppi = DocumentPpi(anEditor);
  const TRVStyle& style = EditOf(anEditor)->Editor().Style();
  const int value = aWidth ? pic->GetImageWidth(style, ppi) : pic->GetImageHeight(style, ppi);
  // At 144 ppi a value of 150 becomes 150 * 96 / 144 = 100. At 192 ppi a value of 5 gives 2.5 and
  // becomes 2, while 7 gives 3.5 and becomes 4. The product is taken in 64 bits so that a large
  // size cannot overflow it.
  if (!doConvertTo96Dpi) return value;
  // Integer product, floating-point division, halves to the even neighbour.
  return int(std::nearbyint(double(qint64(value) * 96) / ppi));
}

// The size setters: the asked dimension first, then (keeping the
// proportions of a picture whose current size in that dimension is above
// 0) the other one, in signed 32-bit arithmetic truncated toward zero.
void SetPictureSize(QObject* anEditor, bool aWidth, int aNewValue, bool doConstrainProportions) {
  if (!PictureAt(anEditor)) return;
  // Staying at 0 means that no second edit follows.
  qint32 other = 0;
  if (doConstrainProportions) {
    // Both current sizes are read before the first edit, so the ratio is that of the old picture.
    // They are taken unconverted, which keeps the rounding of the 96 dpi conversion out of it.
    const qint32 current = PictureSize(anEditor, aWidth, false);
    if (current > 0) {
      const qint32 otherNow = PictureSize(anEditor, !aWidth, false);
      // Multiplying as unsigned wraps on overflow, where a signed product would be undefined. For
      // a 200 by 100 picture set to width 300, the product is 300 * 100 = 30000, and 30000 / 200
      // gives the height 150.
      const qint32 product = qint32(quint32(aNewValue) * quint32(otherNow));
      other = product / current;
    }
  }
  TRVEditor& editor = EditOf(anEditor)->Editor();
  editor.SetCurrentItemExtraIntProperty(aWidth ? rvepImageWidth : rvepImageHeight, aNewValue);
  // A quotient truncated to 0 is skipped too: a 400 by 3 picture set to width 100 gives 300 / 400
  // = 0, so its height stays 3.
  if (other > 0) editor.SetCurrentItemExtraIntProperty(aWidth ? rvepImageHeight : rvepImageWidth, other);
}
}  // namespace

TCustomRVItemInfo* TXqvEditor::GetCurrentItem(QObject* anEditor) {
  return PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.GetCurrentItem"),
                       [&]() -> TCustomRVItemInfo* {
                         TCustomRichViewEdit* e = EditOf(anEditor);
                         return e ? e->Editor().GetCurrentItem() : nullptr;
                       });
}

TRVTableItemInfo* TXqvEditor::GetCurrentTable(QObject* anEditor) {
  return PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.GetCurrentTable(OBJECT)"),
                       [&]() -> TRVTableItemInfo* {
                         TCustomRichViewEdit* e = EditOf(anEditor);
                         return e ? e->Editor().GetCurrentTable() : nullptr;
                       });
}

QString TXqvEditor::GetCurrentPictureAltText(QObject* anEditor) {
  return PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.GetCurrentPictureAltText"), [&] {
    QString v;
    if (TRVGraphicItemInfo* pic = PictureAt(anEditor)) pic->GetExtraStrProperty(rvespAlt, v);
    return v;
  });
}

// Returns 0 without a picture, which a caller cannot tell from a stored value of 0.
quint32 TXqvEditor::GetCurrentPictureBackColor(QObject* anEditor) {
  return PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.GetCurrentPictureBackColor"), [&] {
    TRVGraphicItemInfo* pic = PictureAt(anEditor);
    return pic ? quint32(pic->BackgroundColor) : quint32(0);
  });
}

QString TXqvEditor::GetCurrentPictureClassNames(QObject* anEditor) {
  return PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.GetCurrentPictureClassNames"), [&] {
    QString v;
    if (TXqvRVGraphicItemInfo* pic = ProgramPictureAt(anEditor))
      pic->GetExtraStrPropertyEx(XqvRVExtraStrPropHtmlClassNames, v);
    return v;
  });
}

QString TXqvEditor::GetCurrentPictureId(QObject* anEditor) {
  return PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.GetCurrentPictureId"), [&] {
    QString v;
    if (TXqvRVGraphicItemInfo* pic = ProgramPictureAt(anEditor)) pic->GetExtraStrPropertyEx(XqvRVExtraStrPropId, v);
    return v;
  });
}

// The getters read the picture's fields directly, whereas the matching setters go through the
// editor so that the change can be undone.
int TXqvEditor::GetCurrentPictureMarginLeftRight(QObject* anEditor) {
  return PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.GetCurrentPictureMarginLeftRight"), [&] {
    TRVGraphicItemInfo* pic = PictureAt(anEditor);
    return pic ? pic->OuterHSpacing : 0;
  });
}

int TXqvEditor::GetCurrentPictureMarginTopBottom(QObject* anEditor) {
  return PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.GetCurrentPictureMarginTopBottom"), [&] {
    TRVGraphicItemInfo* pic = PictureAt(anEditor);
    return pic ? pic->OuterVSpacing : 0;
  });
}

int TXqvEditor::GetCurrentPicturePadding(QObject* anEditor) {
  return PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.GetCurrentPicturePadding"), [&] {
    TRVGraphicItemInfo* pic = PictureAt(anEditor);
    return pic ? pic->Spacing : 0;
  });
}

TXqvVAlign TXqvEditor::GetCurrentPictureVAlign(QObject* anEditor) {
  return PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.GetCurrentPictureVAlign"), [&] {
    // Baseline doubles as the answer when there is no picture at the caret.
    if (!PictureAt(anEditor)) return xqvVaBaseline;
    // The conversion is by number, so TXqvVAlign and TRVVAlign must keep their values in step; the
    // setter casts the other way.
    return TXqvVAlign(int(EditOf(anEditor)->Editor().GetCurrentItemVAlign()));
  });
}

int TXqvEditor::GetCurrentPictureWidth(QObject* anEditor, bool doConvertTo96Dpi) {
  return PictureTraced(FSvcDebugLogging.get(),
                       QStringLiteral("TXqvEditor.GetCurrentPictureWidt(OBJECT, %1)").arg(MinusOneZero(doConvertTo96Dpi)),
                       [&] { return PictureSize(anEditor, true, doConvertTo96Dpi); });
}

int TXqvEditor::GetCurrentPictureHeight(QObject* anEditor, bool doConvertTo96Dpi) {
  return PictureTraced(
      FSvcDebugLogging.get(),
      QStringLiteral("TXqvEditor.GetCurrentPictureHeight(OBJECT, %1)").arg(MinusOneZero(doConvertTo96Dpi)),
      [&] { return PictureSize(anEditor, false, doConvertTo96Dpi); });
}

void TXqvEditor::SetCurrentPictureAltText(QObject* anEditor, const QString& anAltText) {
  PictureTraced(FSvcDebugLogging.get(),
                QStringLiteral("TXqvEditor.SetCurrentPictureAltText(OBJECT, %1)").arg(Quoted(anAltText)), [&] {
                  if (PictureAt(anEditor)) EditOf(anEditor)->Editor().SetCurrentItemExtraStrProperty(rvespAlt, anAltText);
                });
}

void TXqvEditor::SetCurrentPictureBackColor(QObject* anEditor, quint32 aColor) {
  PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.SetCurrentPictureBackColor"), [&] {
    // The editor takes a signed property value, so a colour with its top bit set is passed as a
    // negative int.
    if (PictureAt(anEditor)) EditOf(anEditor)->Editor().SetCurrentItemExtraIntProperty(rvepColor, int(aColor));
  });
}

void TXqvEditor::SetCurrentPictureClassNames(QObject* anEditor, const QString& aClassNames) {
  PictureTraced(FSvcDebugLogging.get(),
                QStringLiteral("TXqvEditor.SetCurrentPictureClassNames(OBJECT, %1)").arg(Quoted(aClassNames)), [&] {
                  if (ProgramPictureAt(anEditor))
                    EditOf(anEditor)->Editor().SetCurrentItemExtraStrPropertyEx(XqvRVExtraStrPropHtmlClassNames,
                                                                                aClassNames);
                });
}

void TXqvEditor::SetCurrentPictureId(QObject* anEditor, const QString& anId) {
  PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.SetCurrentPictureId(OBJECT, %1)").arg(Quoted(anId)),
                [&] {
                  if (ProgramPictureAt(anEditor))
                    EditOf(anEditor)->Editor().SetCurrentItemExtraStrPropertyEx(XqvRVExtraStrPropId, anId);
                });
}

void TXqvEditor::SetCurrentPictureMarginLeftRight(QObject* anEditor, int aNewMargin) {
  PictureTraced(FSvcDebugLogging.get(), QStringLiteral("SetCurrentPictureMarginLeftRight(OBJECT, %1)").arg(aNewMargin),
                [&] {
                  if (PictureAt(anEditor))
                    EditOf(anEditor)->Editor().SetCurrentItemExtraIntProperty(rvepOuterHSpacing, aNewMargin);
                });
}

void TXqvEditor::SetCurrentPictureMarginTopBottom(QObject* anEditor, int aNewMargin) {
  PictureTraced(FSvcDebugLogging.get(), QStringLiteral("SetCurrentPictureMarginTopBottom(OBJECT, %1)").arg(aNewMargin),
                [&] {
                  if (PictureAt(anEditor))
                    EditOf(anEditor)->Editor().SetCurrentItemExtraIntProperty(rvepOuterVSpacing, aNewMargin);
                });
}

void TXqvEditor::SetCurrentPicturePadding(QObject* anEditor, int aNewSpacing) {
  PictureTraced(FSvcDebugLogging.get(), QStringLiteral("SetCurrentPicturePadding(OBJECT, %1)").arg(aNewSpacing), [&] {
    if (PictureAt(anEditor)) EditOf(anEditor)->Editor().SetCurrentItemExtraIntProperty(rvepSpacing, aNewSpacing);
  });
}

void TXqvEditor::SetCurrentPictureVAlign(QObject* anEditor, TXqvVAlign aNewVAlign) {
  PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.SetCurrentPictureVAlign"), [&] {
    // Values outside the range are dropped silently, because the numeric cast below would
    // otherwise hand the editor an undefined alignment. The test assumes that baseline is the
    // lowest enumerator and right the highest.
    if (!PictureAt(anEditor) || int(aNewVAlign) < int(xqvVaBaseline) || int(aNewVAlign) > int(xqvVaRight)) return;
    // One item-property edit, like the other setters.
    TRVEditor& editor = EditOf(anEditor)->Editor();
    // This call names its target by container and item number, so both are taken from the editor
    // at the moment of the edit.
    editor.SetItemVAlignEd(editor.GetChosenData(), editor.GetCurrentItemNo(), TRVVAlign(int(aNewVAlign)));
  });
}

void TXqvEditor::SetCurrentPictureWidth(QObject* anEditor, int aNewWidth, bool doConstrainProportions) {
  PictureTraced(FSvcDebugLogging.get(),
                QStringLiteral("TXqvEditor.SetCurrentPictureWidth(OBJECT, %1, %2)")
                    .arg(aNewWidth)
                    .arg(QLatin1String(TrueFalse(doConstrainProportions))),
                [&] { SetPictureSize(anEditor, true, aNewWidth, doConstrainProportions); });
}

void TXqvEditor::SetCurrentPictureHeight(QObject* anEditor, int aNewHeight, bool doConstrainProportions) {
  PictureTraced(FSvcDebugLogging.get(),
                QStringLiteral("TXqvEditor.SetCurrentPictureHeight(OBJECT, %1, %2)")
                    .arg(aNewHeight)
                    .arg(QLatin1String(TrueFalse(doConstrainProportions))),
                [&] { SetPictureSize(anEditor, false, aNewHeight, doConstrainProportions); });
}

// The value packs two choices into 0 to 8: the remainder by 3 picks the horizontal alignment and
// the quotient the vertical one. For example, 5 gives 5 % 3 = 2, right, and 5 / 3 = 1, middle.
void TXqvEditor::SetCurrentCellsAlignment(QObject* anEditor, TXqvHVAlignment anHVAlignment) {
  PictureTraced(FSvcDebugLogging.get(), QStringLiteral("TXqvEditor.SetCurrentCellsAlignment"), [&] {
    TCustomRichViewEdit* e = EditOf(anEditor);
    const int value = int(anHVAlignment);
    if (!e || value < 0 || value > 8) return;
    TRVEditor& editor = e->Editor();
    TRVTableItemInfo* table = editor.GetCurrentTable();
    int top = 0, left = 0, cols = 0, rows = 0;
    // The bounds themselves are not used; the call only tells whether cells are selected. Leaving
    // here, before the undo group is opened, avoids starting a group with nothing in it.
    if (!table || !table->GetNormalizedSelectionBounds(true, top, left, cols, rows)) return;
    // The order of both tables is part of the encoding, so reordering either one changes what the
    // enum values mean.
    static constexpr TRVAlignment kHorizontal[3] = {TRVAlignment::rvaLeft, TRVAlignment::rvaCenter,
                                                    TRVAlignment::rvaRight};
    static constexpr TRVCellVAlign kVertical[3] = {TRVCellVAlign::rvcTop, TRVCellVAlign::rvcMiddle,
                                                   TRVCellVAlign::rvcBottom};
    // The group is opened before the two edits so that a single undo takes back the horizontal and
    // the vertical change together.
    editor.BeginUndoGroup(TRVUndoType::rvutModifyItem);
    editor.SetUndoGroupMode(true);
    try {
      editor.SetCellsParaAlignment(kHorizontal[value % 3]);
      editor.SetCellsVAlign(kVertical[value / 3]);
    } catch (...) {
      // Group mode has to be switched off on the failure path as well, or later unrelated edits
      // would join this group. The exception then travels on to PictureTraced, which logs it.
      editor.SetUndoGroupMode(false);
      throw;
    }
    editor.SetUndoGroupMode(false);
  });
}
