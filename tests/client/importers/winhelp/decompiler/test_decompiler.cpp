// The WinHelp decompiler: the sample help file Debian ships with its sources
// gives its project file's title, map and macros and its topics back (the
// RTF read by LibreOffice); files of each form and version written by the
// tests' builder give their fonts, phrases, jumps, tables, keywords and
// pictures; damaged files end with a one-line reason, never a crash; the
// files go into the working folder only, under plain names.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QUrl>
#include <QImage>
#include <QRegularExpression>
#include <QtEndian>

#include "HlpBuilder.h"
#include "Xqv.Hlp.Bytes.h"
#include "Xqv.Hlp.Names.h"
#include "Xqv.Hlp.Pictures.h"
#include "Xqv.Hlp.Sources.h"
#include "XqvTestSupport.h"

using namespace hlptest;

namespace {

const QString kDocHlp = QStringLiteral("/usr/share/doc/wx3.2-examples/examples/samples/help/doc.hlp");

// The sample help file, or a skip (a failure under CI, where the install
// script puts it there).
bool HaveDocHlp() {
  if (QFileInfo(kDocHlp).isFile()) return true;
  if (xqvtest::isCi()) ADD_FAILURE() << "wx3.2-examples is not installed (scripts/packages/helpformats.txt)";
  return false;
}

QString Program() { return xqvtest::binDir() + QStringLiteral("/Vendors/helpdeco/helpdeco"); }

class TMemorySink : public IXqvHlpSink {
 public:
  QMap<QString, QByteArray> Files;
  void Put(const QString& aName, const QByteArray& aData) override {
    EXPECT_TRUE(XqvHlpIsPlainName(aName)) << aName.toStdString();
    Files.insert(aName, aData);
  }
};

QByteArray Face(const char* aName) {
  QByteArray f(aName);
  f.resize(20, '\0');
  return f;
}

QByteArray Fonts() {
  QByteArray f;
  Put16(f, 2);   // faces
  Put16(f, 2);   // descriptors
  Put16(f, 8);   // faces at
  Put16(f, 48);  // descriptors at
  f += Face("Arial") + Face("Courier New");
  // Arial 10 pt; Courier New 12 pt bold italic in red.
  f += QByteArray("\x00\x14\x03\x00\x00\x00\x00\x00\xFF\xFF\xFF", 11);
  f += QByteArray("\x03\x18\x01\x01\x00\xC0\x00\x00\xFF\xFF\xFF", 11);
  return f;
}

QByteArray ContextEntry(const QByteArray& anId, uint32_t anOffset) {
  QByteArray e;
  Put32(e, XqvHlpContextHash(anId));
  Put32(e, anOffset);
  return e;
}

// A help file of the newer forms with two topics: formatting, jumps of each
// kind, a table, a picture, keywords in two leaves, the map and the
// contents topic. aMinor 21 (3.1) or 33 (4.0); with isHall the second
// topic's text is packed with the newer phrase form, else the older.
QByteArray SampleHelp(int aMinor = 21, bool isPacked = true, bool isHall = false) {
  TTopics topics(isPacked);
  const uint32_t main = topics.Topic("Main topic", {"DisableButton(\"Up\")"}, 0);
  TRecord heading;
  heading.Paragraph = QByteArray("\x00\x80\x00\x00\x06\x00", 6) + QByteArray("\x9C\x9C", 2);  // 14 above and below
  heading.Cmd(Font(1)).Run("Main topic").Cmd("\x82").Cmd("\xFF");
  topics.Record(heading);
  TRecord body;
  body.Cmd(Font(0)).Run("See ").Cmd(Jump(XqvHlpContextHash("IDH_SECOND"))).Run("the second").Cmd("\x89")
      .Run(", a ").Cmd(Jump(XqvHlpContextHash("IDH_SECOND"), 0xE6)).Run("quiet popup").Cmd("\x89").Run(" and ");
  QByteArray external("\xEB", 1);
  QByteArray target;
  Put8(target, 4);
  Put32(target, XqvHlpContextHash("extra"));
  target += Z("other.hlp");
  Put16(external, int(target.size()));
  external += target;
  QByteArray macro("\xC8", 1);
  Put16(macro, 22);
  macro += Z("JumpId(`a.hlp', `x1')");
  body.Cmd(external).Run("another file").Cmd("\x89").Run(".").Cmd("\x81").Run("A \\ {brace}\xE9").Cmd("\x83")
      .Cmd(macro).Run("Run").Cmd("\x89");
  QByteArray picture("\x86\x03", 2);
  PutCI32(picture, 4);
  Put16(picture, 0);
  Put16(picture, 0);
  body.Cmd(picture).Cmd("\x82").Cmd("\xFF");
  topics.Record(body, true);
  TRecord table;
  table.Type = 0x23;
  Put8(table.Head, 2);
  Put8(table.Head, 0);
  Put16(table.Head, 300);
  for (int c = 0; c < 2; ++c) {
    Put16(table.Head, 10);
    Put16(table.Head, 100);
  }
  for (int c = 0; c < 2; ++c) {
    Put16(table.Cells, c);
    Put16(table.Cells, 0);
    Put8(table.Cells, 0);
    table.Cells += table.Paragraph;
    table.Run(c == 0 ? "cell one" : "cell two").Cmd("\x82").Cmd("\xFF");
    table.Cells += table.Commands;
    table.Commands.clear();
  }
  Put16(table.Cells, -1);
  topics.Record(table);
  const uint32_t second = topics.Topic("Second", {"JumpId(`', `IDH_MAIN')"});
  TRecord text;
  text.Cmd(Font(0)).Run("Hello world, hello.").Cmd("\x82").Cmd("\xFF");
  // The text packed: "Hello " as phrase 0 with its blank, "world, " as
  // phrase 1 and the rest as it stands.
  if (isHall) {
    // A zero byte (code 0x0F), phrases 0 and 1 (even codes), a literal run
    // of 6 ((5 << 3) | 3), two zero bytes.
    text.StoredText = QByteArray("\x0F\x00\x02\x2B", 4) + "hello." + QByteArray("\x0F\x0F", 2);
  } else {
    // Phrase numbers 1 and 3: phrases 0 and 1, each with a blank after it.
    text.StoredText = QByteArray("\x00\x01\x01\x01\x03", 5) + "hello." + QByteArray(2, '\0');
  }
  topics.Record(text);

  QMap<QByteArray, QByteArray> files;
  QByteArray contents;
  Put32(contents, main);
  files["|SYSTEM"] = System(aMinor, isPacked ? 4 : 0,
                            {{1, Z("Sample Help")}, {2, Z("(c) Writers")}, {3, contents},
                             {4, Z("BrowseButtons()")},
                             {4, Z("CreateButton(\"b\", \"&Next\", \"JumpId(`', `IDH_SECOND')\")")},
                             {14, Z(",:")}});
  files["|FONT"] = Fonts();
  files["|TOPIC"] = topics.File();
  QList<QByteArray> contexts{ContextEntry("IDH_MAIN", main), ContextEntry("IDH_SECOND", second),
                             ContextEntry("alias", second)};
  std::sort(contexts.begin(), contexts.end(), [](const QByteArray& a, const QByteArray& b) {
    return qFromLittleEndian<uint32_t>(a.constData()) < qFromLittleEndian<uint32_t>(b.constData());
  });
  files["|CONTEXT"] = BTree("L4", contexts, 2048);
  QByteArray map;
  Put16(map, 2);
  Put32(map, 10);
  Put32(map, main);
  Put32(map, 20);
  Put32(map, second);
  files["|CTXOMAP"] = map;
  // Keywords: "printing:options" and "Print" for the main topic, "Print" also
  // for the second; two leaves under an index page.
  QByteArray data;
  QList<QByteArray> keywords;
  const auto keyword = [&](const QByteArray& aText, const QList<uint32_t>& anOffsets) {
    QByteArray e = Z(aText);
    Put16(e, int(anOffsets.size()));
    Put32(e, data.size());
    for (uint32_t o : anOffsets) Put32(data, o);
    keywords << e;
  };
  keyword("Print", {main, second});
  keyword("printing:options", {main});
  files["|KWBTREE"] = BTree("i24", keywords, 1024, 1, {Z("printing:options")});
  files["|KWDATA"] = data;
  QList<QByteArray> titles;
  for (const auto& [offset, title] : QList<QPair<uint32_t, QByteArray>>{{main, "Main topic"}, {second, "Second"}}) {
    QByteArray e;
    Put32(e, offset);
    titles << e + Z(title);
  }
  files["|TTLBTREE"] = BTree("Lz", titles, 2048);
  if (isHall) {
    QByteArray index;
    Put32(index, 1);
    Put32(index, 2);  // phrases
    Put32(index, 0);
    Put32(index, 13);  // image size, unpacked
    Put32(index, 13);
    Put32(index, 0);
    Put16(index, 4);  // four bits of remainder
    Put16(index, 0);
    // Lengths 6 and 7: no continuation bit, remainders 5 (1,0,1,0) and 6 (0,1,1,0).
    uint32_t bits = 0;
    int n = 0;
    for (int b : {0, 1, 0, 1, 0, 0, 0, 1, 1, 0}) bits |= uint32_t(b) << n++;
    Put32(index, bits);
    files["|PhrIndex"] = index;
    files["|PhrImage"] = "Hello world, ";
  } else {
    QByteArray phrases;
    Put16(phrases, 2);
    Put16(phrases, 0x0100);
    Put32(phrases, 11);
    Put16(phrases, 6);
    Put16(phrases, 11);
    Put16(phrases, 17);
    phrases += PackLiterals("Helloworld,");
    files["|Phrases"] = phrases;
  }
  // One 2 x 1 picture of 8 bits with two colours, packed by run length.
  QByteArray shg;
  Put16(shg, 0x506C);
  Put16(shg, 1);
  Put32(shg, 8);
  QByteArray pic;
  Put8(pic, 6);
  Put8(pic, 1);
  PutCU32(pic, 96);
  PutCU32(pic, 96);
  PutCU16(pic, 1);
  PutCU16(pic, 8);
  PutCU32(pic, 2);
  PutCU32(pic, 1);
  PutCU32(pic, 2);
  PutCU32(pic, 0);
  // Index 1 (red) then 0 (blue) and the row's padding: a copied byte, then
  // a run of three zeros.
  const QByteArray pixels("\x81\x01\x03\x00", 4);
  PutCU32(pic, pixels.size());
  PutCU32(pic, 0);
  const qsizetype fixups = pic.size();
  Put32(pic, 0);
  Put32(pic, 0);
  Put32(pic, 0x0000FF);  // blue
  Put32(pic, 0xFF0000);  // red
  QByteArray at;
  Put32(at, pic.size());
  pic.replace(fixups, 4, at);
  shg += pic + pixels;
  files["|bm0"] = shg;
  return HelpFile(files);
}

TXqvHlpDecompiled Decompile(const QByteArray& aFile, TMemorySink& aSink, const QString& aBase = "sample") {
  return XqvHlpDecompile(aFile, aBase, aSink);
}

}  // namespace

