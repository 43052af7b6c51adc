#pragma once
// The values with which one build overrides one library item (another file
// for a picture, another value for a variable, ...): a bag of named values
// stored in the project as XML text, a "properties" root with one child per
// value.
#include <QString>
#include <QVariant>

#include "Xqv.Services.Xml.h"

// The values by key (GetValue, SetValue, Clear of the map) and their typed
// views.
class TXqvBuildLibraryOverrideProperties : public TXqvXmlValueMap {
 public:
  // Adds the values of an override XML text (as texts); never raises, a
  // malformed text is logged and the values added before it stay.
  void LoadFromXml(const QString& aXml);
  // Empty text (after logging) when the bag cannot be written.
  QString SaveToXml() const;

#define XQV_OVERRIDE_TEXT(NAME, KEY)                                                           \
  QString Get##NAME() const { return TXqvXmlValueMap::ValueText(GetValue(QStringLiteral(KEY))); } \
  void Set##NAME(const QString& aValue) { SetValue(QStringLiteral(KEY), aValue); }
#define XQV_OVERRIDE_INT(NAME, KEY, DEFAULT)                                          \
  int Get##NAME() const { return IntegerValue(QStringLiteral(KEY), DEFAULT); }        \
  void Set##NAME(int aValue) { SetValue(QStringLiteral(KEY), aValue); }
  XQV_OVERRIDE_TEXT(PropBarcodeData, "barcodedata")
  XQV_OVERRIDE_TEXT(PropCaptionFormat, "captionformat")
  XQV_OVERRIDE_TEXT(PropData, "data")
  XQV_OVERRIDE_TEXT(PropDynamicContent, "dynamiccontent")
  XQV_OVERRIDE_TEXT(PropEquation, "equation")
  XQV_OVERRIDE_TEXT(PropEmptyCaptionFormat, "emptycaptionformat")
  XQV_OVERRIDE_TEXT(PropExtension, "extension")
  XQV_OVERRIDE_TEXT(PropFilePath, "urlfile")
  XQV_OVERRIDE_TEXT(PropFileURL, "urllink")
  XQV_OVERRIDE_INT(PropHeight, "height", 200)
  XQV_OVERRIDE_TEXT(PropHtmlContent, "htmlcode")
  XQV_OVERRIDE_TEXT(PropImageMap, "imagemap")
  XQV_OVERRIDE_TEXT(PropMarkdownContent, "markdowncontent")
  XQV_OVERRIDE_INT(PropSource, "source", 1)
  XQV_OVERRIDE_TEXT(PropTextContent, "textcontent")
  XQV_OVERRIDE_TEXT(PropVariableValue, "variablevalue")
  XQV_OVERRIDE_INT(PropWidth, "width", 320)
#undef XQV_OVERRIDE_TEXT
#undef XQV_OVERRIDE_INT

 private:
  // The value read as text and parsed as a decimal integer; aDefault when
  // absent or not a number.
  int IntegerValue(const QString& aKey, int aDefault) const;
};
