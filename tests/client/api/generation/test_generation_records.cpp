// The generator registry, report checkpoints, the placeholder picture over
// a hook standing in for the library items, and the running generator's log
// through a fake generator.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include "../XqvFakeGenerator.h"
#include "Xqv.Cli.Types.Generators.h"
#include "XqvTestSupport.h"
#include "u_Cli_Func_Generator.h"

namespace {

// Class references of two generators that produce nothing.
class TFakeChm : public TXqvFakeGenerator {
 public:
  static QString ClassKind() { return QStringLiteral("chm"); }
  QString Kind() const override { return ClassKind(); }
};

QByteArray Png(QSize aSize) {
  QImage image(aSize, QImage::Format_RGB32);
  image.fill(QColor(0, 128, 0));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  return buffer.data();
}

// The library items as the placeholder reaches them: counts its calls.
struct LibraryStandIn {
  QHash<QString, QByteArray> Pngs;
  QStringList Calls;
  LibraryStandIn() {
    XqvGeneratorGraphicContentHook() = [this](const QString& anId, int w, int h) -> std::unique_ptr<TXqvPicture> {
      Calls << QStringLiteral("%1 %2x%3").arg(anId).arg(w).arg(h);
      if (anId == QLatin1String("zero")) return XqvMetafileClass.Create();  // no picture: 0 x 0
      if (!Pngs.contains(anId)) return nullptr;
      auto picture = XqvPngClass.Create();
      picture->LoadFromBytes(Pngs.value(anId));
      return picture;
    };
  }
  ~LibraryStandIn() { XqvGeneratorGraphicContentHook() = nullptr; }
};

QImage Rendered(TXqvPicture& aPicture, QSize aSize) {
  QImage image(aSize, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  aPicture.Draw(p, QRect(QPoint(0, 0), aSize));
  return image;
}

}  // namespace

TEST(GeneratorRegistry, KeysIgnoreCaseAndTheLastRegistrationWins) {
  const TXqvGeneratorClass& first = TXqvGeneratorClassOf<TXqvFakeGenerator>::Instance();
  const TXqvGeneratorClass& second = TXqvGeneratorClassOf<TFakeChm>::Instance();
  // Nothing is registered under these kinds in this program.
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("qthelp")), nullptr);
  EXPECT_EQ(TXqvGeneratorAbstract::GetGeneratorClassFromBuildKind(QStringLiteral("mobi")), nullptr);

  XqvRegisterGeneratorClass(QStringLiteral("QTHELP"), &first);
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("qthelp")), &first);
  XqvRegisterGeneratorClass(QStringLiteral("qtHelp"), &second);
  EXPECT_EQ(TXqvGeneratorAbstract::GetGeneratorClassFromBuildKind(QStringLiteral("QtHelp")), &second);

  XqvRegisterGeneratorClass(QStringLiteral("mobi"), &first, QStringLiteral("azw"));
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("mobi")), nullptr);
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("MOBI"), QStringLiteral("AZW")), &first);
  EXPECT_EQ(XqvGetGeneratorClass(QStringLiteral("mobi-azw")), &first);

  // The class side: kind, built-in variables, virtual constructor.
  EXPECT_EQ(second.Kind(), QStringLiteral("chm"));
  EXPECT_EQ(second.ClassName(), QStringLiteral("TFakeChm"));
  TXqvTemplateVariableInfoArray variables;
  second.AddCustomVariables(variables);
  ASSERT_EQ(variables.size(), 1u);
  EXPECT_EQ(variables[0].id, QStringLiteral("HideToc"));
  EXPECT_EQ(second.Create()->Kind(), QStringLiteral("chm"));
}

TEST(GeneratorRecords, CheckpointsHaveTheirOwnIds) {
  TXqvGeneratorCheckPoint a, b;
  EXPECT_EQ(a.Id().size(), 32);
  EXPECT_NE(a.Id(), b.Id());
  EXPECT_TRUE(a.Name().isEmpty());
  EXPECT_FALSE(a.IsTopicCheckPoint());
  EXPECT_EQ(a.PageIndex(), 0);
  EXPECT_EQ(a.AssociatedPdfOutline(), nullptr);
}

