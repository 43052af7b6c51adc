#pragma once
// The CSS of a style sheet: one rule per text style, paragraph style and
// distinct list-level CSS, each style written in full or as its differences
// from a base style; and the per-style declaration builders that the HTML
// writers use for inline style attributes.
#include "RVHTMLSavingData.h"

#include <QByteArray>
#include <QString>

class QIODevice;
class TRVStyle;
class TFontInfo;
class TParaInfo;
class TRVListInfo;
class TRVListLevel;

// Writes the CSS of the whole style sheet to aStream (stream errors as
// exceptions); RVStyleCSS answers it as bytes.
void SaveCSSToStream(const TRVStyle& aStyle, QIODevice& aStream, TRVSaveCSSOptions aOptions,
                     TRVHTMLEncoding aEncoding, const QByteArray& aIndent);
QByteArray RVStyleCSS(const TRVStyle& aStyle, TRVSaveCSSOptions aOptions, TRVHTMLEncoding aEncoding,
                      const QByteArray& aIndent);
// Creates (or truncates) the file and writes the CSS; false on any failure.
bool SaveCSS(const TRVStyle& aStyle, const QString& aFileName, TRVSaveCSSOptions aOptions,
             TRVHTMLEncoding aEncoding);

// Declarations of one text style, against aBase (nullptr: in full). In
// multiline form each one is aIndent + declaration + CR LF; else they follow
// each other separated by aIndent.
QByteArray RVTextStyleCSS(const TRVStyle& aSheet, const TFontInfo& aStyle, const TFontInfo* aBase, bool aMultiline,
                          bool aJump, TRVHTMLEncoding aEncoding, const QByteArray& aIndent);
// The hover declarations of a hyperlink style, each as aIndent + declaration + CR LF.
QByteArray RVTextStyleHoverCSS(const TRVStyle& aSheet, const TFontInfo& aStyle, const TFontInfo* aBase,
                               const QByteArray& aIndent);
QByteArray RVParaStyleCSS(const TRVStyle& aSheet, const TParaInfo& aStyle, const TParaInfo* aBase, bool aMultiline,
                          bool aIgnoreLeftAlignment, bool aIgnoreStartIndents, TRVBiDiMode aMainBiDiMode,
                          const QByteArray& aIndent);

// The list rules of every list style: distinct CSS texts go into aBullets;
// with aOut the rules are appended (aTitle line before the first) and the
// closing "li.noindent" line.
void RVListStylesCSS(const TRVStyle& aSheet, QByteArray* aOut, TRVHTMLListCSSList& aBullets,
                     TRVSaveCSSOptions aOptions, TRVHTMLEncoding aEncoding, const QByteArray& aTitle);
// The CSS of a list level's list element (its ".list%d" text).
QByteArray RVListLevelOpenCSS(const TRVStyle& aSheet, const TRVListInfo& aList, int aLevel, TRVBiDiMode aBiDiMode,
                              TRVHTMLEncoding aEncoding);
// The CSS of a marker written as text (its "span.bullet%d" text); empty for
// levels without a font marker.
QByteArray RVListLevelMarkerTextCSS(const TRVStyle& aSheet, const TRVListLevel& aLevel);
// The "list-style-type" value of a level, or empty.
QByteArray RVListLevelTypeValue(const TRVListLevel& aLevel, TRVHTMLEncoding aEncoding);
// "disc", "square", "circle" or empty.
QByteArray RVBulletClass(const TRVListLevel& aLevel);
QByteArray RVListLevelIndentCSSForTextVersion(const TRVStyle& aSheet, const TRVListLevel& aLevel,
                                              TRVBiDiMode aBiDiMode);
// The list marker indent M of the default load properties in the sheet's units.
int RVListMarkerIndent(const TRVStyle& aSheet);
