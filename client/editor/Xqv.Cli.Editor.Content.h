#pragma once
// Whole-document steps of the editor helper (XqvEditorHelper offers them
// as its methods), run after a document was loaded, pasted, imported or
// assembled, or on the caret of an open editor.
// Each takes the control as a plain object and tests its class itself (see
// u_Cli_Func_Editor.h); anything else is ignored.
#include <QByteArray>
#include <QString>


class QObject;
class TCustomRVItemInfo;

// Turns every plain picture that carries data of its own — read from a
// local file that the reader named (its file name, percent-decoded when no
// file has the name as written), or embedded — into a picture library item
// (kind 1, content stored in the project, extension without a leading dot,
// captioned by the file's name or by the library's generated caption) and,
// when the control can change, names the picture by the new item's id and
// signals a change. The data is stored only when it is a picture format
// the graphics service recognises and that decodes: a document can name any
// local file. With the project setting "CompressIncludedPics" (default true)
// the graphics service optimises the data first (bitmaps and TIFF become
// PNG); a failed optimisation stores it unchanged. Pictures that
// already name a captioned library item, bar codes, equations and image maps
// are left alone.
void XqvImportImagesToLibrary(QObject* anEditor);
// Whether XqvImportImagesToLibrary looks at an item of this class: a plain
// picture (no bar code, equation or image map). Known by the class alone,
// so a walk that meets the items anyway can tell whether the import has
// anything to look at.
bool XqvIsPictureToImport(const TCustomRVItemInfo& anItem);
// A new picture library item holding the file (optimised as the project
// asks), captioned by the file name without folder and extension; its id.
QString XqvCreatePictureLibraryItemFromFile(const QString& aFileName);
// Lower-cases the letters A to Z of every anchor name, table cells included.
void XqvReplaceAnchorsToLowercase(QObject* anEditor);
// Drops the text, paragraph and list styles nothing uses; a failure is only
// logged ("TXqvEditorHelper.CleanContent(OBJECT)").
void XqvCleanContent(QObject* anEditor);
// The style template in force at the caret of an edit control: the current
// text style's, else the current paragraph style's; -1 and empty otherwise.
void XqvGetCurrentStyleTemplateInfo(QObject* anEditor, int& aStyleTemplateId, QString& aStyleTemplateName);
// Scrolls an edit control so that its whole selection shows (nothing
// without one).
void XqvScrollToSelection(QObject* anEditor);

// The percent decoding of file names: "%" and two hexadecimal digits give
// that byte (except CR and LF, which stay escaped), "+" a blank; the bytes
// are read as UTF-8.
QString XqvDecodeImageFileName(const QString& aName);
