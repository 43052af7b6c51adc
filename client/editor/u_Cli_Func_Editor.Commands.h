#pragma once
// The types of the editor API's caret and syntax highlighting operations
// (TXqvEditor, section "caret, tables, line breaks, ...").
#include <QString>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Types.Rtti.h"

class QIODevice;

// Caret moves, in the order of the layer's TRVCaretMovement (values pass by
// ordinal).
enum TXqvCaretMovement : int {
  xcmUp, xcmDown, xcmLeft, xcmRight, xcmTop, xcmBottom, xcmHome, xcmEnd, xcmParaBeginning, xcmNextParaBeginning
};
XQV_RTTI_ENUM(TXqvCaretMovement, "u_Cli_Func_Editor.TXqvCaretMovement", "xcmUp", "xcmDown", "xcmLeft", "xcmRight", "xcmTop",
              "xcmBottom", "xcmHome", "xcmEnd", "xcmParaBeginning", "xcmNextParaBeginning")

// Writes code as syntax-highlighted RTF or HTML (implemented by the code
// editors' highlighter service; resolved from the container when a
// selection is highlighted).
class IXqvCliServiceSyntaxHighlighter : public virtual IXqvCliService {
 public:
  // False when the language is unknown or highlighting fails.
  virtual bool HighlightCodeToRTFStream(const QString& aCode, const QString& aLanguageCode, QIODevice& aStream) = 0;
  // The same as a complete HTML document (none unless overridden).
  virtual bool HighlightCodeToHTMLStream(const QString& aCode, const QString& aLanguageCode, QIODevice& aStream) {
    (void)aCode, (void)aLanguageCode, (void)aStream;
    return false;
  }
  // The highlighters the program offers (none unless overridden).
  virtual TXqvSyntaxHighlighterClassArray GetAvailableHighlighters() { return {}; }
};