TEST(HlpDecompiler, TheSampleHelpFileGivesItsSourcesBack) {
  if (!HaveDocHlp()) GTEST_SKIP() << "no sample help file";
  xqvtest::TempDir dir;
  // The program runs in the folder it writes to.
  const auto run = [&](const QString& aFolder) {
    QProcess p;
    p.setWorkingDirectory(aFolder);
    p.start(Program(), {kDocHlp});
    p.waitForFinished(60000);
    return qMakePair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()));
  };
  const auto [code, output] = run(dir.path());
  ASSERT_EQ(code, 0) << output.toStdString();
  EXPECT_TRUE(output.isEmpty()) << output.toStdString();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"doc.hpj", "doc.rtf"}));

  // The project file: the title, the topic file, and the map of doc.hpj
  // (written there as "#define id number") as "id number".
  const QString hpj = QString::fromLatin1(xqvtest::readFile(dir.file("doc.hpj")));
  EXPECT_TRUE(hpj.contains("[OPTIONS]\r\nTITLE=Help Demo Document\r\n"));
  EXPECT_TRUE(hpj.contains("[FILES]\r\ndoc.rtf\r\n"));
  const QString source = QString::fromLatin1(xqvtest::readFile(QFileInfo(kDocHlp).path() + "/doc.hpj"));
  QStringList expected;
  const QRegularExpression define(QStringLiteral("#define\\s+(\\S+)\\s+(\\d+)"));
  for (auto m = define.globalMatch(source); m.hasNext();) {
    const auto match = m.next();
    expected << match.captured(1) + ' ' + match.captured(2);
  }
  ASSERT_EQ(expected.size(), 4);
  const QString map = hpj.section("[MAP]\r\n", 1).section("\r\n\r\n", 0, 0);
  EXPECT_EQ(map.split("\r\n", Qt::SkipEmptyParts), expected);
  EXPECT_TRUE(hpj.contains("[CONFIG]\r\nCreateButton(\"Up\", \"&Up\", \"JumpId(`doc.hlp', `Contents')\")\r\n"
                           "BrowseButtons()\r\n"));

  // The topic file: one topic per section of doc.tex (and the contents
  // page), each with its id, title and keyword, separated by page breaks;
  // the jumps of the contents and introduction as visible and hidden text.
  const QByteArray rtf = xqvtest::readFile(dir.file("doc.rtf"));
  for (const char* topic : {"#{\\footnote # Contents}\n${\\footnote $ Contents}\nK{\\footnote K Contents}",
                            "#{\\footnote # intro}\n${\\footnote $ Introduction}\nK{\\footnote K Introduction}",
                            "#{\\footnote # classes}\n${\\footnote $ Classes}\nK{\\footnote K Classes}",
                            "#{\\footnote # functions}\n${\\footnote $ Functions}\nK{\\footnote K Functions}",
                            "#{\\footnote # about}\n${\\footnote $ About}\nK{\\footnote K About}",
                            "${\\footnote $ Chapter 2}\nK{\\footnote K Chapter 2}",
                            "{\\uldb Introduction}{\\v intro}", "{\\uldb Classes}{\\v classes}",
                            "{\\uldb About}{\\v about}"})
    EXPECT_TRUE(rtf.contains(topic)) << topic;
  EXPECT_EQ(rtf.count("\\page"), 5);

  // LibreOffice reads the RTF: the text of every section is there.
  if (xqvtest::useTool(QStringLiteral("soffice"))) {
    const QString profile = QUrl::fromLocalFile(dir.file("profile")).toString();
    const auto converted = xqvtest::runProcess(
        QStringLiteral("soffice"), {"-env:UserInstallation=" + profile, "--headless", "--convert-to", "txt:Text",
                                    "--outdir", dir.file("txt"), dir.file("doc.rtf")},
        {}, 120000);
    ASSERT_EQ(converted.exitCode, 0) << converted.err.toStdString();
    const QString text = QString::fromUtf8(xqvtest::readFile(dir.file("txt/doc.txt")));
    for (const char* line : {"This is a demo document for the wxWindows 'help' sample.",
                             "tex2rtf -winhelp -twice doc.tex doc.hlp",
                             "This would say something about classes, but doesn't yet.",
                             "This would say something about functions, but doesn't yet.",
                             "About this HelpDemo: this file is really not much of a demo, but it's a start.",
                             "Another chapter in this enticing little manual.", "by Julian Smart"})
      EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
  }
}