TEST(GeneratorRecords, CheckpointTextsReadBackAsSet) {
  // A topic checkpoint named again as it is keeps its name; named otherwise
  // it answers the new name, and its children keep the parent's name.
  TXqvGeneratorCheckPoint topic;
  topic.SetTopicName(QStringLiteral("intro"));
  topic.SetName(QStringLiteral("_topic_intro"));
  EXPECT_EQ(topic.Name(), QStringLiteral("_topic_intro"));
  EXPECT_TRUE(topic.HasName(QStringLiteral("_TOPIC_Intro"), Qt::CaseInsensitive));
  EXPECT_FALSE(topic.HasName(QStringLiteral("_TOPIC_Intro")));
  EXPECT_FALSE(topic.HasName(QStringLiteral("_topic_intr")));
  TXqvGeneratorCheckPoint child;
  child.SetParentTopicName(QStringLiteral("intro"));
  topic.SetName(QStringLiteral("renamed"));
  EXPECT_EQ(topic.Name(), QStringLiteral("renamed"));
  EXPECT_EQ(child.ParentCheckpointName(), QStringLiteral("_topic_intro"));
  child.SetParentCheckpointName(QStringLiteral("other"));
  EXPECT_EQ(child.ParentCheckpointName(), QStringLiteral("other"));

  // Titles: a short numbering kept apart, a long or non-Latin one whole.
  struct TCase {
    QString prefix, caption;
  };
  for (const TCase& c : {TCase{QString(), QStringLiteral("Caption")}, TCase{QStringLiteral("1.2 "), QStringLiteral("Zwei")},
                         TCase{QStringLiteral("10.11.12.13 "), QStringLiteral("Long")},
                         TCase{QStringLiteral("\u0416.1 "), QStringLiteral("Non-Latin")}}) {
    TXqvGeneratorCheckPoint cp;
    cp.SetTitle(c.prefix, c.caption);
    EXPECT_EQ(cp.Title(), c.prefix + c.caption);
    const TXqvGeneratorCheckPoint copy = cp;
    EXPECT_EQ(copy.Title(), c.prefix + c.caption);
    EXPECT_EQ(copy.Id(), cp.Id());
  }

  // The list: an anchor moved in keeps its texts, and checkpoints keep
  // their places while many more are added.
  TXqvGeneratorCheckPointList list;
  auto anchor = std::make_unique<TXqvGeneratorCheckPoint>();
  anchor->SetName(QStringLiteral("anchor"));
  anchor->SetPageTop(12.5);
  list.push_back(std::move(anchor));
  TXqvGeneratorCheckPoint* first = list[0].get();
  for (int i = 0; i < 1000; ++i) list.emplace_back().SetLevel(i);
  EXPECT_EQ(list.size(), 1001u);
  EXPECT_EQ(list[0].get(), first);
  EXPECT_EQ(first->Name(), QStringLiteral("anchor"));
  EXPECT_EQ(first->PageTop(), 12.5);
  EXPECT_EQ(list.back()->Level(), 999);
  int levels = 0;
  for (const auto& cp : list) levels += cp->Level();
  EXPECT_EQ(levels, 999 * 1000 / 2);
}

