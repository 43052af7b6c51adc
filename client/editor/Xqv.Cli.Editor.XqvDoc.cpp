/*
 * Writes a rich text document as XML and builds one again from it. Simple text items become
 * readable elements, other items carry a Base64 native stream, and the data of top-level pictures
 * goes into files beside the XML. Items refer to styles by number, so the styles are loaded before
 * the body and the numbers of text elements are checked against them. Loading fills a working
 * document and hands it to the target as the last step. Failures found here are raised through
 * Fail as one exception type, including those passed on from the XML layer.
 */
#include "Xqv.Cli.Editor.XqvDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <pugixml.hpp>

#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.Xml.h"

namespace {

constexpr TRVFOptions kStyleOptions = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveStyleTemplates;
// No picture bodies: a top-level picture's data is written to its own file.
constexpr TRVFOptions kItemOptions = rvfoSaveBinary;
// Pictures inside table cells get no file of their own, so their data has to travel in the table's
// stream.
constexpr TRVFOptions kTableOptions = rvfoSaveBinary | rvfoSavePicturesBody;
// The option bits a document may set through the "options" attribute; on loading, other bits in
// that attribute are masked out.
constexpr quint32 kParaFlags = rvioSameAsPrev | rvioBR | rvioPageBreakBefore | rvioClearLeft | rvioClearRight | rvioHidden;

[[noreturn]] void Fail(const QString& aMessage) { throw EXqvXmlDocError(aMessage); }

// Text is cleaned on the way, which can alter it. Where a value must come back exactly, callers
// test it with XmlKeeps first or use SetTextAttr.
void SetAttr(pugi::xml_node aNode, const char* aName, const QString& aValue) {
  aNode.append_attribute(aName).set_value(XqvXmlCleanText(aValue).toUtf8().constData());
}
void SetAttr(pugi::xml_node aNode, const char* aName, qint64 aValue) {
  aNode.append_attribute(aName).set_value(QByteArray::number(aValue).constData());
}

// A missing attribute reads as an empty string.
QString Attr(const pugi::xml_node& aNode, const char* aName) {
  return QString::fromUtf8(aNode.attribute(aName).value());
}
// Only a missing attribute gives the default. One that is present but no whole number, such as
// "12x" or an empty one, raises.
int IntAttr(const pugi::xml_node& aNode, const char* aName, int aDefault) {
  const pugi::xml_attribute a = aNode.attribute(aName);
  if (!a) return aDefault;
  bool ok = false;
  const int v = QString::fromUtf8(a.value()).toInt(&ok);
  if (!ok) Fail(QStringLiteral("Invalid number in attribute \"%1\"").arg(QString::fromLatin1(aName)));
  return v;
}

// Whether an XML attribute carries aText unchanged: no control characters
// (readers turn tabs and line breaks into blanks) and nothing XML cannot hold.
bool XmlKeeps(const QString& aText) {
  for (const QChar ch : aText)
    if (ch.unicode() < 0x20) return false;
  return XqvXmlCleanText(aText) == aText;
}

// Whether UTF-8 carries aText unchanged: a lone surrogate has no UTF-8 form.
bool Utf8Keeps(const QString& aText) {
  for (qsizetype i = 0; i < aText.size(); ++i) {
    const QChar ch = aText.at(i);
    // A high surrogate directly followed by a low one is a valid pair and both are skipped: D83D
    // DE00 passes, while D83D alone, or DE00 first, fails.
    if (ch.isHighSurrogate() && i + 1 < aText.size() && aText.at(i + 1).isLowSurrogate()) {
      ++i;
      continue;
    }
    if (ch.isSurrogate()) return false;
  }
  return true;
}

// A string attribute, Base64 of its UTF-8 under "<name>64" when XML would
// change it; a text UTF-8 cannot carry either (a lone surrogate) goes as
// Base64 of its UTF-16LE under "<name>16", so a document comes back whole.
void SetTextAttr(pugi::xml_node aNode, const char* aName, const QString& aValue) {
  // The most readable form that keeps the text is chosen. "a", tab, "b" fails the first test but
  // has a UTF-8 form (61 09 62), so it is stored as "YQli" under the "64" name.
  if (XmlKeeps(aValue)) {
    SetAttr(aNode, aName, aValue);
  } else if (Utf8Keeps(aValue)) {
    const QByteArray name = QByteArray(aName) + "64";
    aNode.append_attribute(name.constData()).set_value(aValue.toUtf8().toBase64().constData());
  } else {
    const QByteArray name = QByteArray(aName) + "16";
    QByteArray units;
    units.reserve(aValue.size() * 2);
    for (const QChar ch : aValue) {
      // Low byte first: the unit D83D is written as 3D D8. TextAttr puts the bytes together in the
      // same order.
      units.append(char(ch.unicode() & 0xFF));
      units.append(char(ch.unicode() >> 8));
    }
    aNode.append_attribute(name.constData()).set_value(units.toBase64().constData());
  }
}
QString TextAttr(const pugi::xml_node& aNode, const char* aName) {
  const QByteArray name16 = QByteArray(aName) + "16";
  // The writer sets one of the three forms, so the encoded names are looked for first and the
  // plain attribute is the last resort.
  if (const pugi::xml_attribute a = aNode.attribute(name16.constData())) {
    const QByteArray units = QByteArray::fromBase64(QByteArray(a.value()));
    QString s;
    s.reserve(units.size() / 2);
    // Takes two bytes a round; an odd byte at the end is ignored. The quint8 casts matter where
    // char is signed, since D8 would otherwise be sign-extended and spoil the other half of the
    // unit.
    for (qsizetype i = 0; i + 1 < units.size(); i += 2)
      s.append(QChar(char16_t(quint8(units[i]) | (quint8(units[i + 1]) << 8))));
    return s;
  }
  const QByteArray name = QByteArray(aName) + "64";
  if (const pugi::xml_attribute a = aNode.attribute(name.constData()))
    return QString::fromUtf8(QByteArray::fromBase64(QByteArray(a.value())));
  return Attr(aNode, aName);
}

void WriteCheckpoint(pugi::xml_node aParent, const char* aName, const TRVCheckpoint& aCp) {
  pugi::xml_node cp = aParent.append_child(aName);
  SetTextAttr(cp, "name", aCp.Name);
  // An empty tag is left out, and reads back as empty because a missing attribute does.
  if (!aCp.Tag.isEmpty()) SetTextAttr(cp, "tag", aCp.Tag);
  SetAttr(cp, "raiseevent", aCp.RaiseEvent ? QStringLiteral("true") : QStringLiteral("false"));
}

std::unique_ptr<TRVCheckpoint> ReadCheckpoint(const pugi::xml_node& aNode) {
  auto cp = std::make_unique<TRVCheckpoint>();
  cp->Name = TextAttr(aNode, "name");
  cp->Tag = TextAttr(aNode, "tag");
  cp->RaiseEvent = XqvXmlBooleanFromString(Attr(aNode, "raiseevent"), false);
  return cp;
}

// A text item that XML carries whole.
bool IsPlainText(const TCustomRVItemInfo& aItem) {
  // The text element has no place for a vertical alignment or extra properties, so an item with
  // any of these goes into a native stream instead.
  if (!aItem.IsText() || aItem.VAlign != TRVVAlign::rvvaBaseline || !aItem.ExtraIntProperties().isEmpty() ||
      !aItem.ExtraStrProperties().isEmpty())
    return false;
  TRVCustomProperties props;
  aItem.GetExtraCustomProperties(props);
  if (!props.isEmpty()) return false;
  // Text and tag are written as plain attributes and must pass unchanged. The checkpoint is not
  // tested, because its strings go through SetTextAttr.
  return XmlKeeps(aItem.ItemText) && XmlKeeps(aItem.Tag);
}

// A file extension made of letters and digits only.
QString SafeExtension(const QString& aFormat) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
  // "JPEG" becomes "jpeg"; an empty format or one like "image/png" becomes "bin".
  return re.match(aFormat).hasMatch() ? aFormat.toLower() : QStringLiteral("bin");
}

