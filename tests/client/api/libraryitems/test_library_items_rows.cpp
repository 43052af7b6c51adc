// Library items over client tables filled from rows: unique captions, moves
// and lists, pending payloads and their text forms, the item cache fed by
// the client rules, variables by name, pictures and placeholders (rendered
// offscreen), and HTML stored as rich-text content.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include "../XqvFakeGenerator.h"
#include "LibraryItemsFixture.h"
#include "Xqv.Cli.Data.Cache.h"
#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Pictures.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Color.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Types.h"

using namespace libtest;

namespace {

// A paginated-output generator that keeps its log lines.
class TReportGenerator : public TXqvGeneratorAbstract, public IXqvGenerator_Report {
 public:
  // Tests use this class to get the report behaviour for missing and broken pictures; the page
  // numbers play no part and stay 0.
  QString Kind() const override { return QStringLiteral("pdf"); }
  int GetCurrentPageNumber() override { return 0; }
  int GetTotalPageNumber() override { return 0; }
  QStringList Lines;

 protected:
  void WriteLogLine(const QString& aLogLines, TXqvGeneratorLogType aLogType) override {
    // Keeps a line as its type number, a space and the text, so one comparison checks both
    // severity and message.
    Lines << QString::number(int(aLogType)) + QLatin1Char(' ') + aLogLines;
  }
};

// Writes a 4-byte little-endian length and then the bytes: "abc" with 3 gives 03 00 00 00 61 62
// 63. The count is a separate argument so that a test can give a wrong one.
QByteArray LengthPrefixed(const QByteArray& aUtf8, qint32 aCount) {
  QByteArray r(4, '\0');
  qToLittleEndian<qint32>(aCount, r.data());
  return r + aUtf8;
}

// The picture drawn at its own size, through a PNG file, as a viewer sees it.
QImage ThroughPng(TXqvPicture& aPicture, const QString& aFile) {
  QImage canvas(aPicture.Size(), QImage::Format_RGB32);
  // Starts black, so a part the picture leaves unpainted shows as black instead of as random
  // memory.
  canvas.fill(Qt::black);
  {
    // The inner block ends the painter before the image is saved.
    QPainter p(&canvas);
    aPicture.Draw(p, QRect(QPoint(0, 0), aPicture.Size()));
  }
  EXPECT_TRUE(canvas.save(aFile, "PNG"));
  return QImage(aFile);
}

QColor Rgb(TColor c) {
  // A TColor can name a system colour such as clWindowText, so it is turned into plain RGB before
  // its channels are read.
  const TColor rgb = XqvColorToRGB(c);
  return QColor(XqvColorRed(rgb), XqvColorGreen(rgb), XqvColorBlue(rgb));
}

// Whether some pixel of the rectangle is of the text colour: red text, or
// the window text colour (dark).
template <class P>
bool AnyPixelIn(const QImage& anImage, const QRect& aRect, P isWanted) {
  // Both ends are included, as QRect's bottom() is top + height - 1: QRect(1, 1, 318, 23) covers
  // rows 1 to 23. The rectangle must lie inside the image.
  for (int y = aRect.top(); y <= aRect.bottom(); ++y)
    for (int x = aRect.left(); x <= aRect.right(); ++x)
      if (isWanted(anImage.pixelColor(x, y))) return true;
  return false;
}
// Wide enough for the softened edges of drawn text, yet the pale red frame (242, 178, 178) does
// not pass, because its green and blue are too high.
bool Reddish(QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }
bool Dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

// "H<level> text" for headings, the text otherwise; one line per paragraph.
QStringList Paragraphs(TRVDocumentData& aDoc) {
  QStringList r;
  for (int i = 0; i < aDoc.ItemCount();) {
    // A paragraph can consist of several items, since a change of style starts a new one: "Install
    // the ", "program" and " first." are joined here. The loop then goes on after the last of
    // them.
    const int last = aDoc.GetLastParaItem(i);
    QString text;
    for (int j = i; j <= last; ++j) text += aDoc.GetItemText(j);
    // The level comes from the style of the paragraph's first item; 0 or less counts as body text.
    const int level = aDoc.Style().ParaStyles[aDoc.GetItemPara(i)].OutlineLevel;
    r << (level > 0 ? QStringLiteral("H%1 ").arg(level) : QString()) + text;
    i = last + 1;
  }
  return r;
}

}  // namespace

