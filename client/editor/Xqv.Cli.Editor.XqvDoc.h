#pragma once
// The "xqvdoc" XML form of a document, which the editor API writes and reads
// for tools and scripts:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <xqvdoc version="1">
//     <styles>native stream of the style sheet (text, paragraph and list
//             styles, style templates), Base64</styles>
//     <body>
//       <text style="3" para="0" options="1" tag="..." text="Hello"/>
//       <picture file="manual_1.png" style="-3" para="0" name="...">
//         native stream of the item without its picture data, Base64</picture>
//       <item style="-170" para="0" name="IF A">native stream of the item,
//             Base64</item>
//       <checkpoint name="..." tag="..." raiseevent="true"/>   (inside an element:
//             the anchor of that item; a name or tag with characters an
//             attribute cannot keep is written as name64/tag64, Base64 of
//             its UTF-8, as is an item's name; one UTF-8 cannot hold, a
//             lone surrogate, as name16/tag16, Base64 of its UTF-16LE)
//     </body>
//     <endcheckpoint name="..." tag="..." raiseevent="false"/>
//   </xqvdoc>
//
// A text item whose text and tag an XML attribute keeps unchanged (on the
// baseline, without extra properties) is written as XML; every other item as its native stream, so nothing of it
// is lost. The data of a top-level picture is written as a file beside the
// XML file ("<base>_<n>.<ext>"); pictures inside tables keep theirs in the
// table's stream. No background and no page layout are written.
//
// A file to load is outside input: a document type declaration, nesting
// beyond the XML service's bound, a file beyond its size bound, an unknown
// element, a broken stream, or a picture file that is not a plain file name
// in the XML file's own folder (no path, no "..", no link) raise
// EXqvXmlDocError, and the document is left as it was.
#include <QString>

#include "Xqv.SysUtils.h"

class TRVDocumentData;

XQV_DECLARE_EXCEPTION(EXqvXmlDocError, Exception);

// Picture files beside one document are at most this large.
constexpr qint64 kXqvDocMaxPictureBytes = 64 * 1024 * 1024;

// Writes aDoc to aFilePath (and its pictures beside it). Raises
// EXqvXmlDocError when a file cannot be written.
void XqvDocSaveToXml(const TRVDocumentData& aDoc, const QString& aFilePath);
// Replaces aDoc's styles and items with the file's.
void XqvDocLoadFromXml(TRVDocumentData& aDoc, const QString& aFilePath);
// The same from XML text whose pictures lie in aFolder.
void XqvDocLoadFromXmlText(TRVDocumentData& aDoc, const QByteArray& aXml, const QString& aFolder);