TEST(HlpDecompiler, ContextIdsHashAsTheHelpCompilerHashesThem) {
  // Hashes as the sample help file stores them.
  const QList<QPair<QByteArray, uint32_t>> known{{"intro", 0x053D9A5C},    {"about", 0x038D9259},
                                                 {"classes", 0xEFD9A48E},  {"functions", 0xA5198667},
                                                 {"Contents", 0x25F4558A}, {"chapter2", 0x65D1F88D},
                                                 {"CHAPTER2", 0x65D1F88D}};
  for (const auto& [id, hash] : known) EXPECT_EQ(XqvHlpContextHash(id), hash) << id.constData();
  // Any hash gets a name of letters, digits and underscores that hashes
  // back to it; short lower-case ids come back as they were.
  for (uint32_t hash : {0u, 1u, 42u, 43u, 0x053D9A5Cu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
    const QByteArray name = XqvHlpSpellHash(hash);
    EXPECT_EQ(XqvHlpContextHash(name), hash) << name.constData();
    EXPECT_TRUE(QRegularExpression("^[a-z0-9_]+$").match(QString::fromLatin1(name)).hasMatch()) << name.constData();
  }
  EXPECT_EQ(XqvHlpSpellHash(0x053D9A5C), QByteArray("intro"));
  // Names an author wrote win over words of the text, and a lower-case
  // word over the same word capitalised.
  TXqvHlpNames names;
  names.AddCandidatesOf("Classes", 1);
  names.AddCandidatesOf("about classes, then", 1);
  names.AddCandidatesOf("JumpId(`doc.hlp', `IDH_Main')", 0);
  names.AddCandidatesOf("idh_main", 1);
  EXPECT_EQ(names.NameOf(XqvHlpContextHash("classes")), QByteArray("classes"));
  EXPECT_EQ(names.NameOf(XqvHlpContextHash("IDH_MAIN")), QByteArray("IDH_Main"));
  EXPECT_EQ(names.NameOf(XqvHlpContextHash("unknown_thing_42")), XqvHlpSpellHash(XqvHlpContextHash("unknown_thing_42")));
}

TEST(HlpDecompiler, FilesOfEachFormGiveTheirTopics) {
  struct Case {
    const char* name;
    int minor;
    bool packed, hall;
  } cases[] = {{"3.1 packed", 21, true, false}, {"3.1 plain", 21, false, false}, {"4.0 with newer phrases", 33, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemorySink sink;
    const QByteArray file = SampleHelp(c.minor, c.packed, c.hall);
    // XQV_HLP_SEEDS=folder keeps the files built, as seeds for the fuzzer.
    if (qEnvironmentVariableIsSet("XQV_HLP_SEEDS"))
      xqvtest::writeFile(qEnvironmentVariable("XQV_HLP_SEEDS") + '/' + QString::fromLatin1(c.name).replace(' ', '_') + ".hlp", file);
    const TXqvHlpDecompiled result = Decompile(file, sink);
    EXPECT_EQ(result.Topics, 2);
    EXPECT_EQ(result.Pictures, 1);
    EXPECT_TRUE(result.Warnings.isEmpty()) << result.Warnings.join('\n').toStdString();
    ASSERT_EQ(sink.Files.keys(), (QStringList{"bm0.bmp", "sample.hpj", "sample.rtf"}));
    const QByteArray hpj = sink.Files["sample.hpj"];
    const bool secondFirst = XqvHlpContextHash("IDH_SECOND") < XqvHlpContextHash("alias");
    EXPECT_EQ(hpj, QByteArray("[OPTIONS]\r\nTITLE=Sample Help\r\nCOPYRIGHT=(c) Writers\r\nCONTENTS=IDH_MAIN\r\n"
                              "INDEX_SEPARATORS=\",:\"\r\n\r\n[FILES]\r\nsample.rtf\r\n\r\n[MAP]\r\nIDH_MAIN 10\r\n" +
                              // The number names the topic by offset: the first id at it.
                              QByteArray(secondFirst ? "IDH_SECOND" : "alias") + " 20\r\n\r\n[CONFIG]\r\nBrowseButtons()\r\n"
                              "CreateButton(\"b\", \"&Next\", \"JumpId(`', `IDH_SECOND')\")\r\n"));
    const QByteArray rtf = sink.Files["sample.rtf"];
    // Fonts and colours.
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern\\fcharset0 Courier New;}}"));
    EXPECT_TRUE(rtf.contains("{\\colortbl;\\red192\\green0\\blue0;}"));
    // The first topic: its footnotes, the heading in the non-scrolling
    // region, jumps of each kind, escapes, a line break, a tab, a macro,
    // the picture and the table.
    EXPECT_TRUE(rtf.contains("#{\\footnote # IDH_MAIN}\n${\\footnote $ Main topic}\n"
                             "K{\\footnote K Print;printing:options}\n!{\\footnote ! DisableButton(\"Up\")}\n"));
    EXPECT_TRUE(rtf.contains("\\pard\\sb140\\sa140\\keepn \\plain\\f1\\fs24\\b\\i\\cf1 Main topic\\par"));
    EXPECT_TRUE(rtf.contains("See {\\uldb the second}{\\v IDH_SECOND}, a {\\ul quiet popup}{\\v %IDH_SECOND} and "
                             "{\\uldb another file}{\\v extra@other.hlp}.\\line\nA \\\\ \\{brace\\}\\'e9\\tab "
                             "{\\uldb Run}{\\v !JumpId(`a.hlp', `x1')}\\{bmc bm0.bmp\\}\\par"));
    EXPECT_TRUE(rtf.contains("\\trowd\\cellx1100\\cellx2200\n\\pard\\intbl cell one\\cell\n\\pard\\intbl cell two\\cell\n"
                             "\\row\n"));
    // The second topic, after a page break: both its ids (in the order of
    // their hashes), its phrases expanded.
    const QByteArray ids = secondFirst ? "#{\\footnote # IDH_SECOND}\n#{\\footnote # alias}\n"
                                       : "#{\\footnote # alias}\n#{\\footnote # IDH_SECOND}\n";
    EXPECT_TRUE(rtf.contains(QByteArray("\\page\n\\pard\\plain\n" + ids + "${\\footnote $ Second}\nK{\\footnote K Print}\n"
                             "!{\\footnote ! JumpId(`', `IDH_MAIN')}\n")));
    EXPECT_TRUE(rtf.contains("Hello world, hello.\\par")) << rtf.toStdString();
    // Without a non-scrolling region, the title heads the topic.
    EXPECT_TRUE(rtf.contains("\\pard\\keepn\\plain\\f0\\fs24\\b Second\\par"));
    EXPECT_EQ(rtf.count("\\page"), 1);
  }
}