TEST_F(RowsFixture, CaptionFilterAndUniqueCaptions) {
  // One text exactly at the 45-character limit of a caption and one beyond it.
  const QString a45(45, QLatin1Char('A')), b60(60, QLatin1Char('B'));
  const QString picture = Item(QStringLiteral("Picture"), xlkPicture);
  Item(QStringLiteral("Picture 7"), xlkPicture);
  Item(QStringLiteral("Photo 2"), xlkPicture);
  const QString longOne = Item(a45, xlkDocument);
  const QString newItem = Item(QStringLiteral("NewItem"), xlkVariable);
  ASSERT_EQ(XqvLibraryItems->GetItemCaption(newItem), QStringLiteral("NewItem"));

  // ASCII letters, digits, spaces, '-' and '_' stay and the other characters here are dropped
  // without a substitute. "Été à Paris!" becomes "t  Paris" with two spaces, because the one on
  // each side of the dropped letter remains.
  const struct {
    QString In, Filtered;
  } filters[] = {{QStringLiteral("\u00C9t\u00E9 \u00E0 Paris!"), QStringLiteral("t  Paris")},
                 {QStringLiteral("\u00E9\u00E0\u00FC\u65E5"), QString()},
                 {QStringLiteral("a-b_c 12"), QStringLiteral("a-b_c 12")},
                 {QStringLiteral("Photo (2)"), QStringLiteral("Photo 2")}};
  for (const auto& c : filters) EXPECT_EQ(TXqvLibraryItemsEx::FilterCaptionString(c.In), c.Filtered) << c.In.toStdString();

  // Text is filtered first, then made unique without regard to letter case. A number after a space
  // is counted on, so "Photo (2)" becomes "Photo 2", which is taken, and then "Photo 3". Empty
  // text falls back to "NewItem". A full-length caption loses its last character to make room for
  // the digit: 44 letters and "1". In holds the request and Ignored the ids whose captions do not
  // count, such as the item being renamed.
  const struct {
    QString In;
    QStringList Ignored;
    QString Out;
  } cases[] = {
      {QString(), {}, QStringLiteral("NewItem 1")},
      {QStringLiteral("\u00E9\u00E0\u00FC"), {}, QStringLiteral("NewItem 1")},
      {QStringLiteral("Picture"), {}, QStringLiteral("Picture 1")},
      {QStringLiteral("PICTURE"), {}, QStringLiteral("PICTURE 1")},    // another item's, other letter case
      {QStringLiteral("PICTURE"), {picture}, QStringLiteral("PICTURE")},  // its own, other letter case
      {QStringLiteral("Picture 7"), {}, QStringLiteral("Picture 8")},
      {QStringLiteral("Picture7"), {}, QStringLiteral("Picture7")},
      {QStringLiteral("Photo (2)"), {}, QStringLiteral("Photo 3")},
      {QStringLiteral("  Spaced out  "), {}, QStringLiteral("Spaced out")},
      {b60, {}, b60.left(45)},
      {a45, {}, a45.left(44) + QLatin1Char('1')},
      {a45, {longOne}, a45},
  };
  for (const auto& c : cases)
    EXPECT_EQ(XqvLibraryItemsCache->GenerateUniqueCaption(c.In, c.Ignored), c.Out) << c.In.toStdString();

  // Renames store the same captions.
  EXPECT_EQ(XqvLibraryItems->SetItemCaption(picture, QStringLiteral("PICTURE")), QStringLiteral("PICTURE"));
  // Filtered to "photo 2", which clashes with "Photo 2" in spite of the small letter, so the next
  // number is taken and the typed case kept.
  EXPECT_EQ(XqvLibraryItems->SetItemCaption(newItem, QStringLiteral("photo (2)")), QStringLiteral("photo 3"));
}

TEST_F(RowsFixture, NumberingNeverSkipsACaptionThatWasFreed) {
  QStringList ids;
  for (int i = 0; i < 5; ++i) ids << Item(QStringLiteral("Doc"), xlkDocument);
  QStringList captions;
  for (const QString& id : ids) captions << XqvLibraryItems->GetItemCaption(id);
  EXPECT_EQ(captions, QStringList({"Doc", "Doc 1", "Doc 2", "Doc 3", "Doc 4"}));
  // Deletes "Doc 2", which leaves a gap between 1 and 3 that the next request must fill.
  ASSERT_TRUE(XqvLibraryItems->DeleteItem(ids[2]));
  EXPECT_EQ(XqvLibraryItemsCache->GenerateUniqueCaption(QStringLiteral("Doc"), {}), QStringLiteral("Doc 2"));
  // Renamed to the same base, an item takes the first free number.
  EXPECT_EQ(XqvLibraryItems->SetItemCaption(ids[4], QStringLiteral("Doc")), QStringLiteral("Doc 2"));
  // The rename moved the last item from "Doc 4" to "Doc 2". The numbers up to 3 are now taken and
  // 4 is free.
  EXPECT_EQ(XqvLibraryItemsCache->GenerateUniqueCaption(QStringLiteral("Doc"), {}), QStringLiteral("Doc 4"));
  // The item already has "Doc 3". Its own caption does not count as taken, so it keeps the number.
  EXPECT_EQ(XqvLibraryItems->SetItemCaption(ids[3], QStringLiteral("Doc")), QStringLiteral("Doc 3"));
  XqvLibraryItems->SetItemCaption(ids[1], QStringLiteral("Other"));
  // "Doc 1" was freed by the rename above; the comparison ignores case, but the result keeps the
  // small letter asked for.
  EXPECT_EQ(XqvLibraryItemsCache->GenerateUniqueCaption(QStringLiteral("doc"), {}), QStringLiteral("doc 1"));

  // Numbered forms cut to the column's size free their number too.
  const QString b45(45, QLatin1Char('B'));
  QStringList cut;
  // Gives the full text, then 44 letters with "1" and 44 letters with "2".
  for (int i = 0; i < 3; ++i) cut << Item(b45, xlkDocument);
  EXPECT_EQ(XqvLibraryItems->GetItemCaption(cut[2]), b45.left(44) + QLatin1Char('2'));
  ASSERT_TRUE(XqvLibraryItems->DeleteItem(cut[1]));
  EXPECT_EQ(XqvLibraryItemsCache->GenerateUniqueCaption(b45, {}), b45.left(44) + QLatin1Char('1'));
}

