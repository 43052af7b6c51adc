#pragma once
// Base of the main program's services and the small shared types of the
// program's service catalogue. Each client service interface
// (IXqvCliService<Name>) is declared in the header of the unit that
// implements it.
#include <QString>
#include <QStringList>
#include <memory>

#include "Xqv.Cli.Types.h"
#include "Xqv.Services.h"

class IXqvCliService : public virtual IXqvService {};

class TXqvCliService : public TXqvService {
 public:
  TXqvServiceType ServiceType() const override { return stClient; }
};

// A heap object that carries one string (where a string must travel as an
// object).
class TXqvStrObj {
 public:
  explicit TXqvStrObj(const QString& aValue) : FValue(aValue) {}
  QString FValue;
};

// One custom HTML tag of a template.
struct TXqvCliServiceTemplateHtmlTag {
  TXqvTemplateHtmlTagKind Kind = htkMovie;
  QStringList Extensions;  // lower case
  QString Content;

  QString ExtensionsAsString() const;
  QStringList ExtensionsAsStringList() const;
  void ExtensionsFromString(const QString& anExtensionString);
  bool HasExtension(const QString& anExtension) const;
  QString KindAsString() const;
};