// Topics spread over several topic blocks, in the oldest form (jumps by
// topic offset, titles from the title B-tree, phrases as they stand) and in
// the newer one (topic offsets counted from each block).
TEST(HlpDecompiler, TopicsSpreadOverBlocks) {
  for (const bool isOld : {true, false}) {
    SCOPED_TRACE(isOld ? "3.0" : "3.1");
    const QByteArray filler = QByteArray("Some text to fill a block. ").repeated(250);
    TRecord one;
    one.Type = isOld ? 0x01 : 0x20;
    // A jump by topic offset (filled in below) and one by context hash.
    one.Cmd(Font(0)).Run("To ").Cmd(QByteArray(1, char(0xE1)) + QByteArray(4, '\0')).Run("two").Cmd("\x89").Run(", ")
        .Cmd(Jump(XqvHlpContextHash("second"))).Run("again").Cmd("\x89").Run(". " + filler).Cmd("\x82").Cmd("\xFF");
    TRecord two;
    two.Type = one.Type;
    two.Cmd(Font(0)).Run("The end.").Cmd("\x82").Cmd("\xFF");
    // The second topic's offset is known only once the first is laid out:
    // lay out once to learn it, then again with it.
    uint32_t second = 0;
    QByteArray file;
    for (int pass = 0; pass < 2; ++pass) {
      TTopics t(false, isOld ? 2048 : 4096, isOld);
      t.Topic(isOld ? "" : "First");
      TRecord r = one;
      QByteArray offset;
      Put32(offset, second);
      const qsizetype at = r.Commands.indexOf(char(0xE1));
      r.Commands.replace(at + 1, 4, offset);
      t.Record(r);
      second = t.Topic(isOld ? "" : "Second");
      t.Record(two);
      file = t.File();
    }
    ASSERT_GT(file.size(), isOld ? 3 * 2048 : 4096);
    QMap<QByteArray, QByteArray> files;
    files["|SYSTEM"] = isOld ? System(15, 0, {}) + Z("Old Help") : System(21, 0, {{1, Z("New Help")}});
    files["|TOPIC"] = file;
    files["|CONTEXT"] = BTree("L4", {ContextEntry("second", second)});
    QList<QByteArray> titles;
    for (const auto& [offset, title] : QList<QPair<uint32_t, QByteArray>>{{0u, "First"}, {second, "Second"}}) {
      QByteArray e;
      Put32(e, isOld && offset == 0 ? 12 : offset);
      titles << e + Z(title);
    }
    files["|TTLBTREE"] = BTree("Lz", titles, 2048);
    TMemorySink sink;
    const TXqvHlpDecompiled result = Decompile(HelpFile(files), sink);
    EXPECT_EQ(result.Topics, 2);
    const QByteArray rtf = sink.Files["sample.rtf"];
    EXPECT_TRUE(rtf.contains("${\\footnote $ First}")) << rtf.left(400).toStdString();
    // The id is named after the title, the one word of the file that hashes to it.
    EXPECT_TRUE(rtf.contains("To {\\uldb two}{\\v Second}, {\\uldb again}{\\v Second}. Some text"));
    EXPECT_TRUE(rtf.contains("\\page\n\\pard\\plain\n#{\\footnote # Second}\n${\\footnote $ Second}\n"));
    EXPECT_TRUE(rtf.contains("The end.\\par"));
    EXPECT_EQ(rtf.count("Some text to fill a block."), filler.count("Some text to fill a block."));
    EXPECT_TRUE(sink.Files["sample.hpj"].contains(isOld ? "TITLE=Old Help" : "TITLE=New Help"));
  }
}

