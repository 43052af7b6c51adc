// The edit widget offscreen: keys and the mouse edit and select as the
// headless operations do; pastes through the readers; the clipboard's
// formats; live spelling marks at known pixels and their upkeep.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#include "EditWidgetTestSupport.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"

namespace {

class EditWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    W.resize(480, 320);
    W.show();
    W.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    W.Format();
    Headless.Format();
  }
  // A document of these paragraphs, caret at the start.
  void Load(const QStringList& aParagraphs) { rvwidgettest::Load(W, aParagraphs); }
  void Empty() {
    W.Editor().Clear();
    W.Format();
  }
  // The two documents as native streams (styles included).
  static QByteArray Stream(TCustomRichViewEdit& anEdit) {
    return anEdit.Editor().SaveRVF(false, rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles);
  }
  QString Text() { return W.Editor().GetChosenData().GetRangeText(0, 0, W.RichViewEdit().RVData().ItemCount() - 1, INT_MAX / 2); }
  QString Plain() { return W.RichViewEdit().RVData().GetPlainText(0, true); }
  // The client point of a caret position in the root document.
  QPoint PointAt(int anItemNo, int anOffs) {
    const QRectF r = W.RichViewEdit().Layout().CaretRect(W.RichViewEdit().RVData(), anItemNo, anOffs);
    return W.RichViewEdit().DocToClient(r.center()).toPoint();
  }
  void Send(QEvent::Type aType, const QPoint& aPos, Qt::MouseButton aButton, Qt::MouseButtons aButtons,
            Qt::KeyboardModifiers aModifiers = {}) {
    QMouseEvent e(aType, QPointF(aPos), W.viewport()->mapToGlobal(QPointF(aPos)), aButton, aButtons, aModifiers);
    QApplication::sendEvent(W.viewport(), &e);
  }
  TRVEditWidget W;
  TRichViewEdit Headless;
};