TEST_F(RowsFixture, MovesKeepTheLibraryATree) {
  // Starts with G and P inside F, and X directly below the root.
  const QString f = Item(QStringLiteral("F"), xlkFolder), g = Item(QStringLiteral("G"), xlkFolder, f);
  const QString p = Item(QStringLiteral("P"), xlkPicture, f), x = Item(QStringLiteral("X"), xlkPicture);
  // Returns the new parent, or "refused", so one comparison tells whether the move was accepted
  // and where the item went.
  auto parentAfter = [&](const QString& anId, const QString& aRef, TXqvLibraryItemAttachMode aMode) {
    return XqvLibraryItems->MoveItem(anId, aRef, aMode) ? XqvLibraryItems->GetItemParent(anId) : QStringLiteral("refused");
  };
  EXPECT_EQ(parentAfter(x, p, xlamAddChild), f);  // the nearest folder above a picture
  EXPECT_EQ(parentAfter(x, Root(), xlamAddChildFirst), Root());
  // xlamAdd and xlamInsert place the item beside the reference, so it gets the reference's parent:
  // F for both P and G.
  EXPECT_EQ(parentAfter(x, p, xlamAdd), f);
  EXPECT_EQ(parentAfter(x, g, xlamInsert), f);
  EXPECT_EQ(parentAfter(x, g, xlamAddChild), g);
  // Beside the root would mean outside the tree, so both sibling modes are refused there.
  EXPECT_EQ(parentAfter(x, Root(), xlamInsert), QStringLiteral("refused"));
  EXPECT_EQ(parentAfter(x, Root(), xlamAdd), QStringLiteral("refused"));
  EXPECT_EQ(parentAfter(x, QStringLiteral("NOSUCHITEM"), xlamAddChild), QStringLiteral("refused"));
  // The root itself cannot be moved, not even into a folder.
  EXPECT_EQ(parentAfter(Root(), f, xlamAddChild), QStringLiteral("refused"));
  EXPECT_EQ(parentAfter(f, f, xlamAddChild), QStringLiteral("refused"));
  EXPECT_EQ(parentAfter(f, g, xlamAddChild), QStringLiteral("refused"));  // below itself
  EXPECT_EQ(parentAfter(f, p, xlamAddChild), QStringLiteral("refused"));  // p's folder is f itself
  // The refused moves left the folder where it was.
  EXPECT_EQ(XqvLibraryItems->GetItemParent(f), Root());
}