// A picture file named by a document: a plain file name of the document's
// own folder, which must be a regular file there and not too large.
QByteArray ReadPictureFile(const QString& aFolder, const QString& aName) {
  // The first character may not be a dot and no separator is allowed, so "plan_1.png" passes while
  // "../plan_1.png" and "img/plan_1.png" raise.
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,200}$"));
  if (!re.match(aName).hasMatch() || aName.contains(QLatin1String("..")))
    Fail(QStringLiteral("Picture file \"%1\" is not a file beside the document").arg(aName));
  const QFileInfo fi(QDir(aFolder).filePath(aName));
  // The link test is separate because isFile follows a link and would answer for its target.
  if (fi.isSymLink() || !fi.isFile())
    Fail(QStringLiteral("Picture file \"%1\" is not a file beside the document").arg(aName));
  if (fi.size() > kXqvDocMaxPictureBytes) Fail(QStringLiteral("Picture file \"%1\" is too large").arg(aName));
  QFile f(fi.filePath());
  if (!f.open(QIODevice::ReadOnly)) Fail(QStringLiteral("Picture file \"%1\" cannot be read").arg(aName));
  return f.readAll();
}

QByteArray Base64Of(const pugi::xml_node& aNode) {
  // Blanks and line breaks around the content are tolerated, but inside it any character foreign
  // to Base64 raises, since a damaged stream should not be decoded in part.
  const QByteArray text = QByteArray(aNode.child_value()).trimmed();
  auto r = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!r) Fail(QStringLiteral("Invalid Base64 content in element \"%1\"").arg(QString::fromUtf8(aNode.name())));
  return *r;
}

}  // namespace

