#pragma once
// Helpers of the Markdown writer tests: saving a document to text with its
// Markdown properties changed, and the styles the cases use.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QString>

#include <functional>

#include "RVMarkdownWriter.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"

namespace mdtest {

// The document's Markdown as UTF-8 bytes (code page 65001) through the
// control's stream entry point.
inline QByteArray SaveBytes(TRVDocumentData& aDoc, int aCodePage = RVMarkdownUTF8CodePage,
                            const QString& aPath = {}) {
  aDoc.BindNested();
  TRVMarkdownSaveControl control(aDoc);
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(control.SaveMarkdownToStream(buf, aPath, false, aCodePage));
  return buf.data();
}

inline QString Save(TRVDocumentData& aDoc, const QString& aPath = {}) {
  return QString::fromUtf8(SaveBytes(aDoc, RVMarkdownUTF8CodePage, aPath));
}

// A style template of aDoc's style sheet; answers its id.
inline int AddTemplate(TRVStyle& st, const QString& aName, std::function<void(TRVStyleTemplate&)> aSet = {}) {
  TRVStyleTemplate t;
  t.Name = aName;
  if (aSet) aSet(t);
  return st.StyleTemplates.Add(t).Id;
}

inline int AddText(TRVStyle& st, std::function<void(TFontInfo&)> aSet) {
  TFontInfo f = st.TextStyles[0];
  aSet(f);
  return st.TextStyles.Add(f);
}

inline int AddPara(TRVStyle& st, std::function<void(TParaInfo&)> aSet) {
  TParaInfo p = st.ParaStyles[0];
  aSet(p);
  return st.ParaStyles.Add(p);
}

// A list style: each level numbered (aNumbered) or a bullet.
inline int AddList(TRVStyle& st, std::initializer_list<bool> aNumbered, int aStartFrom = 1) {
  TRVListInfo list;
  for (bool numbered : aNumbered) {
    TRVListLevel* l = list.AddLevel();
    l->ListType = numbered ? TRVListType::rvlstDecimal : TRVListType::rvlstBullet;
    l->FormatString = numbered ? QStringLiteral("%0:s.") : QStringLiteral("\u2022");
    l->StartFrom = aStartFrom;
  }
  return st.ListStyles.Add(list);
}

}  // namespace mdtest
