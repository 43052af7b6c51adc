/*
 * Loads a starter kit from XML and saves it again, with its table of contents held as a tree of
 * topics. ReadTopicList adds one tree node per "topic" and ReadTopic fills it, each calling the
 * other for nested lists; WriteTopics walks the finished tree back into nested elements. The
 * overloads that take a path deal with the file and leave the content to those that take a
 * document. Errors are logged at each of these levels and raised again.
 */
#include "Xqv.Cli.Types.StarterKits.h"

#include <QFileInfo>

#include <pugixml.hpp>

#include "Xqv.Services.Xml.h"

namespace {

using TTocNode = TXqvProjectStarterKit::TTocNode;

void ReadTopicList(const pugi::xml_node& aList, TTocNode* aParent, int aDepth);

// Bounds the recursion, so that a deeply nested document raises instead of exhausting the stack.
// The readers count lists and topics separately: the top list is 0, its topics are 1 and their
// "children" lists are 2.
void CheckDepth(int aDepth) {
  if (aDepth > kXqvXmlMaxDepth)
    throw EXqvXmlException(QStringLiteral("Starter-kit topics nested deeper than %1 levels").arg(kXqvXmlMaxDepth));
}

// Serves both the kit and its topics, which differ only in the name of the first text: "title" for
// the kit, "caption" for a topic.
void ReadSettings(const pugi::xml_node& aSettings, const char* aFirst, TXqvTranslatableString& aFirstValue,
                  TXqvTranslatableString& aDescription) {
  for (pugi::xml_node s = aSettings.first_child(); s; s = s.next_sibling()) {
    if (XqvXmlNameIs(s, aFirst)) aFirstValue.LoadFromXml(s);
    else if (XqvXmlNameIs(s, "description")) aDescription.LoadFromXml(s);
  }
}

void ReadTopic(const pugi::xml_node& aTopic, TTocNode* aNode, int aDepth) {
  CheckDepth(aDepth);
  for (pugi::xml_node c = aTopic.first_child(); c; c = c.next_sibling()) {
    if (XqvXmlNameIs(c, "settings")) ReadSettings(c, "caption", aNode->Data()->FCaption, aNode->Data()->FDescription);
    else if (XqvXmlNameIs(c, "children")) ReadTopicList(c, aNode, aDepth + 1);
  }
}

void ReadTopicList(const pugi::xml_node& aList, TTocNode* aParent, int aDepth) {
  CheckDepth(aDepth);
  for (pugi::xml_node c = aList.first_child(); c; c = c.next_sibling())
    if (XqvXmlNameIs(c, "topic")) ReadTopic(c, aParent->AddChild(), aDepth + 1);
}

void WriteTopics(pugi::xml_node aList, const TTocNode* aParent, int aDepth) {
  CheckDepth(aDepth);
  for (const TTocNode* n = aParent->First(); n; n = n->Next()) {
    pugi::xml_node topic = aList.append_child("topic");
    pugi::xml_node settings = topic.append_child("settings");
    n->Data()->FCaption.SaveToXml(settings.append_child("caption"));
    n->Data()->FDescription.SaveToXml(settings.append_child("description"));
    // A topic without subtopics gets no "children" element, which reads back as a leaf.
    if (n->First()) WriteTopics(topic.append_child("children"), n, aDepth + 1);
  }
}

}  // namespace

// Clears the thumbnail path too, and no loader sets it again, so SetThumbnailPath must come after
// a load. The root node itself stays, as the readers attach the topics to it.
void TXqvProjectStarterKit::Reset() {
  FDescription.Reset();
  FTitle.Reset();
  FId.clear();
  FThumbnailPath.clear();
  FToc.Root()->DeleteChildren();
}

void TXqvProjectStarterKit::LoadFromXml(const QString& aXmlFile) {
  try {
    Reset();
    if (!QFileInfo(aXmlFile).isFile()) return;
    pugi::xml_document doc;
    XqvXmlLoadFile(doc, aXmlFile);
    LoadFromXml(&doc);
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvProjectStarterKit.LoadFromXml(\"%s\")"), {aXmlFile});
    throw;
  }
}

void TXqvProjectStarterKit::LoadFromXml(const pugi::xml_document* aXmlDocument) {
  try {
    Reset();
    if (!aXmlDocument) return;
    const pugi::xml_node root = aXmlDocument->document_element();
    if (!root) return;
    if (XqvXmlHasAttribute(root, QStringLiteral("id"))) FId = XqvXmlAttribute(root, QStringLiteral("id"));
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
      if (XqvXmlNameIs(c, "settings")) ReadSettings(c, "title", FTitle, FDescription);
      else if (XqvXmlNameIs(c, "toc")) ReadTopicList(c, FToc.Root(), 0);
    }
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvProjectStarterKit.LoadFromXml(OBJECT)"));
    throw;
  }
}

void TXqvProjectStarterKit::SaveToXml(const QString& aXmlFile) const {
  try {
    pugi::xml_document doc;
    XqvXmlEnsureDeclaration(doc);
    SaveToXml(&doc);
    XqvXmlSaveFile(doc, aXmlFile);
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvProjectStarterKit.SaveToXml(\"%s\")"), {aXmlFile});
    throw;
  }
}

void TXqvProjectStarterKit::SaveToXml(pugi::xml_document* aXmlDocument) const {
  try {
    if (!aXmlDocument) return;
    // Appended without looking for an existing root, so the caller should pass a document that has
    // no document element yet.
    pugi::xml_node project = aXmlDocument->append_child("project");
    project.append_attribute("id") = FId.toUtf8().constData();
    pugi::xml_node settings = project.append_child("settings");
    FTitle.SaveToXml(settings.append_child("title"));
    FDescription.SaveToXml(settings.append_child("description"));
    WriteTopics(project.append_child("toc"), FToc.Root(), 0);
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvProjectStarterKit.SaveToXml(OBJECT)"));
    throw;
  }
}