TEST_F(RowsFixture, FieldsListsAndPendingPayloads) {
  const QString v = Item(QStringLiteral("Version"), xlkVariable), pic = Item(QStringLiteral("Art"), xlkPicture);
  EXPECT_EQ(XqvLibraryItems->GetProjectItem(), Root());
  EXPECT_EQ(XqvLibraryItems->GetItemByCaption(QStringLiteral("Art")), pic);
  // This lookup respects letter case, unlike the test for a unique caption.
  EXPECT_EQ(XqvLibraryItems->GetItemByCaption(QStringLiteral("art")), QString());
  // The root's kind is -1, the same answer as for an unknown id below, so the kind alone does not
  // tell the two apart.
  EXPECT_EQ(XqvLibraryItems->GetItemKind(Root()), -1);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(QStringLiteral("NOSUCHITEM")), -1);
  EXPECT_EQ(XqvLibraryItems->GetItemSource(QStringLiteral("NOSUCHITEM")), -1);
  EXPECT_FALSE(XqvLibraryItems->SetItemSource(QStringLiteral("NOSUCHITEM"), 1));
  EXPECT_TRUE(XqvLibraryItems->SetItemExtension(pic, QStringLiteral(".PNG")));
  // The extension is stored without its dot and in small letters.
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(pic), QStringLiteral("png"));

  QStringList all, variables;
  // An empty filter means no filter: the root is listed as well, and the items come sorted by
  // caption.
  for (const auto& i : XqvLibraryItems->GetItemList({})) all << i.Caption;
  for (const auto& i : XqvLibraryItems->GetItemList({xlkVariable})) variables << i.Id;
  EXPECT_EQ(all, QStringList({"Art", "Library items", "Version"}));
  EXPECT_EQ(variables, QStringList{v});
  EXPECT_TRUE(T().SortFieldNames().isEmpty());  // the shared cursor's sort is put back

  // Two changes before a save share one file; the second replaces the first.
  ASSERT_TRUE(XqvLibraryItems->SetItemContentFromBytes(pic, QByteArray(5000, 'x')));
  QString first, second;
  XqvLibraryItems->PendingContentPath(pic, first);
  // Much shorter than the 5000 bytes before it, so any rest of the old payload left in the shared
  // file would show in the content and checksum below.
  ASSERT_TRUE(XqvLibraryItems->SetItemContentFromBytes(pic, QByteArrayLiteral("short")));
  XqvLibraryItems->PendingContentPath(pic, second);
  EXPECT_EQ(first, second);
  EXPECT_EQ(XqvLibraryItems->GetItemContent(pic)->data(), QByteArrayLiteral("short"));
  EXPECT_EQ(XqvLibraryItems->GetItemContentChecksum(pic), Md5("short"));
  // An empty stream is an empty payload (sent as such), not a deletion.
  ASSERT_TRUE(XqvLibraryItems->SetItemContent(pic, nullptr));
  XqvLibraryItems->PendingContentPath(pic, second);
  // A path that is not empty tells an empty payload from a deletion, which is pending with an
  // empty path.
  EXPECT_FALSE(second.isEmpty());
  EXPECT_EQ(XqvLibraryItems->GetItemContent(pic)->size(), 0);
  // An empty payload has an empty checksum, not the MD5 of zero bytes.
  EXPECT_EQ(XqvLibraryItems->GetItemContentChecksum(pic), QString());
  EXPECT_FALSE(XqvLibraryItems->SetItemContentFromBytes(QStringLiteral("NOSUCHITEM"), "x"));
  EXPECT_EQ(XqvLibraryItems->GetItemContent(QStringLiteral("NOSUCHITEM")), nullptr);

  XqvLibraryItems->SetItemSourceContentFromText(pic, QStringLiteral("caf\u00E9"));
  // Source text is stored as bare UTF-8 with no length in front: 5 bytes for the 4 characters of
  // "café".
  EXPECT_EQ(XqvLibraryItems->GetItemSourceContent(pic)->data(), QStringLiteral("caf\u00E9").toUtf8());
  EXPECT_EQ(XqvLibraryItems->GetItemSourceContentAsText(pic), QStringLiteral("caf\u00E9"));
  ASSERT_TRUE(XqvLibraryItems->DeleteItem(pic));
  EXPECT_EQ(XqvLibraryItems->GetItemContentChecksum(pic), QString());
  // Deleting the item also removes the pending file, whose path second still holds.
  EXPECT_FALSE(QFileInfo::exists(second));
}

TEST_F(RowsFixture, LengthPrefixedText) {
  const QString v = Item(QStringLiteral("V"), xlkVariable);
  // The length counts bytes, not characters: "été" is 5 bytes, and a byte-order mark adds 3 to the
  // 3 of "abc". That literal is split because the hexadecimal escape would otherwise take in the
  // letters a, b and c. The three malformed payloads read as empty text.
  const struct {
    const char* Name;
    QByteArray Payload;
    QString Text;
  } cases[] = {
      {"short", LengthPrefixed("abc", 3), QStringLiteral("abc")},
      {"empty text", LengthPrefixed("", 0), QString()},
      {"byte-order mark dropped", LengthPrefixed("\xEF\xBB\xBF" "abc", 6), QStringLiteral("abc")},
      {"UTF-8", LengthPrefixed("\xC3\xA9t\xC3\xA9", 5), QStringLiteral("\u00E9t\u00E9")},
      {"fewer than 4 bytes", QByteArray("ab"), QString()},
      {"negative length", LengthPrefixed("abc", -1), QString()},
      {"length beyond the payload", LengthPrefixed("abc", 2000000000), QString()},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(XqvLibraryItems->SetItemContentFromBytes(v, c.Payload)) << c.Name;
    EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(v), c.Text) << c.Name;
  }
  // A value written with a leading byte-order mark reads back without it.
  XqvLibraryItems->SetItemContentFromText(v, QStringLiteral("\uFEFFvalue"));
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(v), QStringLiteral("value"));

  // Calls the stream reader directly, where malformed input raises an exception, and returns its
  // message for comparison.
  auto readError = [](const QByteArray& aBytes, qint64 aMax) {
    QBuffer b;
    b.setData(aBytes);
    b.open(QIODevice::ReadOnly);
    try {
      StreamReadLengthPrefixedString(b, aMax);
    } catch (const Exception& e) {
      return e.Message();
    }
    return QStringLiteral("no error");
  };
  EXPECT_EQ(readError("ab", -1), QStringLiteral("Unexpected end of stream."));
  EXPECT_EQ(readError(LengthPrefixed("abc", -5), -1), QStringLiteral("Stream read error: Invalid string length \"-5\""));
  // All 3 bytes are there, but the limit of 2 refuses the length before the text is accepted.
  EXPECT_EQ(readError(LengthPrefixed("abc", 3), 2), QStringLiteral("Stream read error: Invalid string length \"3\""));
}

