#pragma once
// What the style override frame shows of the style being edited and how its
// sections go back to the project's definition: the description (a text
// and a hover section for every style, a paragraph and a border section for
// styles that format paragraphs, then a sample), each section with an edit
// link and, where the edited style differs from the project's, a reset link.
// The links are the numbers of TXqvStyleOverrideLink.
#include <QString>

#include "Xqv.RichText.Style.h"

enum TXqvStyleOverrideLink : int {
  solEditText = 1,
  solResetText,
  solEditParagraph,
  solResetParagraph,
  solEditBorder,
  solResetBorder,
  solEditHover,
  solResetHover,
};

// Whether a style of that kind has paragraph properties (and so the
// paragraph and border sections).
bool XqvStyleFormatsParagraphs(const TRVStyleTemplate& aStyle);

// The description as HTML; aProject is the project's style of the same
// name (nullptr when there is none: no reset links).
QString XqvStyleOverrideDescription(const TRVStyleTemplate& aEdited, const TRVStyleTemplate* aProject);

// The resets, each taking one section from the project's style: the text
// properties (the hover colours and effects stay), the paragraph properties
// (the border and background stay), the border and background, the hover
// colours and effects. The caller recomputes which properties count as set.
void XqvResetStyleText(TRVStyleTemplate& aEdited, const TRVStyleTemplate& aProject);
void XqvResetStyleParagraph(TRVStyleTemplate& aEdited, const TRVStyleTemplate& aProject);
void XqvResetStyleBorder(TRVStyleTemplate& aEdited, const TRVStyleTemplate& aProject);
void XqvResetStyleHover(TRVStyleTemplate& aEdited, const TRVStyleTemplate& aProject);