// Texts in the help file's code page: the RTF says which; the project file
// holds the help file's own bytes for a Western file named in ASCII, else
// UTF-8 (what the importer reads other than Western bytes).
TEST(HlpDecompiler, TextsKeepTheirCodePage) {
  const auto help = [](const QByteArray& aTitle, int aCharset) {
    TTopics t;
    t.Topic(aTitle);
    TRecord r;
    r.Cmd(Font(0)).Run(aTitle).Cmd("\x82").Cmd("\xFF");
    t.Record(r);
    QByteArray charset;
    Put8(charset, aCharset);
    return HelpFile({{"|SYSTEM", System(21, 0, {{1, Z(aTitle)}, {11, charset}})}, {"|TOPIC", t.File()}});
  };
  const struct {
    const char* name;
    QByteArray title;
    int charset;
    QString base;
    QByteArray hpjTitle;
    QByteArray files;
    const char* rtf;
  } cases[] = {
      {"Western", "Caf\xE9", 0, "cafe", "TITLE=Caf\xE9\r\n", "cafe.rtf", "\\ansicpg1252"},
      {"Western, a file name beyond ASCII", "Caf\xE9", 0, QString::fromUtf8("\xC3\x9C" "ber"), "TITLE=Caf\xC3\xA9\r\n",
       "\xC3\x9C" "ber.rtf", "\\ansicpg1252"},
      {"Cyrillic", "\xCF\xF0\xE8\xE2\xE5\xF2", 204, "ru", "TITLE=\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n",
       "ru.rtf", "\\ansicpg1251"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemorySink sink;
    XqvHlpDecompile(help(c.title, c.charset), c.base, sink);
    const QByteArray hpj = sink.Files[c.base + ".hpj"];
    EXPECT_TRUE(hpj.contains(c.hpjTitle)) << hpj.toStdString();
    EXPECT_TRUE(hpj.contains(QByteArray("[FILES]\r\n" + c.files + "\r\n"))) << hpj.toStdString();
    const QByteArray rtf = sink.Files[c.base + ".rtf"];
    EXPECT_TRUE(rtf.contains(c.rtf));
    EXPECT_TRUE(rtf.contains(QByteArray("\\fcharset" + QByteArray::number(c.charset))));
  }
}

TEST(HlpDecompiler, PicturesBecomeBitmapsAndMetafiles) {
  // The sample's picture as its file: red then blue.
  TMemorySink sink;
  Decompile(SampleHelp(), sink);
  QImage image;
  ASSERT_TRUE(image.loadFromData(sink.Files["bm0.bmp"], "BMP"));
  EXPECT_EQ(image.size(), QSize(2, 1));
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 255));

  const auto picture = [](const QByteArray& aHead, const QByteArray& aData, int aPacking) {
    QByteArray shg;
    Put16(shg, 0x706C);  // the multi-resolution form
    Put16(shg, 1);
    Put32(shg, 8);
    QByteArray pic = aHead;
    pic[1] = char(aPacking);
    PutCU32(pic, aData.size());
    PutCU32(pic, 0);
    Put32(pic, pic.size() + 8);
    Put32(pic, 0);
    return QByteArray(shg + pic + aData);
  };
  TXqvHlpAllowance allowance(1 << 20);
  {
    // A device-dependent 1-bit bitmap of 10 x 3, rows top down on word
    // boundaries, LZ77 packed: white, black, white.
    QByteArray head;
    Put8(head, 5);
    Put8(head, 0);
    PutCU32(head, 96);
    PutCU32(head, 96);
    PutCU16(head, 1);
    PutCU16(head, 1);
    PutCU32(head, 10);
    PutCU32(head, 3);
    PutCU32(head, 0);
    PutCU32(head, 0);
    const QByteArray rows("\xFF\xC0\x00\x00\xFF\xC0", 6);
    const TXqvHlpPictureFile file = XqvHlpConvertPicture(picture(head, PackLiterals(rows), 2), allowance);
    EXPECT_FALSE(file.IsMetafile);
    QImage ddb;
    ASSERT_TRUE(ddb.loadFromData(file.Data, "BMP"));
    EXPECT_EQ(ddb.size(), QSize(10, 3));
    for (int x : {0, 9}) {
      EXPECT_EQ(ddb.pixel(x, 0), qRgb(255, 255, 255));
      EXPECT_EQ(ddb.pixel(x, 1), qRgb(0, 0, 0));
      EXPECT_EQ(ddb.pixel(x, 2), qRgb(255, 255, 255));
    }
    // ImageMagick reads it as the same picture.
    if (xqvtest::useTool(QStringLiteral("identify"))) {
      xqvtest::TempDir dir;
      xqvtest::writeFile(dir.file("p.bmp"), file.Data);
      const auto r = xqvtest::runProcess("identify", {"-format", "%w %h %k", dir.file("p.bmp")});
      EXPECT_EQ(r.out.trimmed(), QByteArray("10 3 2")) << r.err.toStdString();
    }
  }
  {
    // A metafile, run-length and LZ77 packed, that sets a window of 200 x
    // 100 units for a picture of 1000 x 500 hundredths of a millimetre.
    QByteArray wmf;
    for (int w : {1, 9, 0x300, 14, 0, 0, 5, 0, 0}) Put16(wmf, w);
    Put32(wmf, 5);
    Put16(wmf, 0x020C);
    Put16(wmf, 100);
    Put16(wmf, 200);
    Put32(wmf, 3);
    Put16(wmf, 0);
    QByteArray runs;
    for (char c : wmf) {
      runs += '\x81';
      runs += c;
    }
    QByteArray head;
    Put8(head, 8);
    Put8(head, 0);
    PutCU16(head, 8);
    Put16(head, 1000);
    Put16(head, 500);
    PutCU32(head, wmf.size());
    const TXqvHlpPictureFile file = XqvHlpConvertPicture(picture(head, PackLiterals(runs), 3), allowance);
    EXPECT_TRUE(file.IsMetafile);
    const QByteArray& d = file.Data;
    ASSERT_EQ(d.size(), 22 + wmf.size());
    EXPECT_EQ(qFromLittleEndian<uint32_t>(d.constData()), 0x9AC6CDD7u);
    EXPECT_EQ(qFromLittleEndian<int16_t>(d.constData() + 10), 200);  // right
    EXPECT_EQ(qFromLittleEndian<int16_t>(d.constData() + 12), 100);  // bottom
    EXPECT_EQ(qFromLittleEndian<uint16_t>(d.constData() + 14), 508);  // 200 units in 1000 hundredths of a mm
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= qFromLittleEndian<uint16_t>(d.constData() + 2 * i);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(d.constData() + 20), sum);
    EXPECT_EQ(d.mid(22), wmf);
  }
}