TEST_F(RowsFixture, TheCacheFollowsPostsAndDeletesWithTheirHints) {
  auto bus = xqv::di::GlobalContainer().Resolve<IXqvCliServiceEvents>();
  QStringList changed;
  // The handler writes to a local list while the event service lives in the global container, so
  // it is removed at the end of the test.
  const auto sub = bus->OnLibraryItemCaptionChanged().Add([&](QString id, QString c) { changed << id + '=' + c; });
  const QString pic = Item(QStringLiteral("Logo"), xlkPicture);
  XqvLibraryItems->SetItemSource(pic, xlsStored);
  const TXqvLibraryItemsCacheInfo* info = XqvLibraryItemsCache->GetItemFromCache(pic);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Caption(), QStringLiteral("Logo"));
  EXPECT_EQ(info->HintTitle(), QStringLiteral("Logo  (Picture)"));
  EXPECT_EQ(info->HintDescription(), QStringLiteral("Source: Included file"));
  // Creating the item posts it with the default caption and the rename announces the second one;
  // changing the kind and the source announces nothing.
  EXPECT_EQ(changed, QStringList({pic + "=NewItem", pic + "=Logo"}));

  const QString code = Item(QStringLiteral("Tracker"), xlkHtmlCode), movie = Item(QStringLiteral("Intro"), xlkMovie);
  const QString var = Item(QStringLiteral("Edition"), xlkVariable), counter = Item(QStringLiteral("Step"), xlkCounter);
  XqvLibraryItems->SetItemUrlLink(code, QStringLiteral("https://example.org/t.js"));
  XqvLibraryItems->SetItemSource(code, xlsUrl);
  XqvLibraryItems->SetItemUrlFile(movie, QStringLiteral("clips/intro.mp4"));
  XqvLibraryItemsMeta->SetItemMetaIntValue(movie, QStringLiteral("width"), 640);
  XqvLibraryItems->SetItemSource(movie, xlsFile);
  XqvLibraryItems->SetItemContentFromText(var, QStringLiteral("Second edition"));
  // The text is a payload and not a field of the item's row, so the entry is invalidated by hand
  // to pick it up for the hint.
  bus->OnLibraryItemCacheInvalidationNeeded().Invoke(QStringList{var});
  // Joins title and description with '|', and gives "missing" instead of reading through a null
  // entry.
  const auto hint = [&](const QString& id) {
    const auto* i = XqvLibraryItemsCache->GetItemFromCache(id);
    return i ? i->HintTitle() + '|' + i->HintDescription() : QStringLiteral("missing");
  };
  EXPECT_EQ(hint(code), QStringLiteral("Tracker  (Raw Code)|Source: https://example.org/t.js"));
  EXPECT_EQ(hint(movie), QStringLiteral("Intro  (Movie)|Source: clips/intro.mp4"));
  EXPECT_EQ(XqvLibraryItemsCache->GetItemFromCache(movie)->Width(), 640);
  // Only the width was stored for this movie; the height falls back to 200.
  EXPECT_EQ(XqvLibraryItemsCache->GetItemFromCache(movie)->Height(), 200);
  EXPECT_EQ(hint(var), QStringLiteral("Edition  (Variable)|Second edition"));
  // A counter has no description, and the root below has no kind in its title either.
  EXPECT_EQ(hint(counter), QStringLiteral("Step  (Counter)|"));
  EXPECT_EQ(hint(Root()), QStringLiteral("Library items|"));

  // A full rebuild announces every captioned item once.
  changed.clear();
  bus->OnLibraryItemCacheInvalidationNeeded().Invoke(QStringList());
  // The five items made above and the root. An empty id list asks for all rows.
  EXPECT_EQ(changed.size(), 6);
  EXPECT_EQ(XqvLibraryItemsCache->CachedCount(), 6);

  // Deletion for all rows drops the entries of the rows still there; one of a
  // row deleted unseen stays.
  XqvClientRuleHooks().LibraryItemsCacheMarkDeleted = nullptr;
  // With the hook cleared the cache is not told of this deletion, so the row goes and its entry
  // stays.
  ASSERT_TRUE(XqvLibraryItems->DeleteItem(counter));
  bus->OnLibraryItemCacheDeletionNeeded().Invoke(QStringList());
  // The five rows still in the table lost their entries, which leaves just the counter's.
  EXPECT_EQ(XqvLibraryItemsCache->CachedCount(), 1);
  EXPECT_NE(XqvLibraryItemsCache->GetItemFromCache(counter), nullptr);
  bus->OnLibraryItemCaptionChanged().Remove(sub);
}

