#include "Xqv.Cli.Types.RawCodeContent.h"

#include <pugixml.hpp>

#include "Xqv.Services.Xml.h"

namespace {

constexpr const char* kRoot = "RawCodeContent";
constexpr const char* kParts[] = {"HTML", "Markdown", "Text"};

// One element holding aText as a CDATA section. The text is cleaned as every
// text of the program's XML is (XqvXmlSetText), then moved into the section;
// the writer splits a "]]>" over two sections by itself.
void AppendPart(pugi::xml_node aRoot, const char* aName, const QString& aText) {
  pugi::xml_node element = aRoot.append_child(aName);
  XqvXmlSetText(element, aText);
  const std::string cleaned = element.first_child().value();
  element.remove_children();
  element.append_child(pugi::node_cdata).set_value(cleaned.c_str());
}

}  // namespace

QString TXqvRawCodeContent::SaveStructuredContent(const QString& aHtmlContent, const QString& aMarkdownContent,
                                                  const QString& aTextContent) {
  pugi::xml_document document;
  XqvXmlEnsureDeclaration(document);
  pugi::xml_node root = document.append_child(kRoot);
  const QString* texts[] = {&aHtmlContent, &aMarkdownContent, &aTextContent};
  for (int i = 0; i < 3; ++i) AppendPart(root, kParts[i], *texts[i]);
  return XqvXmlSaveToString(document);
}

bool TXqvRawCodeContent::TryLoadStructuredContent(const QString& aContent, QString& aHtmlContent,
                                                  QString& aMarkdownContent, QString& aTextContent) {
  aHtmlContent.clear();
  aMarkdownContent.clear();
  aTextContent.clear();
  const QString content = aContent.trimmed();
  if (content.isEmpty() || !content.contains(QLatin1String("<RawCodeContent"))) return false;
  try {
    pugi::xml_document document;
    // Blanks and line breaks before the declaration are no part of the XML.
    XqvXmlLoad(document, content);
    const pugi::xml_node root = document.document_element();
    if (!root || qstrcmp(root.name(), kRoot) != 0) return false;
    QString* texts[] = {&aHtmlContent, &aMarkdownContent, &aTextContent};
    for (int i = 0; i < 3; ++i)
      if (const pugi::xml_node part = root.child(kParts[i])) *texts[i] = XqvXmlText(part);
    return true;
  } catch (...) {
    aHtmlContent.clear();
    aMarkdownContent.clear();
    aTextContent.clear();
    return false;
  }
}
