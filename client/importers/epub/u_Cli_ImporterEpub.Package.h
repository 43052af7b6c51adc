#pragma once
// The parts of an ePub book the importer reads itself, from their bytes:
// the container document (where the package document is), the package
// document's manifest and the NCX navigation map. Nothing here touches the
// project or the disk, so the fuzzer reaches every branch. The texts come
// from the book: any bytes read or are refused, never more.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// One navigation point, in depth-first order (a point before its children).
struct TEPubTOCItem {
  QString sName;
  QString sUrl;  // as written, possibly with a "#" fragment
  QString sAssociatedTopicId;
  int nHelpContext = 0;
  int Level = 0;  // 0 for the outermost points
};
using TEPubTOC = QList<TEPubTOCItem>;

struct TEPubManifestItem {
  QString sId;
  QString sHref;
  QString sMediaType;
  QString sTopicId;
};
using TEPubManifest = QHash<QString, TEPubManifestItem>;

// Deeper navigation points are read as points of this depth's level.
constexpr int kEPubMaxTocDepth = 64;

// The "full-path" of the first root file whose media type names an OEBPS
// package; empty when the document is unreadable or names none.
QString XqvEPubReadContainer(const QByteArray& aXml);
// The manifest items that have an id, an href and a media type (a later id
// replaces an earlier one). aMalformed: the document read but has no
// package, metadata or manifest element. False when unreadable or malformed.
bool XqvEPubReadPackage(const QByteArray& aXml, TEPubManifest& aManifest, bool& aMalformed);
// The navigation map's points; false when the file is unreadable or has no
// "ncx" element with a "navMap". A document type declaration is allowed (NCX
// files carry one): it is skipped, nothing it declares is used.
bool XqvEPubReadNcx(const QByteArray& aXml, TEPubTOC& aToc);