TEST(HlpDecompiler, DamagedFilesEndWithAReason) {
  const QByteArray good = SampleHelp();
  // aFile with the bytes at aFind (plus aSkip) overwritten.
  const auto patched = [&](QByteArray aFile, const QByteArray& aFind, const QByteArray& aBytes, int aSkip = 0) {
    const qsizetype at = aFile.indexOf(aFind);
    EXPECT_GE(at, 0);
    return aFile.replace(at + aSkip, aBytes.size(), aBytes);
  };
  const QByteArray plain = SampleHelp(21, false);
  QMap<QByteArray, QByteArray> noTopic{{"|SYSTEM", System(21, 0, {})}};
  QByteArray hugeText = good;
  {
    // The first topic link claims to unpack to a gigabyte of text.
    TTopics t;
    t.Topic("x");
    QByteArray topic = t.File();
    topic.replace(12 + 4, 4, QByteArray("\x00\x00\x00\x40", 4));
    hugeText = HelpFile({{"|SYSTEM", System(21, 0, {})}, {"|TOPIC", topic}});
  }
  QByteArray loop;
  {
    // A B-tree whose one leaf names itself as the next one.
    QByteArray tree = BTree("L4", {ContextEntry("a", 0)});
    tree.replace(38 + 6, 2, QByteArray("\x00\x00", 2));
    TTopics t;
    t.Topic("x");
    loop = HelpFile({{"|SYSTEM", System(21, 0, {})}, {"|TOPIC", t.File()}, {"|CONTEXT", tree}});
  }
  const struct {
    const char* name;
    QByteArray file;
    const char* reason;
  } cases[] = {
      {"empty", QByteArray(), "not a WinHelp file"},
      {"another kind of file", QByteArray("{\\rtf1 hello}"), "not a WinHelp file"},
      {"cut inside the header", good.left(10), "not a WinHelp file"},
      {"cut short", good.left(good.size() / 2), "the file is cut short ("},
      {"a directory beyond the end", patched(good, QByteArray("\x3F\x5F\x03\x00", 4), QByteArray("\xFF\xFF\x00\x00", 4), 4), "directory lies outside the file"},
      {"directory names a file beyond the end", patched(good, QByteArray("|TOPIC\0", 7), QByteArray("\xFF\xFF\xFF\x0F", 4), 7), "outside the file"},
      {"no system file", patched(good, QByteArray("|SYSTEM\0", 8), QByteArray("|SYSTEX\0", 8)), "|SYSTEM: missing"},
      {"no topics", HelpFile(noTopic), "|TOPIC: missing"},
      {"a record of an impossible size", hugeText, "impossible size"},
      {"a chain of pages that loops", loop, "loops"},
      {"a phrase that does not exist", patched(plain, QByteArray("\x00\x01\x01\x01\x03", 5), QByteArray("\x0F\xFF", 2), 1), "phrase that does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemorySink sink;
    try {
      Decompile(c.file, sink);
      ADD_FAILURE() << "decompiled";
    } catch (const EXqvHlpDamagedException& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason))) << e.Message().toStdString();
      EXPECT_FALSE(e.Message().contains('\n'));
    }
    EXPECT_TRUE(sink.Files.isEmpty() || !sink.Files.contains("sample.rtf"));
  }
  // Every cut of the sample help file and of a built one either decompiles
  // or ends with a reason.
  QList<QByteArray> files{good, SampleHelp(33, true, true)};
  if (QFileInfo(kDocHlp).isFile()) files << xqvtest::readFile(kDocHlp);
  for (const QByteArray& file : files) {
    for (qsizetype n = 0; n < file.size(); n += 3) {
      TMemorySink sink;
      try {
        Decompile(file.left(n), sink);
      } catch (const EXqvHlpDamagedException&) {
      }
      // Flipped bytes too.
      QByteArray flipped = file;
      flipped[n] = char(~flipped[n]);
      try {
        Decompile(flipped, sink);
      } catch (const EXqvHlpDamagedException&) {
      }
    }
  }
}

