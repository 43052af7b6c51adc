// The status icon cache on the offscreen platform: rebuilt on a change of the
// status list and once per outermost update bracket, and icons that draw the
// status colour inside a darker (for black: lighter) ring, written to PNG.
#include <QDir>
#include <QImage>

#include "../XqvContentFixture.h"
#include "u_Cli_Func_StatusCache.h"

namespace {

class StatusCache : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    ASSERT_TRUE(XqvStatusCache);
    Sub = XqvTestBus()->OnStatusListCacheUpdated().Add([this] { ++Updates; });
  }
  void TearDown() override {
    XqvTestBus()->OnStatusListCacheUpdated().Remove(Sub);
    ContentFixture::TearDown();
  }
  void Status(const char* anId, int anOrder, int aColor) {
    Add("status", {{"idstatus", QString::fromLatin1(anId)}, {"caption", QString::fromLatin1(anId)}, {"order", anOrder},
                   {"color", aColor}});
  }
  int Sub = 0;
  int Updates = 0;
};

QRgb Rgb(int aColor) { return qRgb(aColor & 0xFF, (aColor >> 8) & 0xFF, (aColor >> 16) & 0xFF); }
bool Near(QRgb a, QRgb b) {
  return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
}

}  // namespace

TEST_F(StatusCache, RebuildsOnChangesAndOncePerBracket) {
  Updates = 0;
  Status("A", 0, 0x0000FF);  // each post reports a changed list: one rebuild
  EXPECT_EQ(Updates, 1);
  ASSERT_EQ(XqvStatusCache->StatusList().size(), 1);
  EXPECT_EQ(XqvStatusCache->ImgListStatus().Count(), 1);

  auto bus = XqvTestBus();
  Updates = 0;
  bus->OnStatusListBeginUpdate().Invoke();
  bus->OnStatusListBeginUpdate().Invoke();
  Status("B", 1, 0x00FF00);
  XqvStatus->MoveStatusFirst(QStringLiteral("B"));
  bus->OnStatusListEndUpdate().Invoke();
  EXPECT_EQ(Updates, 0);
  EXPECT_EQ(XqvStatusCache->UpdateCount(), 1);
  bus->OnStatusListEndUpdate().Invoke();
  EXPECT_EQ(Updates, 1);
  ASSERT_EQ(XqvStatusCache->StatusList().size(), 2);
  EXPECT_EQ(XqvStatusCache->StatusList().first().Id, QStringLiteral("B"));
  // An end without a begin rebuilds at once and keeps the counter at 0.
  bus->OnStatusListEndUpdate().Invoke();
  EXPECT_EQ(Updates, 2);
  EXPECT_EQ(XqvStatusCache->UpdateCount(), 0);
  // Closing the project empties the list with the tables.
  T("status").Store()->LoadRows({});
  EXPECT_TRUE(XqvStatusCache->StatusList().isEmpty());
  EXPECT_EQ(XqvStatusCache->ImgListStatus().Count(), 0);
}

TEST_F(StatusCache, IconsDrawTheColourInARing) {
  // The ring is the colour darkened to half, or a black one lightened.
  struct {
    const char* id;
    int color;
    int ring;
  } cases[] = {{"RED", 0x0000FF, 0x00007F}, {"BLACK", 0x000000, 0x7F7F7F}, {"TEAL", 0x808000, 0x404000},
               {"WHITE", 0xFFFFFF, 0x7F7F7F}};
  int order = 0;
  for (const auto& c : cases) Status(c.id, order++, c.color);
  const TXqvStatusImageList& icons = XqvStatusCache->ImgListStatus();
  ASSERT_EQ(icons.Count(), 4);
  EXPECT_TRUE(icons.Svg(0).contains("<title>sc</title>"));
  EXPECT_TRUE(icons.Svg(0).contains("fill:#FF0000"));
  EXPECT_TRUE(icons.Svg(0).contains("fill:#7F0000"));
  const QString out = qEnvironmentVariable("XQV_STATUS_ICON_DIR", dir.path());
  for (int i = 0; i < icons.Count(); ++i) {
    EXPECT_EQ(icons.Image(i).size(), QSize(16, 16));
    const QImage big = icons.Image(i, 64);
    const QString png = QDir(out).filePath(QString::fromLatin1(cases[i].id).toLower() + QStringLiteral(".png"));
    ASSERT_TRUE(big.save(png, "PNG")) << png.toStdString();
    const QImage back(png);
    ASSERT_FALSE(back.isNull());
    const int ring = cases[i].ring;
    EXPECT_TRUE(Near(back.pixel(32, 32), Rgb(cases[i].color))) << cases[i].id;  // the disc
    EXPECT_TRUE(Near(back.pixel(32, 10), Rgb(ring))) << cases[i].id;            // the ring
    EXPECT_EQ(qAlpha(back.pixel(1, 1)), 0) << cases[i].id;                      // outside: clear
  }
  EXPECT_FALSE(icons.Icon(0).isNull());
}
