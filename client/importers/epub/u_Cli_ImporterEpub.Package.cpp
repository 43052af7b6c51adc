/*
 * Parses three kinds of ePub XML from bytes in memory with pugixml and hands back plain Qt values.
 * Each reader loads its document through Load, then walks down by local element name, so files
 * with and without namespace prefixes read alike. A missing element gives a null node, which
 * pugixml lets the callers search further, so chained lookups need a test only at the end.
 */
#include "u_Cli_ImporterEpub.Package.h"

#include <pugixml.hpp>

#include <cstring>

namespace {

constexpr qint64 kMaxXmlBytes = 64 * 1024 * 1024;

// pugixml never expands entities other than the predefined ones and
// character references, and without parse_doctype skips a DOCTYPE: a
// hostile declaration changes nothing that is read.
bool Load(pugi::xml_document& aDoc, const QByteArray& aXml) {
  // The limit is 67108864 bytes; a document of exactly that size is still parsed.
  if (aXml.size() > kMaxXmlBytes) return false;
  return bool(aDoc.load_buffer(aXml.constData(), size_t(aXml.size()), pugi::parse_default, pugi::encoding_auto));
}

// The element name without a namespace prefix.
const char* LocalName(const pugi::xml_node& aNode) {
  const char* name = aNode.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& aNode, const char* aName) {
  return aNode.type() == pugi::node_element && std::strcmp(LocalName(aNode), aName) == 0;
}

pugi::xml_node Child(const pugi::xml_node& aNode, const char* aName) {
  for (pugi::xml_node c = aNode.first_child(); c; c = c.next_sibling())
    if (Is(c, aName)) return c;
  return {};
}

QString AllText(const pugi::xml_node& aNode) {
  QString out;
  // Takes direct text only: for "A<b>B</b>C" the result is "AC".
  for (pugi::xml_node c = aNode.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += QString::fromUtf8(c.value());
  return out;
}

QString Attr(const pugi::xml_node& aNode, const char* aName, bool* aFound = nullptr) {
  const pugi::xml_attribute a = aNode.attribute(aName);
  // A missing attribute and an empty one both give an empty string, so callers that must tell them
  // apart pass aFound.
  if (aFound) *aFound = bool(a);
  return QString::fromUtf8(a.value());
}

// An explicit stack: a book's nesting cannot exhaust ours.
void ParseNavMap(const pugi::xml_node& aNavMap, TEPubTOC& aToc) {
  struct TFrame {
    pugi::xml_node Child;
    int Entry;  // index in aToc, -1 for the navMap itself
    int Level;
  };
  // Each frame remembers the next sibling to visit, so a point's children are finished before its
  // siblings go on. Entries are held as indexes because appending to aToc may move its items.
  std::vector<TFrame> stack;
  stack.push_back({aNavMap.first_child(), -1, -1});
  while (!stack.empty()) {
    TFrame& f = stack.back();
    if (!f.Child) {
      stack.pop_back();
      continue;
    }
    const pugi::xml_node node = f.Child;
    // The frame is advanced and its fields are copied before push_back, which may reallocate the
    // stack and leave f dangling.
    f.Child = node.next_sibling();
    const int entry = f.Entry;
    if (Is(node, "navPoint")) {
      TEPubTOCItem item;
      // The navMap frame has level -1, so outermost points get 0. Below level 64 the value stops
      // growing: a child of a point at 64 is also 64.
      item.Level = std::min(f.Level + 1, kEPubMaxTocDepth);
      aToc.append(item);
      const int level = item.Level;
      stack.push_back({node.first_child(), int(aToc.size() - 1), level});
    } else if (entry >= 0 && Is(node, "navLabel")) {
      if (const pugi::xml_node text = Child(node, "text")) aToc[entry].sName = AllText(text);
    } else if (entry >= 0 && Is(node, "content")) {
      bool found = false;
      const QString src = Attr(node, "src", &found);
      if (found) aToc[entry].sUrl = src;
    }
  }
}

}  // namespace

QString XqvEPubReadContainer(const QByteArray& aXml) {
  pugi::xml_document doc;
  if (!Load(doc, aXml)) return {};
  const pugi::xml_node rootfiles = Child(Child(doc, "container"), "rootfiles");
  for (pugi::xml_node c = rootfiles.first_child(); c; c = c.next_sibling()) {
    bool hasType = false, hasPath = false;
    const QString type = Attr(c, "media-type", &hasType);
    const QString path = Attr(c, "full-path", &hasPath);
    if (hasType && hasPath && type.contains(QLatin1String("oebps-package"), Qt::CaseInsensitive)) return path;
  }
  return {};
}

bool XqvEPubReadPackage(const QByteArray& aXml, TEPubManifest& aManifest, bool& aMalformed) {
  // Stays false when the XML itself cannot be loaded, which lets the caller report a malformed
  // package separately. Items are added to aManifest without clearing it, so the caller has to
  // empty it first.
  aMalformed = false;
  pugi::xml_document doc;
  if (!Load(doc, aXml)) return false;
  const pugi::xml_node package = Child(doc, "package");
  const pugi::xml_node metadata = Child(package, "metadata");
  const pugi::xml_node manifest = Child(package, "manifest");
  if (!package || !metadata || !manifest) {
    aMalformed = true;
    return false;
  }
  for (pugi::xml_node c = manifest.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    bool hasId = false, hasHref = false, hasType = false;
    TEPubManifestItem item;
    item.sId = Attr(c, "id", &hasId);
    item.sHref = Attr(c, "href", &hasHref);
    item.sMediaType = Attr(c, "media-type", &hasType);
    if (hasId && hasHref && hasType) aManifest.insert(item.sId, item);
  }
  return true;
}

bool XqvEPubReadNcx(const QByteArray& aXml, TEPubTOC& aToc) {
  // Cleared first, so a failed read leaves no points of an earlier book.
  aToc.clear();
  pugi::xml_document doc;
  if (!Load(doc, aXml)) return false;
  pugi::xml_node ncx;
  for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling())
    if (Is(c, "ncx") && c.first_child()) {
      ncx = c;
      break;
    }
  const pugi::xml_node navMap = Child(ncx, "navMap");
  if (!navMap) return false;
  ParseNavMap(navMap, aToc);
  return true;
}