TEST_F(RowsFixture, AnEditedTableHoldsTheCacheBackUntilTheEditEnds) {
  // A different table object from the one XqvLibraryItems works on. An edit begun on it holds back
  // the cache while items go on being created.
  TXqvMemDataTable& ui = *m->DoGetTable_UI(QStringLiteral("libraryitems"));
  ui.First();
  ui.Edit();
  const QString id = XqvLibraryItems->CreateItem();
  EXPECT_EQ(XqvLibraryItemsCache->GetItemFromCache(id), nullptr);
  // The new row is known but waits, so the missing entry above is a delay and not a loss.
  EXPECT_TRUE(XqvLibraryItemsCache->DeferredCacheHandler()->HasPendingSignals());
  // Ends the edit but does not fill the cache at once; the waiting work is done from the event
  // loop.
  ui.Cancel();
  QElapsedTimer t;
  t.start();
  // Runs events until the entry appears, for at most 5 seconds, so a failure ends in the check
  // below and not in an endless loop.
  while (!XqvLibraryItemsCache->GetItemFromCache(id) && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_NE(XqvLibraryItemsCache->GetItemFromCache(id), nullptr);

  // Closing drops the entries and what waits.
  ui.Edit();
  XqvLibraryItems->SetItemCaption(id, QStringLiteral("Waiting"));
  // Sent while the edit is still open and the rename waits. The Cancel that follows must find
  // nothing left to deliver, or an entry of the closed project would come back.
  xqv::di::GlobalContainer().Resolve<IXqvCliServiceEvents>()->OnBeforeProjectClose().Invoke();
  ui.Cancel();
  EXPECT_FALSE(XqvLibraryItemsCache->DeferredCacheHandler()->HasPendingSignals());
  EXPECT_EQ(XqvLibraryItemsCache->GetItemFromCache(id), nullptr);
  EXPECT_EQ(XqvLibraryItemsCache->CachedCount(), 0);
}

TEST_F(RowsFixture, VariablesByNameAreWrittenOnceWhateverTheLetterCase) {
  const QString logo = Item(QStringLiteral("Logo"), xlkPicture);
  // Lists the variables as caption=value in caption order, so the comparison also shows that no
  // extra one was created.
  auto variables = [] {
    QStringList r;
    for (const auto& v : XqvLibraryItems->GetItemList({xlkVariable}))
      r << v.Caption + '=' + XqvLibraryItems->GetItemContentAsText(v.Id);
    return r;
  };
  XqvLibraryItemsEx->SetVariableValueByName(QStringLiteral("Release"), QStringLiteral("1.0"));
  // Finds "Release" in spite of the letter case, replaces its value and leaves the caption as
  // first written.
  XqvLibraryItemsEx->SetVariableValueByName(QStringLiteral("RELEASE"), QStringLiteral("2.0"));
  XqvLibraryItemsEx->SetVariableValueByName(QStringLiteral("Prix: \u20AC5"), QStringLiteral("a"));
  // The name has to be filtered to "Prix 5" before the search. Searched as typed it would not be
  // found, and a second variable would be created.
  XqvLibraryItemsEx->SetVariableValueByName(QStringLiteral("Prix: \u20AC5"), QStringLiteral("b"));
  XqvLibraryItemsEx->SetVariableValueByName(QStringLiteral("Logo"), QStringLiteral("v"));  // a picture's caption
  // The caption "Logo" belongs to a picture, so the variable is created as "Logo 1" and the
  // picture is left alone.
  EXPECT_EQ(variables(), QStringList({"Logo 1=v", "Prix 5=b", "Release=2.0"}));
  EXPECT_EQ(XqvLibraryItems->GetItemKind(logo), xlkPicture);
}

TEST_F(RowsFixture, PlaceholdersRenderWithTheirColours) {
  // An unknown id still gives a drawable placeholder; 0 by 0 asks for the default size of 320 by
  // 200.
  auto deleted = XqvLibraryItemsEx->GetItemContentGraphic(QStringLiteral("NOSUCHITEM"), 0, 0);
  ASSERT_NE(deleted, nullptr);
  EXPECT_EQ(deleted->Size(), QSize(320, 200));
  const QImage d = ThroughPng(*deleted, dir.file(QStringLiteral("deleted.png")));
  ASSERT_EQ(d.size(), QSize(320, 200));
  EXPECT_EQ(d.pixelColor(40, 100), QColor(253, 246, 236));  // background, clear of text, icon and diagonals
  // One point on each side of the frame: 319 and 199 are the last column and row of a 320 by 200
  // image.
  for (const QPoint pt : {QPoint(0, 100), QPoint(319, 100), QPoint(100, 0), QPoint(100, 199)})
    EXPECT_EQ(d.pixelColor(pt), QColor(242, 178, 178)) << pt.x() << ',' << pt.y();
  // Begins at 1 and is 318 wide, which leaves the frame out of the search.
  EXPECT_TRUE(AnyPixelIn(d, QRect(1, 1, 318, 23), Reddish));  // the title in red

  const QString web = Item(QStringLiteral("Banner"), xlkPicture);
  XqvLibraryItems->SetItemSource(web, xlsUrl);
  XqvLibraryItems->SetItemUrlLink(web, QStringLiteral("https://example.org/b.png"));
  auto url = XqvLibraryItemsEx->GetItemContentGraphic(web, 200, 120);
  ASSERT_NE(url, nullptr);
  const QImage u = ThroughPng(*url, dir.file(QStringLiteral("url.png")));
  // A placeholder takes the size asked for when one is given.
  EXPECT_EQ(u.size(), QSize(200, 120));
  EXPECT_EQ(u.pixelColor(0, 60), QColor(235, 215, 163));
  EXPECT_EQ(u.pixelColor(25, 60), QColor(253, 246, 236));
  // Confirms that the window text colour is black here, without which the search for dark pixels
  // below would prove nothing.
  EXPECT_EQ(Rgb(clWindowText), QColor(0, 0, 0));
  EXPECT_TRUE(AnyPixelIn(u, QRect(1, 1, 198, 23), Dark));
  // The red title is for deleted items; an item with a web address has its title in the window
  // text colour.
  EXPECT_FALSE(AnyPixelIn(u, QRect(1, 1, 198, 23), Reddish));
}

TEST_F(RowsFixture, LinkedFilesInDisplayAndInReportMode) {
  const QString linked = Item(QStringLiteral("Chart"), xlkPicture);
  XqvLibraryItems->SetItemSource(linked, xlsFile);
  const QString file = dir.file(QStringLiteral("chart.png"));
  XqvLibraryItems->SetItemUrlFile(linked, file);
  // Returns (-1, -1) when there is no graphic at all, so the tests can tell that from a
  // placeholder or the 1 by 1 bitmap.
  auto size = [&](int w = 0, int h = 0) {
    const auto p = XqvLibraryItemsEx->GetItemContentGraphic(linked, w, h);
    return p ? p->Size() : QSize(-1, -1);
  };
  EXPECT_EQ(size(), QSize(320, 200));  // missing: a placeholder
  xqvtest::writeFile(file, QByteArray());
  EXPECT_EQ(size(100, 50), QSize(100, 50));  // empty: a placeholder
  // A valid PNG signature with junk after it: the format is recognised and decoding then fails.
  // The length 8 is given explicitly to take exactly the signature.
  const QByteArray broken = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(60, 'z');
  xqvtest::writeFile(file, broken);
  EXPECT_EQ(size(), QSize(320, 200));  // unreadable: a placeholder
  xqvtest::writeFile(file, QByteArray(100, 'z'));
  // Without a known signature no graphic is made, not even a placeholder.
  EXPECT_EQ(size(), QSize(-1, -1));  // no picture format at all
  xqvtest::writeFile(file, Picture({30, 20}, "png"));
  EXPECT_EQ(size(), QSize(30, 20));

  TReportGenerator report;
  {
    // Makes the report the current generator until the block ends, which switches the same calls
    // from display to report behaviour.
    TXqvCurrentGeneratorScope running(&report);
    EXPECT_EQ(size(), QSize(30, 20));
    xqvtest::writeFile(file, broken);
    // A report gets a blank 1 by 1 bitmap and a log line where the display shows a placeholder, so
    // no placeholder gets into the output.
    EXPECT_EQ(size(), QSize(1, 1));
    EXPECT_EQ(report.Lines.size(), 1);
    EXPECT_TRUE(report.Lines.value(0).startsWith(QStringLiteral("%1 An exception occurred").arg(int(TXqvGeneratorLogType::ltError))))
        << report.Lines.value(0).toStdString();
    xqvtest::writeFile(file, QByteArray());
    EXPECT_EQ(size(), QSize(-1, -1));
    QFile::remove(file);
    // Drops the line about the broken file, so that the list below holds the warnings for the
    // missing one alone.
    report.Lines.clear();
    EXPECT_EQ(size(), QSize(1, 1));
    // Asked a second time on purpose: the warning is repeated for each request, hence two equal
    // lines.
    EXPECT_EQ(size(), QSize(1, 1));
    const QString warning = QStringLiteral("%1 An error occurred while including external library item \"Chart\". "
                                           "The linked file doesn't exist on this system.")
                                .arg(int(TXqvGeneratorLogType::ltWarning));
    EXPECT_EQ(report.Lines, QStringList({warning, warning}));
    // Web addresses and deleted items give the blank bitmap.
    EXPECT_EQ(XqvLibraryItemsEx->GetItemContentGraphic(QStringLiteral("NOSUCHITEM"), 0, 0)->Size(), QSize(1, 1));
  }
  TXqvFakeGenerator html;
  // A generator that is not a report gets no graphic at all, neither a placeholder nor the blank
  // bitmap.
  TXqvCurrentGeneratorScope running(&html);
  EXPECT_EQ(XqvLibraryItemsEx->GetItemContentGraphic(QStringLiteral("NOSUCHITEM"), 0, 0), nullptr);
  EXPECT_EQ(size(), QSize(-1, -1));
}

TEST_F(RowsFixture, StoredPicturesKeepTheirOwnSizeAndFormat) {
  const QString svg = Item(QStringLiteral("Diagram"), xlkPicture), jpeg = Item(QStringLiteral("Photo"), xlkPicture);
  for (const QString& id : {svg, jpeg}) XqvLibraryItems->SetItemSource(id, xlsStored);
  XqvLibraryItems->SetItemContentFromBytes(
      svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"><rect width=\"40\" height=\"30\" "
           "fill=\"blue\"/></svg>");
  const QByteArray jpg = Picture({64, 48}, "jpeg");
  XqvLibraryItems->SetItemContentFromBytes(jpeg, jpg);

  const auto s = XqvLibraryItemsEx->GetItemContentGraphic(svg, 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ClassName(), QStringLiteral("TSvgImage"));
  EXPECT_EQ(s->Size(), QSize(40, 30));
  // The cast to a reference throws if the picture is of another class, so a wrong type fails the
  // test here.
  EXPECT_TRUE(dynamic_cast<TXqvSvgPicture&>(*s).Antialiasing());
  // The size asked for applies to placeholders; a stored picture keeps its own 64 by 48.
  const auto j = XqvLibraryItemsEx->GetItemContentGraphic(jpeg, 500, 500);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->ClassName(), QStringLiteral("TJPEGImage"));
  EXPECT_EQ(j->Size(), QSize(64, 48));

  // The generation records reach the same pictures through their hook.
  TXqvGeneratorGraphic placeholder;
  // Only the item's id is given, so the size and the extension must come from the stored picture.
  placeholder.SetAssociatedLibItemId(jpeg);
  EXPECT_EQ(QSize(placeholder.GetWidth(), placeholder.GetHeight()), QSize(64, 48));
  EXPECT_EQ(placeholder.GraphicExt(), QStringLiteral("jpg"));

  // A picture is stored in its own format.
  EXPECT_FALSE(XqvLibraryItemsEx->SetItemContentGraphic(svg, nullptr));
  ASSERT_TRUE(XqvLibraryItemsEx->SetItemContentGraphic(svg, j.get()));
  // The item held an SVG and now has the JPEG bytes exactly as first stored, which shows that the
  // picture was not encoded again.
  EXPECT_EQ(XqvLibraryItems->GetItemContent(svg)->data(), jpg);
}

