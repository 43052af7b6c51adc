/*
 * Builds the small RTF and DOCX pieces that items put into their output, leaving the encoding to
 * the library helpers. The RTF functions need the document, since its style and root data decide
 * the encoding; the DOCX ones work from the text alone.
 */
#include "Xqv.Cli.RVItem.Output.h"

#include "RVOOXMLHelpers.h"
#include "RVRTFFuncs.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"

namespace {
int CodePageOf(const TCustomRVData& aData) {
  const TRVStyle* st = aData.GetRVStyle();
  // Without a style sheet the code page falls back to 0.
  return st ? st->DefCodePage : 0;
}
bool DuplicateUnicode(const TCustomRVData& aData) {
  const TRVDocumentData* root = aData.GetRootData();
  return root && (root->RTFOptions & rvrtfDuplicateUnicode);
}
}  // namespace

QByteArray XqvRVItemRTFText(const TCustomRVData& aData, const QString& aText) {
  return RTFEncodeTextToString(aText, CodePageOf(aData), DuplicateUnicode(aData));
}

QByteArray XqvRVItemRTFBookmark(const TCustomRVData& aData, const QString& aName) {
  // The name is made first and encoded second; the other order would alter the encoded bytes.
  return XqvRVItemRTFText(aData, RTFMakeBookmarkName(aName));
}

QByteArray XqvRVItemDocXBookmark(const QString& aName) { return DocXEscapeText2(RTFMakeBookmarkName(aName)); }

QByteArray XqvRVItemDocXEscape(const QString& aText) { return DocXEscapeText2(aText); }

QByteArray XqvRVItemDocXText(const QString& aText) { return DocXTextElement("w:t", DocXEscapeText2(aText)); }

QByteArray XqvRVItemDocXPlainRun(const QString& aText) { return "<w:r>" + XqvRVItemDocXText(aText) + "</w:r>"; }

QByteArray XqvRVItemDocXFieldChar(const char* aType, bool aSpaced) {
  // Both endings also close the attribute's quote, which the first literal leaves open.
  return QByteArray("<w:r><w:fldChar w:fldCharType=\"") + aType + (aSpaced ? "\" /></w:r>" : "\"/></w:r>");
}

QByteArray XqvRVItemDocXInstruction(const QByteArray& aEscapedInstruction) {
  return "<w:r><w:instrText xml:space=\"preserve\">" + aEscapedInstruction + "</w:instrText></w:r>";
}