TEST(GeneratorRecords, PlaceholderPictures) {
  LibraryStandIn library;
  library.Pngs.insert(QStringLiteral("logo"), Png(QSize(40, 30)));

  // Before any id, and for an item that does not exist: the reset state.
  TXqvGeneratorGraphic missing;
  EXPECT_EQ(missing.Size(), QSize(50, 50));
  missing.SetAssociatedLibItemId(QStringLiteral("gone"));
  EXPECT_EQ(missing.Size(), QSize(50, 50));
  EXPECT_FALSE(missing.GetEmpty());
  EXPECT_EQ(missing.GraphicClass(), nullptr);
  EXPECT_TRUE(missing.GraphicExt().isEmpty());
  EXPECT_EQ(missing.GraphicKind(), TXqvGraphicType::gtOther);
  EXPECT_TRUE(missing.SaveToBytes().isEmpty());
  // The crossed bitmap, as a PNG read back.
  xqvtest::TempDir dir;
  const QString png = dir.file(QStringLiteral("crossed.png"));
  ASSERT_TRUE(Rendered(missing, QSize(50, 50)).save(png));
  const QImage crossed(png);
  for (int i : {0, 10, 25, 49}) EXPECT_EQ(crossed.pixel(i, i), qRgb(255, 0, 0)) << i;
  EXPECT_EQ(crossed.pixel(40, 5), qRgb(255, 255, 255));
  // The id, the save and the draw each asked the library once.
  EXPECT_EQ(library.Calls, QStringList(3, QStringLiteral("gone 0x0")));

  // A real picture: read once for its size, then only to draw or save.
  library.Calls.clear();
  TXqvGeneratorGraphic logo;
  logo.SetAssociatedLibItemId(QStringLiteral("logo"));
  logo.SetAssociatedLibItemId(QStringLiteral("logo"));
  EXPECT_EQ(library.Calls.size(), 1);
  EXPECT_EQ(logo.Size(), QSize(40, 30));
  EXPECT_EQ(logo.GraphicClass(), &XqvPngClass);
  EXPECT_EQ(logo.GraphicExt(), QStringLiteral("png"));
  EXPECT_EQ(logo.GraphicKind(), TXqvGraphicType::gtPng);
  logo.SetWidth(7);  // the placeholder keeps the picture's size
  EXPECT_EQ(logo.GetWidth(), 40);
  EXPECT_EQ(Rendered(logo, QSize(40, 30)).pixel(20, 15), qRgb(0, 128, 0));
  EXPECT_EQ(logo.SaveToBytes(), library.Pngs.value(QStringLiteral("logo")));
  EXPECT_EQ(library.Calls.size(), 3);

  // Assigning copies the id and the cached values without the library.
  library.Calls.clear();
  TXqvGeneratorGraphic copy;
  copy.Assign(logo);
  EXPECT_TRUE(library.Calls.isEmpty());
  EXPECT_EQ(copy.AssociatedLibItemId(), QStringLiteral("logo"));
  EXPECT_EQ(copy.Size(), QSize(40, 30));
  EXPECT_EQ(copy.GraphicExt(), QStringLiteral("png"));
  TXqvRasterPicture raster(XqvPngClass);
  EXPECT_THROW(copy.Assign(raster), EConvertError);

  // A picture of 0 x 0 pixels makes the placeholder empty; an empty id
  // resets it without asking the library.
  TXqvGeneratorGraphic zero;
  zero.SetAssociatedLibItemId(QStringLiteral("zero"));
  EXPECT_TRUE(zero.GetEmpty());
  EXPECT_EQ(zero.GraphicExt(), QStringLiteral("wmf"));
  library.Calls.clear();
  zero.SetAssociatedLibItemId(QString());
  EXPECT_TRUE(library.Calls.isEmpty());
  EXPECT_EQ(zero.Size(), QSize(50, 50));

  // Without the library items no id has a picture.
  XqvGeneratorGraphicContentHook() = nullptr;
  TXqvGeneratorGraphic unset;
  unset.SetAssociatedLibItemId(QStringLiteral("logo"));
  EXPECT_EQ(unset.Size(), QSize(50, 50));
  EXPECT_EQ(Rendered(unset, QSize(50, 50)).pixel(30, 30), qRgb(255, 0, 0));
}

// Generators whose interfaces lie elsewhere in the object, or are not there.
struct TPadding {
  virtual ~TPadding() = default;
  char Bytes[40] = {};
};
class TPlainGenerator : public TXqvGeneratorAbstract {
 public:
  QString Kind() const override { return QStringLiteral("plain"); }
  void WriteLogLine(const QString&, TXqvGeneratorLogType) override {}
};
class TPaddedHtml : public TPlainGenerator, public TPadding, public IXqvGenerator_ScriptHtml {
 public:
  QString GetHtmlPiece(const QString&) override { return {}; }
};