void XqvDocSaveToXml(const TRVDocumentData& aDoc, const QString& aFilePath) {
  const QFileInfo target(aFilePath);
  const QString folder = target.absolutePath();
  // "report.v2.xml" gives the base "report.v2". A name such as ".xml" has an empty base, and
  // "xqvdoc" takes its place.
  const QString base = target.completeBaseName().isEmpty() ? QStringLiteral("xqvdoc") : target.completeBaseName();

  pugi::xml_document xml;
  pugi::xml_node root = xml.append_child("xqvdoc");
  SetAttr(root, "version", 1);
  {
    // An empty document on the same style object: its stream holds the styles and no items.
    TRVDocumentData styles(aDoc.StylePtr());
    root.append_child("styles").text().set(RVSaveToBytes(styles, kStyleOptions).toBase64().constData());
  }
  pugi::xml_node body = root.append_child("body");
  // Counts only pictures that have data, so the file names are numbered without gaps.
  int pictureNo = 0;
  for (int i = 0; i < aDoc.ItemCount(); ++i) {
    const TCustomRVItemInfo& item = *aDoc.GetItem(i);
    pugi::xml_node node;
    if (IsPlainText(item)) {
      node = body.append_child("text");
      SetAttr(node, "style", item.StyleNo);
      SetAttr(node, "para", item.ParaNo);
      SetAttr(node, "options", item.ItemOptions);
      if (!item.Tag.isEmpty()) SetAttr(node, "tag", item.Tag);
      if (item.Checkpoint) WriteCheckpoint(node, "checkpoint", *item.Checkpoint);
      SetAttr(node, "text", item.ItemText);
      // A text item is complete here; the code below is for items that need a stream.
      continue;
    }
    const auto* picture = dynamic_cast<const TRVGraphicItemInfo*>(&item);
    const bool isTable = dynamic_cast<const TRVTableItemInfo*>(&item) != nullptr;
    node = body.append_child(picture ? "picture" : "item");
    SetAttr(node, "style", item.StyleNo);
    SetAttr(node, "para", item.ParaNo);
    SetAttr(node, "options", item.ItemOptions);
    SetTextAttr(node, "name", item.ItemText);
    if (picture && !picture->GraphicData.isEmpty()) {
      // With base "report", the second picture of format "PNG" goes to "report_2.png". A file
      // already there under that name is overwritten.
      const QString name = QStringLiteral("%1_%2.%3").arg(base).arg(++pictureNo).arg(SafeExtension(picture->GraphicFormat));
      QFile f(QDir(folder).filePath(name));
      // A short write counts as a failure too. Pictures are written before the XML, so a failure
      // here raises while the XML file at aFilePath is still as it was.
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
          f.write(picture->GraphicData) != picture->GraphicData.size())
        Fail(QStringLiteral("Picture file \"%1\" cannot be written").arg(f.fileName()));
      SetAttr(node, "file", name);
    }
    // The range holds the one item at index i; the reader insists on exactly one item in each
    // element.
    const QByteArray stream = RVSaveRangeToBytes(aDoc, i, 1, isTable ? kTableOptions : kItemOptions);
    node.append_child(pugi::node_pcdata).set_value(stream.toBase64().constData());
  }
  if (aDoc.EndCheckpoint) WriteCheckpoint(root, "endcheckpoint", *aDoc.EndCheckpoint);
  XqvXmlEnsureDeclaration(xml);
  try {
    XqvXmlSaveFile(xml, aFilePath);
  } catch (const Exception& e) {
    Fail(e.Message());
  }
}

void XqvDocLoadFromXml(TRVDocumentData& aDoc, const QString& aFilePath) {
  const QFileInfo fi(aFilePath);
  if (!fi.isFile()) Fail(QStringLiteral("File \"%1\" not found").arg(aFilePath));
  if (fi.size() > kXqvXmlMaxBytes) Fail(QStringLiteral("File \"%1\" is too large").arg(aFilePath));
  QFile f(aFilePath);
  if (!f.open(QIODevice::ReadOnly)) Fail(QStringLiteral("File \"%1\" cannot be read").arg(aFilePath));
  // The XML's own folder goes along, because picture names are resolved against it.
  XqvDocLoadFromXmlText(aDoc, f.readAll(), fi.absolutePath());
}