TEST_F(EditWidget, KeysEditAndMoveAsTheHeadlessOperations) {
  TRVEditor& h = Headless.Editor();
  QTest::keyClicks(&W, QStringLiteral("Hello world"));
  h.InsertText(QStringLiteral("Hello world"));
  for (int i = 0; i < 5; ++i) QTest::keyClick(&W, Qt::Key_Left);
  QTest::keyClicks(&W, QStringLiteral("big "));
  for (int i = 0; i < 5; ++i) h.MoveCaret(TRVCaretMovement::rvcmLeft, false);
  h.InsertText(QStringLiteral("big "));
  EXPECT_EQ(Plain(), QStringLiteral("Hello big world"));
  // Shift+Home selects to the line's start, typing replaces the selection.
  QTest::keyClick(&W, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(W.Editor().GetSelText(), QStringLiteral("Hello big "));
  QTest::keyClick(&W, 'X');
  Headless.MoveCaret(TRVCaretMovement::rvcmHome, true);
  h.InsertText(QStringLiteral("X"));
  // Enter makes a paragraph, Backspace and Delete remove characters.
  QTest::keyClick(&W, Qt::Key_End);
  QTest::keyClick(&W, Qt::Key_Return);
  QTest::keyClicks(&W, QStringLiteral("two"));
  QTest::keyClick(&W, Qt::Key_Backspace);
  QTest::keyClick(&W, Qt::Key_Home);
  QTest::keyClick(&W, Qt::Key_Delete);
  Headless.MoveCaret(TRVCaretMovement::rvcmEnd, false);
  h.InsertText(QStringLiteral("\ntwo"));
  h.MoveCaret(TRVCaretMovement::rvcmLeft, true);
  h.DeleteSelection();
  Headless.MoveCaret(TRVCaretMovement::rvcmHome, false);
  h.MoveCaret(TRVCaretMovement::rvcmRight, true);
  h.DeleteSelection();
  EXPECT_EQ(Plain(), QStringLiteral("Xworld\r\nw"));
  EXPECT_EQ(Stream(W.RichViewEdit()), Stream(Headless));
  // Undo and redo through their shortcuts.
  QTest::keyClick(&W, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Plain(), QStringLiteral("Xworld\r\ntw"));
  QTest::keyClick(&W, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Plain(), QStringLiteral("Xworld\r\nw"));
  // Ctrl+A selects everything.
  QTest::keyClick(&W, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(W.Editor().GetSelText(), QStringLiteral("Xworld\r\nw"));
}

TEST_F(EditWidget, MouseMovesTheCaretAndSelects) {
  Load({QStringLiteral("alpha beta gamma"), QStringLiteral("second line")});
  // A click puts the caret where the character is.
  QTest::mouseClick(W.viewport(), Qt::LeftButton, {}, PointAt(0, 7));
  EXPECT_EQ(W.Editor().CaretItemNo(), 0);
  EXPECT_EQ(W.Editor().CaretOffs(), 7);
  // A drag selects from the press to the release, into the next paragraph.
  Send(QEvent::MouseButtonPress, PointAt(0, 7), Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseMove, PointAt(1, 4), Qt::NoButton, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, PointAt(1, 4), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(W.Editor().GetSelText(), QStringLiteral("beta gamma\r\nsec"));
  // Shift+click moves the selection's end, keeping its start.
  Send(QEvent::MouseButtonPress, PointAt(0, 11), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  Send(QEvent::MouseButtonRelease, PointAt(0, 11), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_EQ(W.Editor().GetSelText(), QStringLiteral("beta"));
  // A double click selects the word.
  QTest::mouseDClick(W.viewport(), Qt::LeftButton, {}, PointAt(0, 14));
  EXPECT_EQ(W.Editor().GetSelText(), QStringLiteral("gamma"));
  // A right click outside the selection deselects and moves the caret; the
  // release asks for the context menu there.
  QPoint popupAt;
  W.OnContextPopup = [&](TRVEditWidget&, const QPoint& aPos) { popupAt = aPos; };
  Send(QEvent::MouseButtonPress, PointAt(1, 2), Qt::RightButton, Qt::RightButton);
  Send(QEvent::MouseButtonRelease, PointAt(1, 2), Qt::RightButton, Qt::NoButton);
  EXPECT_FALSE(W.Editor().SelectionExists());
  EXPECT_EQ(W.Editor().CaretItemNo(), 1);
  EXPECT_EQ(popupAt, W.viewport()->mapToGlobal(PointAt(1, 2)));
}

TEST_F(EditWidget, PastesThroughTheReaders) {
  // HTML: the reader's styles (bold) arrive.
  QMimeData html;
  html.setHtml(QStringLiteral("<html><head><meta charset=\"windows-1252\"></head><body><p>Caf\u00E9 <b>bold</b></p></body></html>"));
  html.setText(QStringLiteral("ignored"));
  ASSERT_TRUE(W.Paste(&html));
  EXPECT_EQ(Plain(), QStringLiteral("Caf\u00E9 bold"));
  const TCustomRVData& d = W.RichViewEdit().RVData();
  const int last = d.ItemCount() - 1;
  EXPECT_EQ(d.GetItemText(last), QStringLiteral("bold"));
  EXPECT_TRUE(W.RichViewEdit().Style().TextStyles[d.GetItemStyle(last)].Style & fsBold);
  // RTF, when no native stream is there.
  Empty();
  QMimeData rtf;
  rtf.setData(QStringLiteral("text/rtf"), QByteArray("{\\rtf1\\ansi{\\i slanted} plain\\par}"));
  rtf.setText(QStringLiteral("ignored"));
  ASSERT_TRUE(W.Paste(&rtf));
  EXPECT_EQ(Plain(), QStringLiteral("slanted plain"));
  EXPECT_TRUE(W.RichViewEdit().Style().TextStyles[d.GetItemStyle(0)].Style & fsItalic);
  // Files: a picture file becomes a picture with its bytes; a text file is
  // no picture and no text.
  QTemporaryDir dir;
  QImage green(3, 2, QImage::Format_RGB32);
  green.fill(Qt::green);
  const QString png = dir.filePath(QStringLiteral("p.png")), txt = dir.filePath(QStringLiteral("t.png"));
  ASSERT_TRUE(green.save(png, "PNG"));
  QFile f(txt);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  Empty();
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(txt), QUrl::fromLocalFile(png)});
  ASSERT_TRUE(W.Paste(&files));
  int pictures = 0;
  for (int i = 0; i < d.ItemCount(); ++i)
    if (auto* g = dynamic_cast<TRVGraphicItemInfo*>(d.GetItem(i))) {
      ++pictures;
      EXPECT_EQ(g->GraphicFormat, QStringLiteral("png"));
      EXPECT_EQ(QImage::fromData(g->GraphicData).size(), QSize(3, 2));
    }
  EXPECT_EQ(pictures, 1);
  QMimeData onlyText;
  onlyText.setUrls({QUrl::fromLocalFile(txt)});
  EXPECT_FALSE(W.Paste(&onlyText));
  // A paste that the formats refuse inserts nothing.
  W.RichViewEdit().AcceptPasteFormats = rvddText;
  QMimeData image;
  image.setImageData(QImage(4, 4, QImage::Format_RGB32));
  EXPECT_FALSE(W.Paste(&image));
}

TEST_F(EditWidget, WebAddressesArePlainText) {
  const QString url = QStringLiteral("https://example.com/a?b=1");
  struct TCase {
    const char* Name;
    bool WithText;
  };
  for (const TCase& c : {TCase{"address with its text", true}, TCase{"address alone", false}}) {
    SCOPED_TRACE(c.Name);
    Empty();
    QMimeData m;
    m.setUrls({QUrl(url)});
    if (c.WithText) m.setText(url);
    ASSERT_TRUE(W.Paste(&m));
    const TCustomRVData& d = W.RichViewEdit().RVData();
    ASSERT_EQ(d.ItemCount(), 1);
    EXPECT_EQ(d.GetItemText(0), url);
    EXPECT_FALSE(W.RichViewEdit().Style().TextStyles[d.GetItemStyle(0)].Jump);
    EXPECT_TRUE(d.GetItem(0)->Tag.isEmpty());
  }
}

TEST_F(EditWidget, CopyReadsBackThroughPasteUnchanged) {
  TRVStyle& st = W.RichViewEdit().Style();
  TFontInfo bold;
  bold.Style = fsBold;
  const int b = st.TextStyles.Add(bold);
  Load({QStringLiteral("plain ")});
  TCustomRVData& d = W.RichViewEdit().RVData();
  d.AddNL(QStringLiteral("strong"), b, -1);
  d.AddNL(QStringLiteral("next paragraph"), 0, 0);
  W.Format();
  int copies = 0;
  W.RichViewEdit().OnCopy = [&](TCustomRichView&) { ++copies; };
  W.SelectAll();
  W.Copy();
  EXPECT_EQ(copies, 1);
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->hasFormat(QString::fromLatin1(kRVNativeMimeType)));
  EXPECT_EQ(m->text(), QStringLiteral("plain strong\nnext paragraph"));
  // The layer offers no RTF of its own (the program's class does).
  EXPECT_FALSE(m->hasFormat(QStringLiteral("text/rtf")));
  TRVEditWidget other;
  other.resize(480, 320);
  other.Editor().Clear();
  other.Format();
  other.Paste();
  EXPECT_EQ(Stream(other.RichViewEdit()), Stream(W.RichViewEdit()));
  // Cut leaves the document empty; its copy pastes back the same.
  W.Cut();
  EXPECT_EQ(Plain(), QString());
  W.Paste();
  EXPECT_EQ(Stream(W.RichViewEdit()), Stream(other.RichViewEdit()));
  // A lone picture also goes as an image.
  Empty();
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(Qt::green);
  QMimeData pic;
  pic.setImageData(img);
  ASSERT_TRUE(W.Paste(&pic));
  W.SelectAll();
  std::unique_ptr<QMimeData> out(W.CreateSelectionMimeData());
  ASSERT_TRUE(out && out->hasImage());
  EXPECT_EQ(qvariant_cast<QImage>(out->imageData()).size(), QSize(6, 4));
}

// The red of the marks at the text's underline, between two x positions.
int RedPixels(const QImage& anImage, int aX1, int aX2, int aY1, int aY2) {
  int n = 0;
  for (int y = std::max(0, aY1); y < std::min(anImage.height(), aY2); ++y)
    for (int x = std::max(0, aX1); x < std::min(anImage.width(), aX2); ++x) {
      const QColor c = anImage.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++n;
    }
  return n;
}

TEST_F(EditWidget, LiveSpellingMarksAndValidation) {
  W.OnSpellingCheck = [](TRVEditWidget&, const QString& aWord, int, bool& aMisspelled) {
    aMisspelled = aWord == QLatin1String("wrnog") || aWord == QLatin1String("tpyo");
  };
  Load({QStringLiteral("good wrnog good.")});
  TCustomRVData& d = W.RichViewEdit().RVData();
  W.StartLiveSpelling();
  ASSERT_TRUE(W.Misspellings(*d.GetItem(0)));
  EXPECT_EQ(*W.Misspellings(*d.GetItem(0)), (std::vector<TRVTextRange>{{5, 5}}));
  // The pixels: under "wrnog" and not under the good words.
  auto grab = [&] { return W.viewport()->grab().toImage(); };
  const QPoint a = PointAt(0, 6), b = PointAt(0, 11), c = PointAt(0, 1), e = PointAt(0, 5);
  const QRectF line = W.RichViewEdit().Layout().CaretRect(d, 0, 1);
  const int top = int(W.RichViewEdit().DocToClient(line.topLeft()).y()), bottom = top + int(line.height()) + 3;
  QImage img = grab();
  EXPECT_GT(RedPixels(img, a.x() + 1, b.x() - 1, top, bottom), 5);
  EXPECT_EQ(RedPixels(img, c.x(), e.x() - 1, top, bottom), 0);
  // The word at the caret is the misspelling.
  W.Editor().SetCaret(0, 8);
  QString word;
  int style = -1;
  ASSERT_TRUE(W.GetCurrentMisspelling(false, word, style));
  EXPECT_EQ(word, QStringLiteral("wrnog"));
  EXPECT_EQ(style, 0);
  // Validating the word removes its line.
  W.LiveSpellingValidateWord(QStringLiteral("wrnog"));
  EXPECT_EQ(RedPixels(grab(), a.x() + 1, b.x() - 1, top, bottom), 0);
  EXPECT_FALSE(W.GetCurrentMisspelling(false, word, style));
  // Clearing stops the marks; a negative Tag is never checked.
  W.ClearLiveSpellingResults();
  W.RichViewEdit().Tag = -1;
  W.StartLiveSpelling();
  EXPECT_FALSE(W.IsLiveSpellingActive());
  // One pass asks about each word once ("good" twice in the text).
  EXPECT_EQ(W.CheckedWordCount(), 2);
}

TEST_F(EditWidget, LiveSpellingChecksOnlyTheTouchedWords) {
  W.OnSpellingCheck = [](TRVEditWidget&, const QString& aWord, int, bool& aMisspelled) {
    aMisspelled = aWord.contains(QLatin1String("zz"));
  };
  QStringList lines;
  for (int i = 0; i < 40; ++i) lines << QStringLiteral("one two three %1").arg(i);
  Load(lines);
  TCustomRVData& d = W.RichViewEdit().RVData();
  W.StartLiveSpelling();
  // Each distinct word once: "one", "two", "three" and the 40 numbers.
  EXPECT_EQ(W.CheckedWordCount(), 43);
  // Typing in paragraph 10 checks the word typed in, once per key.
  W.Editor().SetCaret(10, 4);
  QTest::keyClicks(&W, QStringLiteral("zz"));
  EXPECT_EQ(W.CheckedWordCount(), 43 + 2);
  EXPECT_EQ(*W.Misspellings(*d.GetItem(10)), (std::vector<TRVTextRange>{{0, 5}}));
  // A new paragraph (a step of its own once the caret moved): both halves
  // are checked; undo brings back the marks.
  QTest::keyClick(&W, Qt::Key_Left);
  QTest::keyClick(&W, Qt::Key_Right);
  QTest::keyClick(&W, Qt::Key_Return);
  EXPECT_TRUE(W.Misspellings(*d.GetItem(10)));
  EXPECT_FALSE(W.Misspellings(*d.GetItem(11)));
  QTest::keyClick(&W, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(d.ItemCount(), 40);
  EXPECT_TRUE(W.Misspellings(*d.GetItem(10)));
  // Deleting the letters removes the mark.
  W.Editor().SetCaret(10, 4);
  W.Editor().SetSelectionBounds(10, 4, 10, 6);
  QTest::keyClick(&W, Qt::Key_Delete);
  EXPECT_FALSE(W.Misspellings(*d.GetItem(10)));
  EXPECT_EQ(d.GetItemText(10), QStringLiteral("one two three 10"));
}

// After each edit the marks of the edited paragraph are those a check of its
// whole text finds: words before and after the change keep theirs (moved
// along), the words the change touched, split or joined are asked again.
TEST_F(EditWidget, LiveSpellingAfterEditsMatchesAWholeCheck) {
  W.OnSpellingCheck = [](TRVEditWidget&, const QString& aWord, int, bool& aMisspelled) {
    aMisspelled = aWord.contains(QLatin1String("zz"));
  };
  auto whole = [](const QString& aText) {
    std::vector<TRVTextRange> marks;
    int k = 0;
    const int n = int(aText.size());
    while (k < n) {
      while (k < n && aText[k] == u' ') ++k;
      const int start = k;
      while (k < n && aText[k] != u' ') ++k;
      if (k > start && aText.mid(start, k - start).contains(QLatin1String("zz"))) marks.push_back({start, k - start});
    }
    return marks;
  };
  // Where each edit goes, from the text before it: 1-based offsets, a
  // selection when the second is beyond the first.
  using TWhere = std::function<std::pair<int, int>(const QString&)>;
  auto at = [](int aOffs) { return [aOffs](const QString&) { return std::pair{aOffs, aOffs}; }; };
  auto before = [](const char* aText, int aPlus, int aLength) {
    return [=](const QString& t) {
      const int o = int(t.indexOf(QLatin1String(aText))) + 1 + aPlus;
      return std::pair{o, o + aLength};
    };
  };
  struct TEdit {
    const char* What;
    TWhere Where;
    const char* Keys;  // nullptr: the Delete key
  };
  const TEdit edits[] = {
      {"typing inside a good word", at(7), "zz"},
      {"typing at the start", at(1), "zzx "},
      {"typing at the end", [](const QString& t) { return std::pair{int(t.size()) + 1, int(t.size()) + 1}; }, " endzz"},
      {"joining two words", before(" ", 0, 1), nullptr},
      {"splitting a bad word", before("zz", 1, 0), " "},
      {"replacing across words", before("gamma", 2, 8), "fine"},
      {"deleting a bad word's letters", before("zz", 0, 2), nullptr},
  };
  Load({QStringLiteral("alpha azzb gamma dzz eps zzf gamma")});
  TCustomRVData& d = W.RichViewEdit().RVData();
  W.StartLiveSpelling();
  auto marksNow = [&] {
    const auto* m = W.Misspellings(*d.GetItem(0));
    return m ? *m : std::vector<TRVTextRange>{};
  };
  ASSERT_EQ(marksNow(), whole(d.GetItemText(0)));
  for (const TEdit& e : edits) {
    SCOPED_TRACE(e.What);
    const QString text = d.GetItemText(0);
    const auto [from, to] = e.Where(text);
    if (to > from) W.Editor().SetSelectionBounds(0, from, 0, to);
    else W.Editor().SetCaret(0, from);
    if (e.Keys) QTest::keyClicks(&W, QLatin1String(e.Keys));
    else QTest::keyClick(&W, Qt::Key_Delete);
    ASSERT_NE(d.GetItemText(0), text);
    EXPECT_EQ(marksNow(), whole(d.GetItemText(0))) << qPrintable(d.GetItemText(0));
  }
  // Undo of them all: the marks of the text as it was.
  for (int i = 0; i < 40 && W.Editor().CanUndo(); ++i) QTest::keyClick(&W, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(d.GetItemText(0), QStringLiteral("alpha azzb gamma dzz eps zzf gamma"));
  EXPECT_EQ(marksNow(), whole(d.GetItemText(0)));
}

TEST_F(EditWidget, InputMethodWheelDropAndFocus) {
  // Input-method text is inserted at the caret.
  QInputMethodEvent im;
  im.setCommitString(QStringLiteral("\u00E9t\u00E9"));
  QApplication::sendEvent(&W, &im);
  EXPECT_EQ(Plain(), QStringLiteral("\u00E9t\u00E9"));
  // The wheel scrolls a long document.
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines << QStringLiteral("line %1").arg(i);
  Load(lines);
  ASSERT_GT(W.RichViewEdit().VScrollMax(), 0);
  const QPoint mid = W.viewport()->rect().center();
  QWheelEvent wheel(QPointF(mid), W.viewport()->mapToGlobal(QPointF(mid)), QPoint(), QPoint(0, -240), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(W.viewport(), &wheel);
  EXPECT_GT(W.RichViewEdit().VScrollPos(), 0);
  EXPECT_EQ(W.verticalScrollBar()->value(), W.RichViewEdit().VScrollPos());
  // A drop inserts at the point it lands.
  Load({QStringLiteral("left right")});
  QMimeData m;
  m.setText(QStringLiteral("middle "));
  const QPoint at = PointAt(0, 6);
  QDragEnterEvent enter(at, Qt::CopyAction, &m, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W.viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &m, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W.viewport(), &drop);
  EXPECT_EQ(Plain(), QStringLiteral("left middle right"));
  // Focus: the control asks the widget.
  QWidget other;
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  other.activateWindow();
  other.setFocus();
  QTest::qWaitFor([&] { return other.hasFocus(); }, 2000);
  EXPECT_FALSE(W.FocusedEx());
  ASSERT_TRUE(W.RichViewEdit().CanFocus());
  W.RichViewEdit().SetFocus();
  QTest::qWaitFor([&] { return W.hasFocus(); }, 2000);
  EXPECT_TRUE(W.FocusedEx());
}

TEST_F(EditWidget, LiveSpellingStartsWithTheFirstChangeUnlessManual) {
  W.OnSpellingCheck = [](TRVEditWidget&, const QString& aWord, int, bool& aMisspelled) {
    aMisspelled = aWord == QLatin1String("wrnog");
  };
  Load({QStringLiteral("a wrnog")});
  W.RichViewEdit().LiveSpellingMode = TRVLiveSpellingMode::rvlspManualStart;
  QTest::keyClick(&W, Qt::Key_End);
  QTest::keyClicks(&W, QStringLiteral(" x"));
  EXPECT_FALSE(W.IsLiveSpellingActive());
  W.RichViewEdit().LiveSpellingMode = TRVLiveSpellingMode::rvlspOnChange;
  QTest::keyClicks(&W, QStringLiteral("y"));
  EXPECT_TRUE(W.IsLiveSpellingActive());
  EXPECT_TRUE(W.Misspellings(*W.RichViewEdit().RVData().GetItem(0)));
}

TEST_F(EditWidget, TheDocumentResolutionScalesWhatIsDrawnAndWhereClicksLand) {
  Load({QStringLiteral("Hello world")});
  TCustomRichViewEdit& e = W.RichViewEdit();
  EXPECT_EQ(W.DocumentPixelsPerInch(), 96);
  const auto endOfWord = [&] { return e.Layout().CaretRect(e.RVData(), 0, 6); };
  const QRectF at96 = endOfWord();
  const auto inked = [&] {
    // Columns of the viewport that hold dark pixels: the width of the text.
    const QImage img = W.viewport()->grab().toImage();
    int last = -1;
    for (int x = 0; x < img.width(); ++x)
      for (int y = 0; y < img.height(); ++y)
        if (qGray(img.pixel(x, y)) < 128) last = x;
    return last;
  };
  const int inked96 = inked();
  W.SetDocumentPixelsPerInch(192);
  EXPECT_EQ(W.DocumentPixelsPerInch(), 192);
  const QRectF at192 = endOfWord();
  // Font and caret twice as large (give or take the font's hinting).
  EXPECT_NEAR(at192.left() / at96.left(), 2.0, 0.15);
  EXPECT_NEAR(at192.height() / at96.height(), 2.0, 0.15);
  EXPECT_GT(inked(), inked96 + inked96 / 2);
  // A click where the zoomed text draws lands on the character drawn there.
  const QPoint click = W.RichViewEdit().DocToClient(at192.center()).toPoint() + QPoint(1, 0);
  Send(QEvent::MouseButtonPress, click, Qt::LeftButton, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, click, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(W.Editor().CaretOffs(), 6);
  // Nonsense resolutions are brought within bounds instead of drawing nothing.
  for (const auto& [asked, kept] : {std::pair{0, 4}, {-5, 4}, {100000, 4800}, {96, 96}}) {
    W.SetDocumentPixelsPerInch(asked);
    EXPECT_EQ(W.DocumentPixelsPerInch(), kept) << asked;
  }
}

}  // namespace