TEST(HlpDecompiler, FilesGoIntoTheFolderUnderPlainNames) {
  const struct {
    const char* path;
    const char* base;
  } bases[] = {{"/x/doc.hlp", "doc"},       {"My Help.HLP", "My Help"}, {"/x/a.b.hlp", "a.b"},
               {"/x/.hlp", "help"},         {"/x/..hlp", "help"},       {"/x/a\\b.hlp", "a_b"},
               {"/x/line\nbreak.hlp", "line_break"}};
  for (const auto& b : bases) EXPECT_EQ(XqvHlpBaseNameOf(QString::fromUtf8(b.path)), QString::fromUtf8(b.base)) << b.path;
  for (const char* name : {"", ".", "..", "a/b", "..\\x", "a\tb"}) EXPECT_FALSE(XqvHlpIsPlainName(name)) << name;

  xqvtest::TempDir dir;
  QDir().mkpath(dir.file("work"));
  xqvtest::writeFile(dir.file("outside.rtf"), "kept");
  // A link in the folder to a file outside it is replaced, not written through.
  ASSERT_TRUE(QFile::link(dir.file("outside.rtf"), dir.file("work/doc.rtf")));
  TXqvHlpFolderSink sink(dir.file("work"));
  sink.Put("doc.rtf", "new");
  EXPECT_EQ(xqvtest::readFile(dir.file("outside.rtf")), QByteArray("kept"));
  EXPECT_FALSE(QFileInfo(dir.file("work/doc.rtf")).isSymLink());
  EXPECT_EQ(xqvtest::readFile(dir.file("work/doc.rtf")), QByteArray("new"));
  EXPECT_THROW(sink.Put("../escape.rtf", "x"), EXqvHlpWriteException);
  EXPECT_FALSE(QFileInfo::exists(dir.file("escape.rtf")));
  QDir().mkpath(dir.file("work/folder.bmp"));
  EXPECT_THROW(sink.Put("folder.bmp", "x"), EXqvHlpWriteException);
}

