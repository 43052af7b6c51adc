// A topic reference in an editor names its topic by the caption path that
// the content API answers.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "RecordingCanvas.h"
#include "XqvContentFixture.h"
#include "Xqv.Cli.RVItem.References.h"
#include "Xqv.RichText.Layout.h"
#include "u_Cli_Func_Topics.h"

using namespace editortest;

namespace {

class ReferenceCaptions : public ContentFixture {
 protected:
  void TopicWithCaption(const char* anId, const char* aParent, const char* aCaption) {
    Add("topics", {{"idtopics", QLatin1String(anId)}, {"idparent", QLatin1String(aParent)},
                   {"caption", QLatin1String(aCaption)}});
  }
};

}  // namespace

TEST_F(ReferenceCaptions, ThreeLevelsDeepFromTheTopLevelDown) {
  RegisterItems();
  ASSERT_NE(XqvTopicsEx, nullptr);
  TopicWithCaption("A", kXqvProjectTopicId, "Getting started");
  TopicWithCaption("B", "A", "Install");
  TopicWithCaption("C", "B", "Linux");
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("See "), 0, 0);
  auto ref = std::make_unique<TXqvRVTopicReferenceItem>(0, QString());
  ref->FormatText_Html = QStringLiteral("%topic_title%");
  ref->SetReferencedTopicId(QStringLiteral("C"));
  TXqvRVTopicReferenceItem* item = Append(doc, std::move(ref));
  EXPECT_EQ(item->CachedReferencedTopicCaption(), QStringLiteral("Getting started \u203A Install \u203A Linux"));
  item->UpdateReferenceText();
  EXPECT_EQ(item->Text, QStringLiteral("Reference to \"Getting started \u203A Install \u203A Linux\""));
  // Painted with the marker line and no red frame.
  TRVLayout layout(doc);
  TRecordingCanvas canvas;
  TRVPaintContext context(layout, canvas, doc, 1);
  item->Paint(context, QRect(0, 0, 200, 16), 0);
  EXPECT_EQ(canvas.Polylines.size(), 1u);
  EXPECT_TRUE(canvas.Rects.empty());

  // Read from a stream, the caption is refreshed after loading; a topic
  // that no longer exists gives the broken text.
  TRVDocumentData back;
  ASSERT_TRUE(RVLoadFromBytes(back, Save(doc)));
  auto* read = dynamic_cast<TXqvRVTopicReferenceItem*>(back.GetItem(1));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->CachedReferencedTopicCaption(), item->CachedReferencedTopicCaption());
  read->SetReferencedTopicId(QStringLiteral("GONE"));
  read->UpdateReferenceText();
  EXPECT_EQ(read->Text, QStringLiteral("<BROKEN REFERENCE>"));
}