// Each object answers its own interfaces, whichever classes were asked
// before, in turn and over again.
TEST(RunningGenerator, InterfacesAreThoseOfTheObjectAskedWhateverWasAskedBefore) {
  TXqvFakeGenerator fake;
  TFakeChm chm;
  TPlainGenerator plain;
  TPaddedHtml padded;
  for (int round = 0; round < 2; ++round) {
    for (TXqvGeneratorAbstract* g : std::initializer_list<TXqvGeneratorAbstract*>{&fake, &fake, &plain, &padded, &padded, &chm, &plain, &fake}) {
      SCOPED_TRACE(typeid(*g).name());
      EXPECT_EQ(XqvGeneratorAs<IXqvGenerator_ScriptHtml>(g), dynamic_cast<IXqvGenerator_ScriptHtml*>(g));
      EXPECT_EQ(XqvGeneratorAs<IXqvGenerator_Markdown>(g), dynamic_cast<IXqvGenerator_Markdown*>(g));
    }
  }
  EXPECT_EQ(XqvGeneratorAs<IXqvGenerator_ScriptHtml>(&padded), static_cast<IXqvGenerator_ScriptHtml*>(&padded));
  EXPECT_EQ(XqvGeneratorAs<IXqvGenerator_ScriptHtml>(&plain), nullptr);
  EXPECT_EQ(XqvGeneratorAs<IXqvGenerator_ScriptHtml>(nullptr), nullptr);
}

TEST(RunningGenerator, LogCountsLevelsAndTakesExceptionsWhileRunning) {
  TXqvFakeGenerator generator;
  TXqvGeneratorInfo& info = *generator.GetGeneratorInfo();
  for (TXqvGeneratorLogType t : {TXqvGeneratorLogType::ltInfo, TXqvGeneratorLogType::ltWarning,
                                 TXqvGeneratorLogType::ltWarning, TXqvGeneratorLogType::ltError,
                                 TXqvGeneratorLogType::ltDebug, TXqvGeneratorLogType::ltVolatile})
    generator.Log(QStringLiteral("line"), t);
  EXPECT_EQ(info.GetLogInfoCount(), 1);
  EXPECT_EQ(info.GetLogWarningCount(), 2);
  EXPECT_EQ(info.GetLogErrorCount(), 1);
  EXPECT_EQ(generator.Lines.size(), 6);

  // Not running: nothing is written.
  TXqvGeneratorAbstract::LogException(EInOutError(QStringLiteral("disk full")));
  EXPECT_EQ(generator.Lines.size(), 6);
  {
    TXqvCurrentGeneratorScope running(&generator);
    EXPECT_EQ(XqvGeneratorAs<IXqvGenerator_ScriptHtml>(), &generator);
    EXPECT_EQ(XqvGeneratorAs<IXqvGenerator_Report>(), nullptr);
    TXqvGeneratorAbstract::LogException(EInOutError(QStringLiteral("disk full")));
  }
  EXPECT_EQ(CurrentGenerator, nullptr);
  EXPECT_EQ(generator.Lines.back(), QStringLiteral("4 An exception occurred: [ EInOutError: disk full ]"));
  EXPECT_EQ(info.GetLogErrorCount(), 2);
  EXPECT_EQ(XqvGeneratorAs<IXqvGenerator_ScriptHtml>(), nullptr);

  generator.SetAssociatedBuildId(QStringLiteral("B1"));
  EXPECT_EQ(info.GetCurrentBuildId(), QStringLiteral("B1"));
  // A generator freed while it is published is no longer reachable.
  auto gone = std::make_unique<TXqvFakeGenerator>();
  CurrentGenerator = gone.get();
  gone.reset();
  EXPECT_EQ(CurrentGenerator, nullptr);
}

TEST(RunningGenerator, InfoOutsideAGeneration) {
  TXqvGeneratorInfo info;
  EXPECT_TRUE(info.GetCurrentBuildId().isEmpty());
  EXPECT_FALSE(info.GetCustomSettingValue(QStringLiteral("HideToc")).isValid());
  EXPECT_FALSE(info.BOMOutput);
  const struct {
    const char* In;
    const char* Stored;
  } files[] = {{"./index.html", "index.html"}, {"///", ""}, {"..\\/a/./b.html", "a/./b.html"}, {"x/../y", "x/../y"}};
  for (const auto& f : files) {
    info.SetCurrentFile(QLatin1String(f.In));
    EXPECT_EQ(info.GetCurrentFile(), QLatin1String(f.Stored)) << f.In;
  }
  info._AssetsList() << QStringLiteral("/out/a.css");
  QStringList copy = info.GetAssetsList();
  copy.clear();
  EXPECT_EQ(info.GetAssetsList().size(), 1);
}
