// The library item XML of every kind as the models read and write it, the
// meta rules, the packed bar-code text of older projects, the registry and
// the list form with the safe loader under it.
#include <QRegularExpression>

#include <functional>

#include "ModelsFixture.h"
#include "Xqv.Services.Xml.h"

using namespace modeltest;

namespace {

// The expected texts are compared whole, and the models write the declaration without an encoding
// and without a line break after it.
QString Decl(const QString& aBody) { return QStringLiteral("<?xml version=\"1.0\"?>") + aBody; }

// One reading test: a model of Kind loads Xml and Check looks at the outcome. Kind is the model
// that is created and need not match the kind named in the text. A new case needs only a new entry
// in the table.
struct TReadCase {
  const char* Name;
  const char* Kind;
  const char* Xml;
  std::function<void(const TModel&)> Check;
};

// What a model of the kind reads from the text.
const TReadCase kReadCases[] = {
    // Item fields, the source texts and the accepted places of the item.
    {"source FILE", "folder", "<item source='FILE'/>", [](const TModel& m) { EXPECT_EQ(m->GetSource(), 2); }},
    {"source Url", "folder", "<item source='Url'/>", [](const TModel& m) { EXPECT_EQ(m->GetSource(), 3); }},
    {"source content", "folder", "<item source='content'/>", [](const TModel& m) { EXPECT_EQ(m->GetSource(), 1); }},
    {"source empty", "folder", "<item source=''/>", [](const TModel& m) { EXPECT_EQ(m->GetSource(), 1); }},
    {"source other", "folder", "<item source='disk'/>", [](const TModel& m) { EXPECT_EQ(m->GetSource(), 1); }},
    {"fields", "document",
     "<item id='A1' parent_id='P' caption='Guide' extension='pdf' urllink='https://x' urlfile='/d/g.pdf' "
     "project_id='J'/>",
     [](const TModel& m) {
       EXPECT_EQ(m->GetId(), QStringLiteral("A1"));
       EXPECT_EQ(m->GetParentId(), QStringLiteral("P"));
       EXPECT_EQ(m->GetCaption(), QStringLiteral("Guide"));
       EXPECT_EQ(m->GetExtension(), QStringLiteral("pdf"));
       EXPECT_EQ(m->GetUrlLink(), QStringLiteral("https://x"));
       EXPECT_EQ(m->GetUrlFile(), QStringLiteral("/d/g.pdf"));
       EXPECT_EQ(m->GetProjectId(), QStringLiteral("J"));
     }},
    {"item of another kind: fields and meta, payload defaults", "movie",
     "<item caption='C' kind='picture'><meta><m k='a'>1</m></meta><picture default_width='5'/></item>",
     [](const TModel& m) {
       // Fields and meta are common to the kinds and are read whatever the kind attribute says.
       // The payload is looked up by the model's own element name, so a movie model ignores the
       // picture element and keeps its width of 320.
       EXPECT_EQ(m->GetCaption(), QStringLiteral("C"));
       EXPECT_EQ(m->GetMeta(QStringLiteral("a")), QStringLiteral("1"));
       EXPECT_EQ(As<TXqvCliModelLibItemMovie>(m).GetWidth(), 320);
     }},
    {"root ITEM", "folder", "<ITEM caption='C'/>", [](const TModel& m) { EXPECT_EQ(m->GetCaption(), QStringLiteral("C")); }},
    {"first item child", "folder", "<x><item caption='1'/><item caption='2'/></x>",
     [](const TModel& m) { EXPECT_EQ(m->GetCaption(), QStringLiteral("1")); }},
    {"child ITEM is no item", "folder", "<x><ITEM caption='C'/></x>",
     [](const TModel& m) { EXPECT_TRUE(m->GetCaption().isEmpty()); }},
    {"payload root", "variable", "<VARIABLE value='v'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemVariable>(m).GetValue(), QStringLiteral("v")); }},
    {"payload child", "variable", "<x><variable value='v'/></x>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemVariable>(m).GetValue(), QStringLiteral("v")); }},
    {"variable without value", "variable", "<item><variable/></item>",
     [](const TModel& m) { EXPECT_TRUE(As<IXqvCliModelLibItemVariable>(m).GetValue().isEmpty()); }},
    {"malformed text resets", "variable", "<item caption='C'><variable value='v'></item>",
     [](const TModel& m) {
       // The variable element is never closed. Nothing is taken over from the readable part before
       // the error, neither the caption nor the value.
       EXPECT_TRUE(m->GetCaption().isEmpty());
       EXPECT_TRUE(As<IXqvCliModelLibItemVariable>(m).GetValue().isEmpty());
     }},
    {"empty text resets", "folder", "", [](const TModel& m) { EXPECT_EQ(m->GetSource(), 1); }},
    {"a DTD resets", "variable", "<!DOCTYPE item [<!ENTITY e 'x'>]><item caption='&e;'/>",
     [](const TModel& m) { EXPECT_TRUE(m->GetCaption().isEmpty()); }},
    {"meta: m in any case, empty key and other children skipped, last pair wins", "folder",
     "<item><meta><M k='a'>1</M><m>no key</m><m k=''>x</m><other k='b'>2</other><m k='a'>3</m></meta></item>",
     [](const TModel& m) {
       // The pairs are taken in document order: the M element sets "a" to 1 and the last m sets it
       // to 3. The element named "other" adds nothing although it has a key.
       EXPECT_EQ(m->GetMeta(QStringLiteral("a")), QStringLiteral("3"));
       EXPECT_FALSE(m->HasMeta(QStringLiteral("b")));
       EXPECT_FALSE(m->HasMeta(QString()));
     }},
    {"meta keys keep their case", "folder", "<item><meta><m k='Key'>v</m></meta></item>",
     [](const TModel& m) {
       // The name of the m element is matched in any case, but the keys are data and are compared
       // exactly.
       EXPECT_TRUE(m->HasMeta(QStringLiteral("Key")));
       EXPECT_FALSE(m->HasMeta(QStringLiteral("key")));
     }},
    {"an m holding elements fails the load", "folder",
     "<item caption='C'><meta><m k='a'><b/></m></meta></item>",
     [](const TModel& m) {
       // The caption alone would be readable, yet it is dropped too: an error in the meta part
       // leaves a reset model and not a half-filled one.
       EXPECT_TRUE(m->GetCaption().isEmpty());
       EXPECT_FALSE(m->HasMeta(QStringLiteral("a")));
     }},

    // Picture and image map: alignment names, integer fallbacks, regions.
    {"alignment in capitals", "picture", "<picture default_alignment='LEFT_SIDE'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemPicture>(m).GetDefaultAlignment(), paLeftSide); }},
    {"alignment unknown", "picture", "<picture default_alignment='center'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemPicture>(m).GetDefaultAlignment(), paBottomToBaseLine); }},
    {"alignment empty", "image_map", "<image_map default_alignment=''/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemPicture>(m).GetDefaultAlignmentAsInteger(), 0); }},
    {"picture integers that are none", "picture",
     "<picture default_padding='x' default_width='x' default_height='7' default_margin_left_right='$10'/>",
     [](const TModel& m) {
       auto& p = As<IXqvCliModelLibItemPicture>(m);
       // A value that is no number falls back to the default of its own attribute, which is 1 for
       // the padding and 0 for the width. "$10" is a number, written in hexadecimal, and gives 16.
       EXPECT_EQ(p.GetDefaultPadding(), 1);
       EXPECT_EQ(p.GetDefaultWidth(), 0);
       EXPECT_EQ(p.GetDefaultHeight(), 7);
       EXPECT_EQ(p.GetDefaultMarginLeftRight(), 16);
     }},
    {"picture without padding", "picture", "<picture default_alt_text='Alt' default_class_names='a b'/>",
     [](const TModel& m) {
       auto& p = As<IXqvCliModelLibItemPicture>(m);
       // Padding is the integer here whose default is not 0, so a missing attribute must not
       // simply read as zero.
       EXPECT_EQ(p.GetDefaultPadding(), 1);
       EXPECT_EQ(p.GetDefaultAltText(), QStringLiteral("Alt"));
       EXPECT_EQ(p.GetDefaultClassNames(), QStringLiteral("a b"));
     }},
    {"image map without regions", "image_map", "<image_map default_width='3'/>",
     [](const TModel& m) {
       // The attributes an image map shares with a picture are read even when the regions child is
       // missing.
       EXPECT_TRUE(As<IXqvCliModelLibItemImageMap>(m).GetRegions().isEmpty());
       EXPECT_EQ(As<IXqvCliModelLibItemImageMap>(m).GetDefaultWidth(), 3);
     }},
    {"image map regions", "image_map", "<image_map><regions>rect 1 2 3 4\nx</regions></image_map>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemImageMap>(m).GetRegions(), QStringLiteral("rect 1 2 3 4\nx")); }},
    {"regions holding elements: logged, attributes kept", "image_map",
     "<image_map default_width='9'><regions><a/></regions></image_map>",
     [](const TModel& m) {
       // Unlike an m element with children, which resets the model, a regions element with
       // children costs only the regions.
       EXPECT_EQ(As<IXqvCliModelLibItemImageMap>(m).GetDefaultWidth(), 9);
       EXPECT_TRUE(As<IXqvCliModelLibItemImageMap>(m).GetRegions().isEmpty());
     }},

    // Equation: clamps, hyphen aliases, expression child.
    {"equation clamps high", "equation", "<equation font_size='100' background_padding='150'/>",
     [](const TModel& m) {
       // Values beyond the range move to its end and do not fall back to the default: 100 becomes
       // 72 and 150 becomes 99.
       EXPECT_EQ(As<IXqvCliModelLibItemEquation>(m).GetFontSize(), 72);
       EXPECT_EQ(As<IXqvCliModelLibItemEquation>(m).GetBackgroundPadding(), 99);
     }},
    {"equation clamps low", "equation", "<equation font_size='3' background_padding='-5'/>",
     [](const TModel& m) {
       // The lower ends are 8 for the font size and 0 for the padding. Together with the case
       // above this gives ranges of 8 to 72 and 0 to 99.
       EXPECT_EQ(As<IXqvCliModelLibItemEquation>(m).GetFontSize(), 8);
       EXPECT_EQ(As<IXqvCliModelLibItemEquation>(m).GetBackgroundPadding(), 0);
     }},
    {"equation font size that is no number", "equation", "<equation font_size='big'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemEquation>(m).GetFontSize(), 20); }},
    {"equation hyphen forms", "equation",
     "<equation font-size='30' letter-shape-style='iso' background-color='#00FF00'><latex-expression>x^2</latex-expression>"
     "</equation>",
     [](const TModel& m) {
       auto& e = As<IXqvCliModelLibItemEquation>(m);
       // Attributes and the expression child are accepted with hyphens as well as underscores; the
       // writer uses underscores.
       EXPECT_EQ(e.GetFontSize(), 30);
       EXPECT_EQ(e.GetLetterShapeStyle(), lssIso);
       EXPECT_EQ(e.GetBackgroundColor(), TColor(0x00FF00));
       EXPECT_EQ(e.GetLatexExpression(), QStringLiteral("x^2"));
     }},
    {"equation: the underscore form wins", "equation",
     "<equation font-size='30' font_size='40'><latex-expression>a</latex-expression>"
     "<latex_expression>b</latex_expression></equation>",
     [](const TModel& m) {
       // Both spellings are present, and the underscore values 40 and "b" are used, for the
       // attribute as for the child element.
       EXPECT_EQ(As<IXqvCliModelLibItemEquation>(m).GetFontSize(), 40);
       EXPECT_EQ(As<IXqvCliModelLibItemEquation>(m).GetLatexExpression(), QStringLiteral("b"));
     }},
    {"equation without or with an empty expression", "equation", "<equation><latex_expression/></equation>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemEquation>(m).GetLatexExpression(), QStringLiteral("$$ E=mc^2 $$")); }},
    {"letter shape in capitals", "equation", "<equation letter_shape_style='UPRIGHT' font_color='#102030'/>",
     [](const TModel& m) {
       EXPECT_EQ(As<IXqvCliModelLibItemEquation>(m).GetLetterShapeStyle(), lssUpright);
       // The text has red first while TColor keeps red in the low byte, which is why '#FF0000' is
       // TColor(0x0000FF) in the bar code cases. Three different parts make a swap of red and blue
       // visible.
       EXPECT_EQ(As<IXqvCliModelLibItemEquation>(m).GetFontColor(), XqvRGB(0x10, 0x20, 0x30));
     }},
    {"letter shape unknown", "equation", "<equation letter_shape_style='bold'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemEquation>(m).GetLetterShapeStyle(), lssTex); }},

    // Bar code: symbology Ids, rotation, colours, Booleans, names.
    {"symbology Id", "barcode", "<barcode symbology='Code39Extended'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetSymbology(), bcsCode39Ext); }},
    {"symbology Id in other case", "barcode", "<barcode symbology='code39'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetSymbology(), bcsQrCode); }},
    {"symbology that is no Id", "barcode", "<barcode symbology='Code 39'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetSymbology(), bcsQrCode); }},
    {"rotation 270", "barcode", "<barcode rotation='270'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetRotation(), bcr0); }},
    {"rotation -90", "barcode", "<barcode rotation='-90'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetRotationAsInteger(), -90); }},
    {"rotation abc", "barcode", "<barcode rotation='abc'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetRotation(), bcr0); }},
    {"module colour red", "barcode", "<barcode module_color='#FF0000'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetModuleColor(), TColor(0x0000FF)); }},
    {"module colour without #", "barcode", "<barcode module_color='FF0000'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetModuleColor(), TColor(0)); }},
    {"module colour of three digits", "barcode", "<barcode module_color='#F00'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetModuleColor(), TColor(0)); }},
    {"module colour not hexadecimal", "barcode", "<barcode module_color='#GG0000'/>",
     [](const TModel& m) { EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetModuleColor(), TColor(0)); }},
    {"checksum yes keeps", "barcode", "<barcode checksum='yes' show_text='1'/>",
     [](const TModel& m) {
       // "yes" is not understood as a Boolean and leaves the default, which is true for the
       // checksum. "1" is understood and switches the text on, which is off by default.
       EXPECT_TRUE(As<IXqvCliModelLibItemBarcode>(m).GetChecksum());
       EXPECT_TRUE(As<IXqvCliModelLibItemBarcode>(m).GetShowText());
     }},
    {"checksum FALSE", "barcode", "<barcode checksum='FALSE'/>",
     [](const TModel& m) { EXPECT_FALSE(As<IXqvCliModelLibItemBarcode>(m).GetChecksum()); }},
    {"compaction and error correction names", "barcode", "<barcode compaction=' numeric ' error_correction='h'/>",
     [](const TModel& m) {
       // Blanks around the name and the case of its letters do not matter here, in contrast to the
       // symbology Ids above, which must match exactly.
       EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetCompactionMode(), bccmNumeric);
       EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetErrorCorrectionLevel(), bceH);
     }},
    {"compaction and error correction unknown", "barcode", "<barcode compaction='x' error_correction='z'/>",
     [](const TModel& m) {
       // Unknown names give Byte and M, the same values a new model has.
       EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetCompactionMode(), bccmByte);
       EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetErrorCorrectionLevel(), bceM);
     }},
    {"integers that are none keep the defaults", "barcode", "<barcode font_size='x' module_size='' size='v'/>",
     [](const TModel& m) {
       auto& b = As<IXqvCliModelLibItemBarcode>(m);
       EXPECT_EQ(b.GetFontSize(), 13);
       // An empty attribute is treated like one that is no number: the module size stays at 2 and
       // does not become 0.
       EXPECT_EQ(b.GetModuleSize(), 2);
       EXPECT_EQ(b.GetSizeVersion(), 0);
     }},
    {"ratio and text", "barcode", "<barcode wide_narrow_ratio='2.5' text='A&amp;B&#10;C'/>",
     [](const TModel& m) {
       EXPECT_FLOAT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetWideNarrowRatio(), 2.5f);
       // The line break is written as a character reference because an XML parser turns a raw one
       // inside an attribute into a blank.
       EXPECT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetText(), QStringLiteral("A&B\nC"));
     }},
    {"ratio that is no number", "barcode", "<barcode wide_narrow_ratio='abc'/>",
     [](const TModel& m) { EXPECT_FLOAT_EQ(As<IXqvCliModelLibItemBarcode>(m).GetWideNarrowRatio(), 2.0f); }},

    // Small payloads.
    {"movie height that is no number", "movie", "<movie height='abc' width='640'/>",
     [](const TModel& m) {
       // One unreadable attribute does not affect the other: the height falls back to 200 while
       // the width of 640 is taken.
       EXPECT_EQ(As<TXqvCliModelLibItemMovie>(m).GetHeight(), 200);
       EXPECT_EQ(As<TXqvCliModelLibItemMovie>(m).GetWidth(), 640);
     }},
    {"counter formats", "counter", "<counter format='Fig. {n}: {caption}' format_without_caption='Fig. {n}'/>",
     [](const TModel& m) {
       EXPECT_EQ(As<TXqvCliModelLibItemCounter>(m).GetFormatWithCaption(), QStringLiteral("Fig. {n}: {caption}"));
       EXPECT_EQ(As<TXqvCliModelLibItemCounter>(m).GetFormatWithoutCaption(), QStringLiteral("Fig. {n}"));
     }},
};

}  // namespace

TEST(LibItemModelXml, ReadsEveryCaseOfTheTable) {
  for (const TReadCase& c : kReadCases) {
    SCOPED_TRACE(c.Name);
    const TModel m = New(c.Kind);
    // The lines below use the model through the pointer, so a kind that cannot be created ends the
    // test here.
    ASSERT_TRUE(m) << c.Kind;
    // Gives the model a state that a load has to remove. Without it the cases that expect an empty
    // caption could not tell a reset from a load that did nothing.
    m->SetCaption(QStringLiteral("before"));
    m->LoadFromXml(QString::fromUtf8(c.Xml));
    c.Check(m);
  }
}

TEST(LibItemModelXml, WritesTheDefaultsOfANewModelOfEachKind) {
  // Payload is the complete element text, so the names, the order of the attributes and the
  // default values are all fixed by this table. An attribute added to a kind has to be added here
  // at the place where it is written.
  const struct {
    const char* Kind;
    const char* Payload;
  } cases[] = {
      {"barcode",
       "<barcode checksum=\"true\" compaction=\"Byte\" error_correction=\"M\" font_size=\"13\" module_color=\"#000000\" "
       "module_size=\"2\" rotation=\"0\" show_text=\"false\" symbology=\"QRCode\" size=\"0\" text=\"\" "
       "wide_narrow_ratio=\"2\"/>"},
      {"equation",
       "<equation background_color=\"#FFFFFF\" background_padding=\"0\" font_color=\"#000000\" font_size=\"20\" "
       "letter_shape_style=\"tex\"><latex_expression>$$ E=mc^2 $$</latex_expression></equation>"},
      {"picture",
       "<picture default_alignment=\"bottom_to_baseline\" default_alt_text=\"\" default_class_names=\"\" "
       "default_margin_left_right=\"0\" default_margin_top_bottom=\"0\" default_padding=\"1\" default_height=\"0\" "
       "default_width=\"0\"/>"},
      {"image_map",
       "<image_map default_alignment=\"bottom_to_baseline\" default_alt_text=\"\" default_class_names=\"\" "
       "default_margin_left_right=\"0\" default_margin_top_bottom=\"0\" default_padding=\"1\" default_height=\"0\" "
       "default_width=\"0\"><regions/></image_map>"},
      {"movie", "<movie height=\"200\" width=\"320\"/>"},
      {"counter", "<counter format=\"\" format_without_caption=\"\"/>"},
      {"variable", "<variable value=\"\"/>"},
      {"document", "<document/>"},
      {"html_code", "<html_code/>"},
      {"snippet", "<snippet/>"},
      {"folder", "<folder/>"},
      {"dynamic_content", "<dynamic_content/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    const TModel m = New(c.Kind);
    EXPECT_EQ(m->SaveToXml(), Decl(QString::fromLatin1(c.Payload)));
    // Saving without an argument means the payload alone, without the item element around it.
    EXPECT_EQ(m->SaveToXml(xsmPayloadOnly), m->SaveToXml());
    const QString item = m->SaveToXml(xsmItemWrapper);
    // The two-argument form of arg replaces both places in one pass, so a percent sign in the
    // payload would not be taken for a place marker. A model without meta writes no meta element
    // at all.
    EXPECT_EQ(item, Decl(QStringLiteral("<item id=\"\" parent_id=\"\" caption=\"\" extension=\"\" urllink=\"\" "
                                        "urlfile=\"\" kind=\"%1\" source=\"content\" project_id=\"\">%2</item>")
                             .arg(QString::fromLatin1(c.Kind), QString::fromLatin1(c.Payload))));
  }
}

TEST(LibItemModelXml, WritesFieldsMetaAndPayloadKeysOnlyInThePayload) {
  const TModel m = New("counter");
  // 7 is none of the sources that have a text, which are 1 for content, 2 for file and 3 for url.
  // It is written as "content".
  m->SetSource(7);
  m->SetCaption(QStringLiteral("Fig <1> & \"2\""));
  // "fmtempty" is the key under which the counter stores its format without caption in the meta
  // rows. As plain meta it would repeat the payload or contradict it, so the writer leaves it out.
  m->SetMeta(QStringLiteral("fmtempty"), QStringLiteral("n"));
  // The comparison with the payload keys ignores case, otherwise this entry would get into the
  // XML.
  m->SetMeta(QStringLiteral("FMTEMPTY"), QStringLiteral("n"));
  As<TXqvCliModelLibItemCounter>(m).SetFormatWithoutCaption(QStringLiteral("Fig. {n}"));
  // Only payload keys: an empty "meta" element.
  QString xml = m->SaveToXml(xsmItemWrapper);
  EXPECT_TRUE(xml.contains(QStringLiteral("source=\"content\""))) << qPrintable(xml);
  // Only the characters that would end the value or start markup are replaced. XML allows a bare >
  // inside an attribute, and it is left as it is.
  EXPECT_TRUE(xml.contains(QStringLiteral("caption=\"Fig &lt;1> &amp; &quot;2&quot;\""))) << qPrintable(xml);
  EXPECT_TRUE(xml.contains(QStringLiteral("<meta/><counter format=\"\" format_without_caption=\"Fig. {n}\"/>")))
      << qPrintable(xml);

  // Texts that XML attributes and elements normalise or cannot carry.
  m->SetMeta(QStringLiteral("lines"), QStringLiteral("a\r\nb\tc"));
  // A value of nothing but blanks is easily dropped by a parser as space between elements, so it
  // is checked separately.
  m->SetMeta(QStringLiteral("blank"), QStringLiteral("  "));
  m->SetMeta(QStringLiteral("blank line"), QStringLiteral(" \r\n"));
  // The literal is split because a hexadecimal escape takes every hexadecimal digit that follows,
  // and the b would become part of it. XML 1.0 cannot hold this character; it is dropped and "ab"
  // comes back.
  m->SetMeta(QStringLiteral("control"), QStringLiteral("a\x01" "b"));
  m->SetCaption(QStringLiteral("x\ny\tz\x02"));
  xml = m->SaveToXml(xsmItemWrapper);
  // The text is read by a second, new model, so nothing found below can be left over from the one
  // that wrote it.
  const TModel back = New("counter");
  back->LoadFromXml(xml);
  EXPECT_EQ(back->GetCaption(), QStringLiteral("x\ny\tz"));
  EXPECT_EQ(back->GetMeta(QStringLiteral("lines")), QStringLiteral("a\r\nb\tc"));
  EXPECT_EQ(back->GetMeta(QStringLiteral("blank")), QStringLiteral("  "));
  EXPECT_EQ(back->GetMeta(QStringLiteral("blank line")), QStringLiteral(" \r\n"));
  EXPECT_EQ(back->GetMeta(QStringLiteral("control")), QStringLiteral("ab"));
  // The format comes back through the payload attribute, and no meta entry of that key is created
  // beside it.
  EXPECT_FALSE(back->HasMeta(QStringLiteral("fmtempty")));
  EXPECT_EQ(As<TXqvCliModelLibItemCounter>(back).GetFormatWithoutCaption(), QStringLiteral("Fig. {n}"));
}

TEST(LibItemModelXml, UpdatesAnExistingItemNodeInPlace) {
  pugi::xml_document doc;
  // The attributes "extra" and "x" are unknown to the model. They stand for data of others in the
  // same node, which an update has to leave in place.
  ASSERT_TRUE(doc.load_string("<item caption='old' extra='kept'><meta><m k='old'>1</m></meta><folder x='y'/></item>"));
  const TModel m = New("folder");
  m->SetCaption(QStringLiteral("new"));
  // Without meta of its own the model leaves the node's "meta" alone.
  m->SaveToItemXmlNode(doc.document_element());
  EXPECT_STREQ(doc.document_element().attribute("caption").value(), "new");
  EXPECT_STREQ(doc.document_element().attribute("extra").value(), "kept");
  EXPECT_STREQ(doc.document_element().child("meta").child("m").attribute("k").value(), "old");
  EXPECT_STREQ(doc.document_element().child("folder").attribute("x").value(), "y");
  m->SetMeta(QStringLiteral("new"), QStringLiteral("2"));
  m->SaveToItemXmlNode(doc.document_element());
  // Once the model has meta of its own, its pairs replace those of the node: the first m is now
  // "new", where "old" was before.
  EXPECT_STREQ(doc.document_element().child("meta").child("m").attribute("k").value(), "new");
  // The existing meta element is reused; a second one beside it would leave two sets of pairs in
  // the item.
  EXPECT_EQ(std::distance(doc.document_element().children("meta").begin(), doc.document_element().children("meta").end()), 1);
}

TEST(LibItemModelXml, ResetKeepsFieldsAndMetaWhenAskedForDataOnly) {
  const auto b = New<IXqvCliModelLibItemBarcode>("barcode");
  b->SetCaption(QStringLiteral("C"));
  b->SetMeta(QStringLiteral("k"), QStringLiteral("v"));
  b->SetText(QStringLiteral("T"));
  // With true only the payload goes back to its defaults, here the text; caption and meta belong
  // to the item and stay.
  b->Reset(true);
  EXPECT_EQ(b->GetCaption(), QStringLiteral("C"));
  EXPECT_EQ(b->GetMeta(QStringLiteral("k")), QStringLiteral("v"));
  EXPECT_TRUE(b->GetText().isEmpty());
  // Set to something other than the default of 1, so that the full reset below has a source to
  // bring back.
  b->SetSource(3);
  b->Reset(false);
  EXPECT_TRUE(b->GetCaption().isEmpty());
  EXPECT_EQ(b->GetSource(), 1);
  EXPECT_FALSE(b->HasMeta(QStringLiteral("k")));
}

TEST(LibItemModelXml, MetaValuesAsBooleansIntegersAndLists) {
  const TModel m = New("folder");
  // An empty key is ignored without an error, and asking for it returns the caller's default.
  m->SetMeta(QString(), QStringLiteral("x"));
  EXPECT_FALSE(m->HasMeta(QString()));
  EXPECT_EQ(m->GetMeta(QString(), QStringLiteral("d")), QStringLiteral("d"));
  m->SetMeta(QStringLiteral("empty"), QString());
  // A key stored with an empty value is present, so the default is not used. Only a missing key
  // gives the default.
  EXPECT_EQ(m->GetMeta(QStringLiteral("empty"), QStringLiteral("d")), QString());
  m->SetMeta(QStringLiteral("b"), true);
  // True is stored as -1, and GetMetaAsBool reads any number other than 0 as true, as the table
  // below shows with "2" and "0.5".
  EXPECT_EQ(m->GetMeta(QStringLiteral("b")), QStringLiteral("-1"));
  m->SetMeta(QStringLiteral("i"), 42);
  EXPECT_EQ(m->GetMeta(QStringLiteral("i")), QStringLiteral("42"));
  // In C++ a string literal converts to bool more readily than to QString. Without an overload
  // that takes the text itself, this call would store "-1".
  m->SetMeta(QStringLiteral("s"), "text");
  EXPECT_EQ(m->GetMeta(QStringLiteral("s")), QStringLiteral("text"));

  // Default is the opposite of Expected wherever the stored text decides the result. "yes" and the
  // empty text are no Booleans, so they return whatever default is passed in.
  const struct {
    const char* Stored;
    bool Default;
    bool Expected;
  } bools[] = {{"-1", false, true}, {" TRUE \t", false, true}, {"false", true, false}, {"0", true, false},
               {"2", false, true},  {"0.5", false, true},     {"yes", true, true},    {"yes", false, false},
               {"", true, true}};
  for (const auto& c : bools) {
    m->SetMeta(QStringLiteral("k"), QString::fromLatin1(c.Stored));
    EXPECT_EQ(m->GetMetaAsBool(QStringLiteral("k"), c.Default), c.Expected) << c.Stored;
  }
  // The default passed in is 5, which none of the readable texts gives. Blanks around the number
  // are accepted, and "$1F" is 31 just as "0x10" is 16. "1.5" is not rounded, and 99999999999 does
  // not fit into a 32-bit integer, so both give 5.
  const struct {
    const char* Stored;
    int Expected;
  } ints[] = {{"12", 12}, {" -7 ", -7}, {"$1F", 31}, {"0x10", 16}, {"1.5", 5}, {"x", 5}, {"", 5}, {"99999999999", 5}};
  for (const auto& c : ints) {
    m->SetMeta(QStringLiteral("k"), QString::fromLatin1(c.Stored));
    EXPECT_EQ(m->GetMetaAsInt(QStringLiteral("k"), 5), c.Expected) << c.Stored;
  }

  m->SetMeta(QStringLiteral("list"), QStringList{QStringLiteral("One"), QStringLiteral("a b"), QStringLiteral("c|d"),
                                                 QStringLiteral("e\"f")});
  // Entries are joined with bars. One that contains a blank, a bar or a quotation mark is put in
  // quotation marks, and a mark inside it is doubled, so e"f is stored as "e""f".
  EXPECT_EQ(m->GetMeta(QStringLiteral("list")), QStringLiteral("One|\"a b\"|\"c|d\"|\"e\"\"f\""));
  // Reading a list returns the entries in lower case: "One" comes back as "one", although the
  // stored text keeps its capital.
  EXPECT_EQ(m->GetMetaAsList(QStringLiteral("list")),
            (QStringList{QStringLiteral("one"), QStringLiteral("a b"), QStringLiteral("c|d"), QStringLiteral("e\"f")}));
  m->SetMeta(QStringLiteral("list"), QStringList{QString()});
  // The quotation marks keep a list with one empty entry apart from an empty text.
  EXPECT_EQ(m->GetMeta(QStringLiteral("list")), QStringLiteral("\"\""));
  m->SetMeta(QStringLiteral("list"), QStringLiteral("a b|c"));
  // A blank outside quotation marks separates entries just like a bar, so this text holds three.
  // That is why the writer has to quote "a b".
  EXPECT_EQ(m->GetMetaAsList(QStringLiteral("list")), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  // The default list is returned as given; its "D" is not changed to lower case.
  EXPECT_EQ(m->GetMetaAsList(QStringLiteral("none"), {QStringLiteral("D")}), QStringList{QStringLiteral("D")});
  m->RemoveMeta(QStringLiteral("list"));
  EXPECT_FALSE(m->HasMeta(QStringLiteral("list")));
  m->ClearMeta();
  EXPECT_FALSE(m->HasMeta(QStringLiteral("k")));
}

TEST(LibItemModelXml, ReadsThePackedBarCodeTextOfOlderProjects) {
  // The packed form is a list of key=value pairs separated by bars. It has fallback rules of its
  // own, which differ in several places from those of the XML attributes.
  const struct {
    const char* Packed;
    std::function<void(IXqvCliModelLibItemBarcode&)> Check;
  } cases[] = {
      {"symbology=Code39|text=A|B|showtext=TRUE",
       [](IXqvCliModelLibItemBarcode& b) {
         EXPECT_EQ(b.GetSymbology(), bcsCode39);
         // The bar ends the pair when the text is not quoted, so only "A" is left, and the loose
         // "B" has no key and is passed over.
         EXPECT_EQ(b.GetText(), QStringLiteral("A"));
         EXPECT_TRUE(b.GetShowText());
       }},
      {"SYMBOLOGY=CodeEAN8|\"text=A|B\"|Text=ignored",
       [](IXqvCliModelLibItemBarcode& b) {
         EXPECT_EQ(b.GetSymbology(), bcsEan8);
         // Here the whole pair is in quotation marks, so the bar belongs to the text. Keys are
         // matched in any case, and of two pairs with the same key the first one counts.
         EXPECT_EQ(b.GetText(), QStringLiteral("A|B"));
       }},
      {"sizeversion=Version 12|errorcorrection=7|compactionmode=2|rotation=180|modulesize=x|fontsize=9",
       [](IXqvCliModelLibItemBarcode& b) {
         // The number is taken out of the text "Version 12"; "Auto" in the next case gives 0.
         EXPECT_EQ(b.GetSizeVersion(), 12);
         // 7 is a number outside the levels and gives M. A text that is no number, as in the next
         // case, gives L instead.
         EXPECT_EQ(b.GetErrorCorrectionLevel(), bceM);
         EXPECT_EQ(b.GetCompactionMode(), bccmAlphaNumeric);
         EXPECT_EQ(b.GetRotation(), bcr180);
         // An unreadable module size gives the default of 2, while an unreadable ratio in the next
         // case gives 0 and not its default of 2.
         EXPECT_EQ(b.GetModuleSize(), 2);
         EXPECT_EQ(b.GetFontSize(), 9);
       }},
      {"sizeversion=Auto|errorcorrection=x|compactionmode=5|color=$0000FF|checksum=no|widenarrowratio=x",
       [](IXqvCliModelLibItemBarcode& b) {
         EXPECT_EQ(b.GetSizeVersion(), 0);
         EXPECT_EQ(b.GetErrorCorrectionLevel(), bceL);
         EXPECT_EQ(b.GetCompactionMode(), bccmByte);
         // The colour is a number with red in the low byte, so $0000FF is red, the same as the
         // decimal 255 in the last case. In the XML form red is written '#FF0000'.
         EXPECT_EQ(b.GetModuleColor(), TColor(0xFF));
         EXPECT_FALSE(b.GetChecksum());
         EXPECT_FLOAT_EQ(b.GetWideNarrowRatio(), 0.0f);
       }},
      {"color=255|widenarrowratio=3.5|showtext=1|symbology=Nothing",
       [](IXqvCliModelLibItemBarcode& b) {
         EXPECT_EQ(b.GetModuleColor(), TColor(255));
         EXPECT_FLOAT_EQ(b.GetWideNarrowRatio(), 3.5f);
         // Only the word counts as true in this form: "TRUE" switched the text on in the first
         // case, but "1" does not. The XML attribute show_text accepts "1".
         EXPECT_FALSE(b.GetShowText());
         EXPECT_EQ(b.GetSymbology(), bcsQrCode);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Packed);
    const auto b = New<IXqvCliModelLibItemBarcode>("barcode");
    b->LoadFromLegacyBarcodeData(QString::fromLatin1(c.Packed));
    // The model is new for every case, so a value that equals the default here came from the
    // fallback and not from an earlier text.
    c.Check(*b);
  }
  // Missing keys keep what the model holds.
  const auto b = New<IXqvCliModelLibItemBarcode>("barcode");
  b->SetText(QStringLiteral("kept"));
  b->LoadFromLegacyBarcodeData(QStringLiteral("symbology=Code11"));
  // Only the symbology was in the packed text. This load changes the settings it finds and does
  // not reset first, in contrast to LoadFromXml.
  EXPECT_EQ(b->GetText(), QStringLiteral("kept"));
  // Both forms can turn up where settings are stored, and this test tells them apart: packed text
  // is recognised whatever the case of its key, and the model's own XML is not taken for it.
  EXPECT_TRUE(b->IsLegacyBarcodeData(QStringLiteral("SYMBOLOGY=Code11")));
  EXPECT_FALSE(b->IsLegacyBarcodeData(b->SaveToXml()));
}

TEST(LibItemModelXml, BarCodeDescriptionsAndSymbologyTexts) {
  const auto b = New<IXqvCliModelLibItemBarcode>("barcode");
  const TXqvBarCodeDescriptions& d = b->GetBarcodeSymbologyDescriptions();
  EXPECT_EQ(d.size(), 13);
  EXPECT_FALSE(d.contains(QStringLiteral("Code128B")));
  EXPECT_EQ(d.value(QStringLiteral("Interleaved2Of5")).LocalizedName, QStringLiteral("Interleaved 2 of 5"));
  // The localized name is found in any case. A name without a description, like the one below,
  // gives the QR code and not an empty Id.
  EXPECT_EQ(b->GetBarcodeIdByLocalizedName(QStringLiteral("ean-13")), QStringLiteral("CodeEAN13"));
  EXPECT_EQ(b->GetBarcodeIdByLocalizedName(QStringLiteral("Aztec")), QStringLiteral("QRCode"));
  // The value without a description falls back to the QR code everywhere.
  b->SetSymbology(bcdCode128);
  // bcdCode128 can be set, but it has no entry among the descriptions and therefore no Id of its
  // own to show or write.
  EXPECT_EQ(b->GetSymbologyAsString(), QStringLiteral("QRCode"));
  EXPECT_EQ(b->GetSymbologyLocalized(), QStringLiteral("QR Code"));
  EXPECT_TRUE(b->SaveToXml().contains(QStringLiteral("symbology=\"QRCode\"")));
  b->LoadFromXml(b->SaveToXml());
  // Writing the model has replaced the symbology for good: after the way through XML the value
  // itself is the QR code.
  EXPECT_EQ(b->GetSymbology(), bcsQrCode);
  b->SetSymbology(QStringLiteral("CodeUPCE"));
  EXPECT_EQ(b->GetSymbologyLocalized(), QStringLiteral("UPC-E"));
  b->SetSymbology(QStringLiteral("codeupce"));
  // The Id must match exactly. An unknown one replaces the UPC-E set before with the QR code; it
  // does not leave the old value in place.
  EXPECT_EQ(b->GetSymbology(), bcsQrCode);
  // Written ratios: the double of the single-precision value.
  b->SetWideNarrowRatio(2.2f);
  // 2.2 has no exact form in single precision. Widened to a double it is about 2.2000000476837158,
  // and the 15 significant digits written show the difference. Writing "2.2" instead would change
  // the text of saved projects.
  EXPECT_TRUE(b->SaveToXml().contains(QStringLiteral("wide_narrow_ratio=\"2.20000004768372\"")));
  b->SetRotation(bcrMinus90);
  // Three different parts, so that red and blue swapped on only one of the two ways, writing or
  // reading, would be noticed.
  b->SetModuleColor(XqvRGB(1, 2, 3));
  const auto back = New<IXqvCliModelLibItemBarcode>("barcode");
  back->LoadFromXml(b->SaveToXml());
  EXPECT_EQ(back->GetRotation(), bcrMinus90);
  EXPECT_EQ(back->GetModuleColor(), XqvRGB(1, 2, 3));
  EXPECT_FLOAT_EQ(back->GetWideNarrowRatio(), 2.2f);
}

TEST(LibItemModelRegistry, CreatesModelsByNameAndNumber) {
  RegisterModels();
  // The name is trimmed and matched in any case, and the model reports the registered spelling.
  EXPECT_EQ(XqvCreateLibraryItemModelByKind(QStringLiteral(" Picture\t"))->GetKind(), QStringLiteral("picture"));
  EXPECT_FALSE(XqvCreateLibraryItemModelByKind(QString()));
  EXPECT_FALSE(XqvCreateLibraryItemModelByKind(QStringLiteral("  ")));
  // 4 is a gap between document and variable, 14 follows the last kind, and 0 and -1 lie before
  // the first. Each gives a null model and no exception.
  for (int n : {4, 0, 14, -1}) EXPECT_FALSE(XqvCreateLibraryItemModelByKindDb(n)) << n;
  EXPECT_EQ(XqvCreateLibraryItemModelByKindDb(6)->GetKind(), QStringLiteral("html_code"));
  // Fixes the pairing of names and numbers in both directions. A kind whose number changed would
  // turn existing numbers into models of another kind.
  const struct {
    const char* Kind;
    int Number;
  } kinds[] = {{"picture", 1},   {"movie", 2},    {"document", 3}, {"variable", 5},  {"html_code", 6},
               {"snippet", 7},   {"folder", 8},   {"image_map", 9}, {"barcode", 10}, {"counter", 11},
               {"equation", 12}, {"dynamic_content", 13}};
  for (const auto& k : kinds) {
    const TModel byName = XqvCreateLibraryItemModelByKind(QString::fromLatin1(k.Kind));
    const TModel byNumber = XqvCreateLibraryItemModelByKindDb(k.Number);
    ASSERT_TRUE(byName && byNumber) << k.Kind;
    // Every call creates a model of its own, so changing one model cannot affect another of the
    // same kind.
    EXPECT_NE(byName, byNumber);
    EXPECT_EQ(byNumber->GetKind(), QString::fromLatin1(k.Kind));
    EXPECT_EQ(byName->GetKindDb(), k.Number);
  }
  // Only the variable carries its content, the counter and the equation
  // their source content; the image map is also a picture.
  EXPECT_TRUE(New("variable")->SkipsContentStream());
  EXPECT_FALSE(New("counter")->SkipsContentStream());
  EXPECT_TRUE(New("counter")->SkipsSourceStream());
  EXPECT_TRUE(New("equation")->SkipsSourceStream());
  EXPECT_FALSE(New("barcode")->SkipsSourceStream());
  // The same object answers to the picture interface, which lets the reading cases above check an
  // image map's alignment and size through it.
  EXPECT_TRUE(New<IXqvCliModelLibItemPicture>("image_map"));
  // Registrations that are ignored.
  XqvRegisterLibraryItemModel(QStringLiteral(" "), 20, [] { return New("folder"); });
  XqvRegisterLibraryItemModel(QStringLiteral("neg"), -2, [] { return New("folder"); });
  XqvRegisterLibraryItemModel(QStringLiteral("none"), 21, nullptr);
  // Each of the three calls breaks a single rule: a blank name, a negative number and a null
  // factory. The rest of each call is valid, so a lookup that found a model would point to the
  // rule that was not applied.
  EXPECT_FALSE(XqvCreateLibraryItemModelByKindDb(20));
  EXPECT_FALSE(XqvCreateLibraryItemModelByKind(QStringLiteral("neg")));
  EXPECT_FALSE(XqvCreateLibraryItemModelByKindDb(21));
}

TEST(LibItemModelList, ReadsTheListFormsAndSkipsWhatIsNoModel) {
  RegisterModels();
  // Blank text is an empty list and no error. The list element may be the root in any case of
  // letters, or a child of the root spelled exactly "items"; items directly under another root are
  // not read. Entries without a kind, with an unknown kind or with a number for a kind are passed
  // over, and those after them are still read.
  const struct {
    const char* Xml;
    const char* Kinds;  // the kinds read, in order
  } cases[] = {
      {"   \n", ""},
      {"<items/>", ""},
      {"<ITEMS><ITEM kind='Counter'/></ITEMS>", "counter"},
      {"<items><item kind=' folder '/><item/><item kind='nothing'/><item kind='4'/><x kind='folder'/>"
       "<item kind='variable'/></items>",
       "folder variable"},
      {"<root><items><item kind='movie'/></items></root>", "movie"},
      {"<root><Items><item kind='movie'/></Items></root>", ""},
      {"<root><item kind='movie'/></root>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Xml);
    // The list starts with a folder in it, so the cases that expect no kinds also show that
    // loading empties the list first.
    TXqvCliModelLibraryItemList list{New("folder")};
    XqvLoadLibraryItemModelsFromXml(QString::fromLatin1(c.Xml), &list);
    QStringList kinds;
    for (const auto& m : list) kinds << m->GetKind();
    EXPECT_EQ(kinds.join(QLatin1Char(' ')), QString::fromLatin1(c.Kinds));
  }
  // A null list is accepted and the call returns without raising.
  XqvLoadLibraryItemModelsFromXml(QStringLiteral("<items/>"), nullptr);
}

TEST(LibItemModelList, TextThatDoesNotLoadRaisesAndLeavesTheListEmpty) {
  RegisterModels();
  QString deep;
  for (int i = 0; i < 300; ++i) deep += QStringLiteral("<items>");
  deep += QStringLiteral("<item kind='folder'/>");
  // Closes all 300 levels, so the text is well-formed and the depth of the nesting is the only
  // reason left to refuse it.
  for (int i = 0; i < 300; ++i) deep += QStringLiteral("</items>");
  // The first two texts have a document type declaration and are refused for it, although the
  // items below it are complete. A single model's LoadFromXml only resets on such text; the list
  // load raises instead, so that the caller does not take a failure for an empty list.
  const QString cases[] = {
      QStringLiteral("<!DOCTYPE items [<!ENTITY x 'folder'>]><items><item kind='&x;'/></items>"),
      QStringLiteral("<!DOCTYPE items SYSTEM 'file:///etc/passwd'><items><item kind='folder'/></items>"),
      deep,
      QStringLiteral("<items><item kind='folder'></items>"),
      QStringLiteral("not xml at all"),
      // A model that cannot be read fails the whole list.
      QStringLiteral("<items><item kind='folder'/><item kind='folder'><meta><m k='a'><b/></m></meta></item></items>"),
  };
  for (const QString& xml : cases) {
    // The nested text is more than 4000 characters long, so the trace shows only its beginning.
    SCOPED_TRACE(xml.left(60).toStdString());
    TXqvCliModelLibraryItemList list{New("folder")};
    EXPECT_THROW(XqvLoadLibraryItemModelsFromXml(xml, &list), Exception);
    // Both the folder put in beforehand and, in the last case, the folder read before the broken
    // item must be gone. The caller never gets part of a list.
    EXPECT_TRUE(list.isEmpty());
  }
}

TEST(LibItemModelList, WritesAndReadsBackAList) {
  RegisterModels();
  // No list at all gives an empty text, while an empty list gives a document with an empty items
  // element.
  EXPECT_EQ(XqvSaveLibraryItemModelsToXml(nullptr), QString());
  TXqvCliModelLibraryItemList empty;
  EXPECT_EQ(XqvSaveLibraryItemModelsToXml(&empty), Decl(QStringLiteral("<items/>")));

  const auto variable = New<IXqvCliModelLibItemVariable>("variable");
  variable->SetId(QStringLiteral("V1"));
  variable->SetParentId(QStringLiteral("P"));
  variable->SetCaption(QStringLiteral("Product"));
  variable->SetSource(2);
  variable->SetUrlFile(QStringLiteral("/x"));
  variable->SetMeta(QStringLiteral("note"), QStringLiteral("n\n2"));
  variable->SetValue(QStringLiteral("Scrivane\n\"10\" <beta>"));
  const auto folder = New("folder");
  folder->SetMeta(QStringLiteral("open"), true);
  // The null entry in the middle is passed over when writing, so three entries give two items.
  TXqvCliModelLibraryItemList list{variable, nullptr, folder};
  const QString xml = XqvSaveLibraryItemModelsToXml(&list);
  EXPECT_TRUE(xml.contains(QStringLiteral("</item><item "))) << "not indented: " << qPrintable(xml);
  EXPECT_TRUE(xml.startsWith(Decl(QStringLiteral("<items><item id=\"V1\""))));
  // The whole item is compared: empty fields are written as empty attributes and not left out, and
  // the Boolean true appears as -1.
  EXPECT_TRUE(xml.contains(QStringLiteral("<item id=\"\" parent_id=\"\" caption=\"\" extension=\"\" urllink=\"\" "
                                          "urlfile=\"\" kind=\"folder\" source=\"content\" project_id=\"\"><meta>"
                                          "<m k=\"open\">-1</m></meta><folder/></item>")))
      << qPrintable(xml);

  TXqvCliModelLibraryItemList back;
  XqvLoadLibraryItemModelsFromXml(xml, &back);
  // The entries are used by index below, so a wrong size has to end the test here.
  ASSERT_EQ(back.size(), 2);
  const auto& v = As<IXqvCliModelLibItemVariable>(back[0]);
  EXPECT_EQ(v.GetId(), QStringLiteral("V1"));
  EXPECT_EQ(v.GetParentId(), QStringLiteral("P"));
  EXPECT_EQ(v.GetCaption(), QStringLiteral("Product"));
  EXPECT_EQ(v.GetSource(), 2);
  EXPECT_EQ(v.GetUrlFile(), QStringLiteral("/x"));
  EXPECT_EQ(v.GetMeta(QStringLiteral("note")), QStringLiteral("n\n2"));
  // The value holds a line break, quotation marks and angle brackets, and all of them have to come
  // back unchanged from an attribute.
  EXPECT_EQ(v.GetValue(), variable->GetValue());
  EXPECT_TRUE(back[1]->GetMetaAsBool(QStringLiteral("open"), false));

  // Under an existing node: into its "items" child, appended once.
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("root");
  XqvSaveLibraryItemModelsToXmlNode(root, &list);
  XqvSaveLibraryItemModelsToXmlNode(root, &list);
  // The second call finds the "items" child of the first one and uses it again.
  EXPECT_EQ(std::distance(root.children("items").begin(), root.children("items").end()), 1);
  // Two calls with two models each give four items: a call adds to what the element holds and does
  // not replace it. A caller who wants only the new list has to empty the element first.
  EXPECT_EQ(std::distance(root.child("items").children("item").begin(), root.child("items").children("item").end()), 4);
}