TEST_F(RowsFixture, HtmlIsStoredAsRichTextContent) {
  const QString snippet = Item(QStringLiteral("Intro"), xlkSnippet);
  const QString html = dir.file(QStringLiteral("intro.html"));
  xqvtest::writeFile(html, "<html><body><h1>Getting started</h1><p>Install the <b>program</b> first.</p></body></html>");
  // With a path and no stream the HTML is read from the file; the call further down does the
  // reverse.
  ASSERT_TRUE(XqvLibraryItemsEx->_SetItemContentRVF_FromHtml(snippet, html, nullptr));
  TRVDocumentData doc;
  QString error;
  ASSERT_TRUE(RVLoadFromBytes(doc, XqvLibraryItems->GetItemContent(snippet)->data(), &error)) << error.toStdString();
  // The heading keeps its level through the conversion, and the bold word is joined again with the
  // text around it.
  EXPECT_EQ(Paragraphs(doc), QStringList({"H1 Getting started", "Install the program first."}));

  // Without a file, the HTML comes as length-prefixed text.
  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  // The buffer is handed over as the write left it, without a seek back to its start.
  StreamWriteLengthPrefixedString(stream, QStringLiteral("<p>From a stream</p>"));
  ASSERT_TRUE(XqvLibraryItemsEx->_SetItemContentRVF_FromHtml(snippet, QString(), &stream));
  TRVDocumentData fromStream;
  ASSERT_TRUE(RVLoadFromBytes(fromStream, XqvLibraryItems->GetItemContent(snippet)->data()));
  // The text from the stream is the only paragraph, so the second call replaced the earlier
  // content and did not add to it.
  EXPECT_EQ(Paragraphs(fromStream), QStringList({"From a stream"}));
  EXPECT_FALSE(XqvLibraryItemsEx->_SetItemContentRVF_FromHtml(QStringLiteral("NOSUCHITEM"), html, nullptr));
}