void XqvDocLoadFromXmlText(TRVDocumentData& aDoc, const QByteArray& aXml, const QString& aFolder) {
  pugi::xml_document xml;
  try {
    XqvXmlLoad(xml, aXml);
  } catch (const Exception& e) {
    Fail(e.Message());
  }
  const pugi::xml_node root = xml.document_element();
  if (QByteArray(root.name()) != "xqvdoc") Fail(QStringLiteral("The root element is not \"xqvdoc\""));
  // A missing version counts as 1.
  if (IntAttr(root, "version", 1) != 1) Fail(QStringLiteral("Unknown xqvdoc version"));

  // Everything is built in a document of its own first, then moved into
  // aDoc through the native stream, which leaves aDoc unchanged on failure.
  TRVDocumentData work(std::make_shared<TRVStyle>());
  // The option is masked out for the working document only; aDoc keeps its own options.
  work.RVFOptions = aDoc.RVFOptions & ~TRVFOptions(rvfoConvUnknownStylesToZero);
  QString error;
  const pugi::xml_node styles = root.child("styles");
  if (styles && !RVLoadFromBytes(work, Base64Of(styles), &error)) Fail(QStringLiteral("Invalid styles: ") + error);
  // Counted after the styles are in, as the text elements below are checked against these numbers.
  // Without a "styles" element the counts are those of the new style object.
  const int textStyles = work.Style().TextStyles.Count();
  const int paraStyles = work.Style().ParaStyles.Count();

  for (pugi::xml_node node = root.child("body").first_child(); node; node = node.next_sibling()) {
    // Comments and loose text between the elements are skipped; an element of an unknown name
    // raises further down.
    if (node.type() != pugi::node_element) continue;
    const QByteArray kind = node.name();
    if (kind == "text") {
      auto item = std::make_unique<TRVTextItemInfo>(IntAttr(node, "style", 0));
      item->ParaNo = IntAttr(node, "para", 0);
      // With 5 text styles, style 5 is refused, since numbers start at 0. With 3 paragraph styles,
      // -1 to 2 are accepted.
      if (item->StyleNo >= textStyles || item->ParaNo < -1 || item->ParaNo >= paraStyles)
        Fail(QStringLiteral("A text element names a style that does not exist"));
      item->ItemOptions = quint32(IntAttr(node, "options", 0)) & kParaFlags;
      item->Tag = Attr(node, "tag");
      if (const pugi::xml_node cp = node.child("checkpoint")) item->Checkpoint = ReadCheckpoint(cp);
      item->ItemText = Attr(node, "text");
      work.InsertItem(work.ItemCount(), std::move(item));
    } else if (kind == "item" || kind == "picture") {
      TRVItemList items;
      // The fragment is read against the working document, whose styles are already loaded.
      if (!RVReadFragment(work, Base64Of(node), items, &error)) Fail(QStringLiteral("Invalid item: ") + error);
      if (items.size() != 1) Fail(QStringLiteral("An item element must hold exactly one item"));
      auto* picture = dynamic_cast<TRVGraphicItemInfo*>(items.front().get());
      // Tested both ways: a picture inside an "item" element is refused just as a "picture"
      // element without one.
      if ((kind == "picture") != (picture != nullptr)) Fail(QStringLiteral("A picture element must hold a picture"));
      // The attribute is missing when the picture had no data on saving; the item then stays as
      // the stream gave it.
      if (picture && node.attribute("file")) picture->GraphicData = ReadPictureFile(aFolder, Attr(node, "file"));
      // A stream of one item does not keep whether it continues a paragraph.
      items.front()->ItemOptions = (items.front()->ItemOptions & ~kParaFlags) |
                                   (quint32(IntAttr(node, "options", 0)) & kParaFlags);
      // Ownership moves to the working document, so items must not be used after this call.
      work.InsertItems(work.ItemCount(), std::move(items));
    } else {
      Fail(QStringLiteral("Unknown element \"%1\"").arg(QString::fromUtf8(node.name())));
    }
  }
  if (const pugi::xml_node cp = root.child("endcheckpoint")) work.EndCheckpoint = ReadCheckpoint(cp);
  // Picture bodies are included this time, because the bytes go straight from memory into aDoc and
  // no files stand beside them.
  const QByteArray all = RVSaveToBytes(work, kStyleOptions | rvfoSavePicturesBody);
  if (!RVLoadFromBytes(aDoc, all, &error)) Fail(QStringLiteral("Invalid document: ") + error);
}
