// The library item editor as the author uses it: a picture inserted with
// the mouse and the keyboard (the External File entry clicked in the
// gallery, a path typed, OK clicked), and the window on screen showing the
// header, the gallery of the kind's entries and the picture properties.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "LibItemEditFixture.h"
#include "XqvWidgetTests.h"

using namespace libedittest;

namespace {

class LibItemEditXvfb : public TLibItemEditFixture {};

TEST_F(LibItemEditXvfb, APictureIsInsertedFromAnExternalPathTypedByTheAuthor) {
  QImage shot;
  const QString saveTo = qEnvironmentVariable("XQV_LIBEDIT_SHOT");
  xqvtest::TModalAnswers answers({[&](QWidget*) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    QListWidgetItem* external = W->galCustomizeItem->item(TwinLibItemEdit::pgExternal);
    const QRect r = W->galCustomizeItem->visualItemRect(external);
    ASSERT_TRUE(xqvtest::XdoClick(W->galCustomizeItem->viewport()->mapToGlobal(r.center())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return W->CheckedEntry() == TwinLibItemEdit::pgExternal; }, 5000));
    ASSERT_TRUE(xqvtest::XdoClickWidget(W->edExternalPath));
    ASSERT_TRUE(QTest::qWaitFor([&] { return W->edExternalPath->hasFocus(); }, 5000));
    ASSERT_TRUE(xqvtest::XdoType(W, QStringLiteral("images/logo.png")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return W->edExternalPath->text() == "images/logo.png"; }, 5000));
    ASSERT_TRUE(xqvtest::XdoClickWidget(W->edItemName));
    ASSERT_TRUE(xqvtest::XdoType(W, QStringLiteral("Logo")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return W->edItemName->text() == "Logo"; }, 5000));
    shot = xqvtest::GrabWindow(W);
    if (!saveTo.isEmpty()) shot.save(saveTo);
    ASSERT_TRUE(xqvtest::XdoClickWidget(W->btnOK));
  }});
  ASSERT_EQ(Editor->InsertPicture(Root, false), mrOk);
  const QString id = Editor->GetLibraryItemId();
  EXPECT_EQ(XqvLibraryItems->GetItemCaption(id), QStringLiteral("Logo"));
  EXPECT_EQ(XqvLibraryItems->GetItemSource(id), 2);
  EXPECT_EQ(XqvLibraryItems->GetItemUrlFile(id), QStringLiteral("images/logo.png"));
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(id), QStringLiteral("png"));
  // On screen: the picture's three entries only, and its properties beside
  // the settings.
  ASSERT_FALSE(shot.isNull());
  int shown = 0;
  for (int i = 0; i < W->galCustomizeItem->count(); ++i) shown += !W->galCustomizeItem->item(i)->isHidden();
  EXPECT_EQ(shown, 3);
  const QPoint properties = W->pnlProperties->mapTo(W, W->pnlProperties->rect().center());
  EXPECT_TRUE(W->rect().contains(properties));
  // The window is painted: its header and body are not one flat colour.
  const QImage small = shot.scaled(40, 30);
  QSet<QRgb> colours;
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) colours.insert(small.pixel(x, y));
  EXPECT_GT(colours.size(), 10);
}

}  // namespace
