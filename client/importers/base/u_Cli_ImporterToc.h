#pragma once
// What the importers of books and help files (CHM, ePub) share: placing the
// entries of a table of contents (or an index) read in depth-first order
// under a parent, and the tag of a link read from one of their pages.
#include <QByteArray>
#include <QString>

#include <functional>

// The tree an entry is placed in (the table of contents or the keyword
// index), through the content API's operations.
struct TXqvImporterTreeOps {
  std::function<QString(const QString& anId)> Parent;
  std::function<QString()> Root;
  // Last child of aReference (asChild) or of aReference's parent.
  std::function<void(const QString& anId, const QString& aReference, bool asChild)> Move;
};

// Places a node just created under the root: aTargetLevel is the level it
// should get (the entry's level in its tree + the parent's level + 1),
// aPreviousLevel the level of aPreviousId, the node placed before it (the
// parent for the first entry). Nothing moves while the previous node is the
// root or sits at level 0.
void XqvImporterPlaceInTree(const TXqvImporterTreeOps& anOps, const QString& anId, int aTargetLevel,
                            int aPreviousLevel, const QString& aPreviousId);
// The topic tree's operations.
TXqvImporterTreeOps XqvImporterTopicTreeOps();

// The hyperlink tag of a link read from an imported page: "#x" links to x in
// the current topic, web and mail addresses stay addresses, any other target
// is a page of the book when aFindTopic (given the target's folder, its
// document name and its fragment) answers a topic id for it, else stays as
// written. doLowerAnchors lower-cases the anchors of topic links (the CHM
// importer lower-cases every anchor of its pages).
QString XqvImporterLinkTag(const QString& aTarget, const QString& anExtras, bool doLowerAnchors,
                           const std::function<QString(const QString& aPath, const QString& aDocument)>& aFindTopic);

// aFile below aFolder (no ".." or link leads out of it): the book's pages
// name their own files, never others of the computer.
bool XqvImporterPathIsInside(const QString& aFolder, const QString& aFile);

// The bytes of a file the importer reads itself; empty when it cannot be
// read or is larger than aMaxBytes.
QByteArray XqvImporterReadFile(const QString& aFile, qint64 aMaxBytes = 64 * 1024 * 1024);
