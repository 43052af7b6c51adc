// The bar-code descriptions drawn by zint with the symbology each names, and
// the wide-to-narrow ratio written and read back in the C locale and in one
// whose decimal separator is a comma.
#include <QFile>
#include <QLocale>

#include "ModelsFixture.h"
#include "XqvTestSupport.h"

using namespace modeltest;

TEST(BarCodeDescriptions, ZintRendersEachSampleWithTheMappedSymbology) {
  XQV_REQUIRE_TOOL(QStringLiteral("zint"));
  // Texts each symbology can encode (check digits left to zint).
  const QHash<QString, QString> samples = {
      {QStringLiteral("Code11"), QStringLiteral("123-45")},
      {QStringLiteral("Code39"), QStringLiteral("CODE 39")},
      {QStringLiteral("Code39Extended"), QStringLiteral("Code 39 ext")},
      {QStringLiteral("Code93"), QStringLiteral("CODE93")},
      {QStringLiteral("Code93Extended"), QStringLiteral("code 93 ext!")},
      {QStringLiteral("Code128"), QStringLiteral("Code 128")},
      {QStringLiteral("CodeEAN8"), QStringLiteral("1234567")},
      {QStringLiteral("CodeEAN13"), QStringLiteral("590123412345")},
      {QStringLiteral("Interleaved2Of5"), QStringLiteral("12345678")},
      {QStringLiteral("CodeMSI"), QStringLiteral("1234567")},
      {QStringLiteral("QRCode"), QStringLiteral("https://example.org/help")},
      {QStringLiteral("CodeUPCA"), QStringLiteral("72527273070")},
      {QStringLiteral("CodeUPCE"), QStringLiteral("123456")},
  };
  xqvtest::TempDir dir;
  const QList<TXqvBarCodeDescription> list = XqvBarCodeDescriptionList();
  ASSERT_EQ(list.size(), samples.size());
  for (const TXqvBarCodeDescription& d : list) {
    SCOPED_TRACE(qPrintable(d.Id));
    ASSERT_TRUE(samples.contains(d.Id));
    EXPECT_GT(d.ZintSymbology, 0);
    const QString png = dir.file(d.Id + QStringLiteral(".png"));
    const auto r = xqvtest::runProcess(QStringLiteral("zint"),
                                       {QStringLiteral("--barcode=%1").arg(d.ZintSymbology),
                                        QStringLiteral("--data=%1").arg(samples.value(d.Id)),
                                        QStringLiteral("--output=%1").arg(png)});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData() << r.out.constData();
    EXPECT_TRUE(xqvtest::readFile(png).startsWith("\x89PNG\r\n\x1a\n"));
  }
}

TEST(BarCodeDescriptions, TheRatioReadsBackInEveryLocale) {
  const QLocale previous;
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
    SCOPED_TRACE(qPrintable(locale.name()));
    QLocale::setDefault(locale);
    const auto b = New<IXqvCliModelLibItemBarcode>("barcode");
    b->SetWideNarrowRatio(2.5f);
    const QString xml = b->SaveToXml();
    EXPECT_TRUE(xml.contains(QStringLiteral("wide_narrow_ratio=\"2.5\""))) << qPrintable(xml);
    const auto back = New<IXqvCliModelLibItemBarcode>("barcode");
    back->LoadFromXml(xml);
    EXPECT_FLOAT_EQ(back->GetWideNarrowRatio(), 2.5f);
    // The packed text of older projects was written in the regional form.
    back->LoadFromLegacyBarcodeData(QStringLiteral("symbology=Code39|widenarrowratio=") + locale.toString(3.0, 'f', 1));
    EXPECT_FLOAT_EQ(back->GetWideNarrowRatio(), 3.0f);
  }
  // Where the separator is a comma the regional form is read as well.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const auto b = New<IXqvCliModelLibItemBarcode>("barcode");
  b->LoadFromXml(QStringLiteral("<barcode wide_narrow_ratio='2,75'/>"));
  EXPECT_FLOAT_EQ(b->GetWideNarrowRatio(), 2.75f);
  QLocale::setDefault(QLocale::c());
  b->LoadFromXml(QStringLiteral("<barcode wide_narrow_ratio='2,75'/>"));
  EXPECT_FLOAT_EQ(b->GetWideNarrowRatio(), 2.0f);
  b->LoadFromXml(QStringLiteral("<barcode wide_narrow_ratio='1e999'/>"));
  EXPECT_FLOAT_EQ(b->GetWideNarrowRatio(), 2.0f);
  QLocale::setDefault(previous);
}
