#pragma once
// A small CSS reader for the HTML reader: rules with element, class and id
// selectors (one compound selector each; rules with combinators, pseudo
// classes or attribute selectors are ignored), and the declarations of
// style attributes. Only what the rich-text model can hold is applied.
#include "Xqv.RichText.Style.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

using TRVCssDeclarations = QList<QPair<QString, QString>>;

struct TRVCssRule {
  QString Element;      // lower case, empty for any
  QStringList Classes;
  QString Id;
  int Specificity = 0;
  int Order = 0;
  TRVCssDeclarations Declarations;
};

class TRVCssSheet {
 public:
  // Adds the rules of a style sheet text (bounded: at most aMaxRules rules).
  void AddSheet(const QString& aText, int aMaxRules = 20000);
  // The declarations that apply to an element, in cascade order (lowest
  // specificity first, then document order).
  TRVCssDeclarations Match(const QString& aElement, const QStringList& aClasses, const QString& aId) const;
  bool IsEmpty() const { return FRules.isEmpty(); }

 private:
  QList<TRVCssRule> FRules;
};

// The declarations of a style attribute ("color: red; font-size: 10pt").
TRVCssDeclarations RVCssParseDeclarations(const QString& aText);

// A CSS or HTML colour (#rgb, #rrggbb, rgb(), rgba() with a visible alpha,
// the basic colour names) as 0x00BBGGRR; false when not understood.
bool RVCssParseColor(const QString& aText, TRVColor& aColor);
// A font size in points (pt, px, em, %, the size keywords, HTML font sizes
// with aHtmlFontSize), relative ones against aParentPoints; false when not
// understood.
bool RVCssParseFontSize(const QString& aText, double aParentPoints, double& aPoints);
// A length in pixels at 96 ppi (px, pt, em against aFontPixels, in, cm, mm);
// false when not understood.
bool RVCssParseLength(const QString& aText, double aFontPixels, int& aPixels);
// Points as the style sheet's half points, at half-point precision or
// rounded to whole points.
int RVPointsToHalfPoints(double aPoints, bool aHalfPointPrecision);