TEST(HlpDecompiler, TheProgramsExitCodeAndOneLineSayHowItWent) {
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file("good.hlp"), SampleHelp());
  xqvtest::writeFile(dir.file("bad.hlp"), SampleHelp().left(300));
  const auto run = [&](const QStringList& anArgs) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(Program(), anArgs);
    EXPECT_TRUE(p.waitForFinished(60000));
    return qMakePair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()));
  };
  const struct {
    QStringList args;
    int code;
    const char* says;
  } cases[] = {{{}, 2, "usage: helpdeco FILE.hlp"},
               {{"a.hlp", "b.hlp"}, 2, "usage: helpdeco FILE.hlp"},
               {{"missing.hlp"}, 3, "missing.hlp: can't be read"},
               {{dir.path()}, 3, "can't be read"},
               {{"bad.hlp"}, 1, "bad.hlp: damaged or unsupported help file: "}};
  for (const auto& c : cases) {
    const auto [code, output] = run(c.args);
    EXPECT_EQ(code, c.code) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String(c.says))) << output.toStdString();
    EXPECT_EQ(output.count('\n'), 1) << output.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(dir.file("bad.rtf")));
  const auto [code, output] = run({dir.file("good.hlp")});
  EXPECT_EQ(code, 0) << output.toStdString();
  for (const char* f : {"good.hpj", "good.rtf", "bm0.bmp"}) EXPECT_TRUE(QFileInfo(dir.file(f)).isFile()) << f;
}
