#pragma once
// The project's style templates for the style-override frame and the style
// selection dialog: the list by name, the look-up of one template, and,
// after a caller changed a template in place, which of its text and
// paragraph properties count as set (those that differ from the defaults).
//
// The templates live in the style repository of the user interface: the
// object that the UI facade answers for uiStyleRepository, a
// TXqvStyleRepository. Without one the look-ups answer nothing.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

#include "Xqv.Cli.Services.Api.h"
#include "Xqv.Cli.StyleRepository.h"
#include "Xqv.Cli.Types.h"  // TXqvStyle, TXqvStyleArray
#include "Xqv.RichText.Style.h"

class IXqvCliServiceUtils;
class IXqvServiceDebugLogging;


class IXqvCliServiceApiStyles : public virtual IXqvCliServiceApi {
 public:
  // The repository's template whose name equals the trimmed name (ASCII
  // letters without case), or nullptr. It belongs to the repository.
  virtual TRVStyleTemplate* GetStyleAsObject(const QString& aStyleName) = 0;
  // Every template whose name is not in aIgnoredList (without case), sorted
  // by name without case.
  virtual TXqvStyleArray GetStyleList(const QStringList& aIgnoredList) = 0;
  // aStyle: a TRVStyleTemplate* in a QVariant; anything else (a null
  // pointer too) is logged as an error and changes nothing.
  virtual void UpdateModifiedTextProperties(const QVariant& aStyle) = 0;
  virtual void UpdateModifiedParagraphProperties(const QVariant& aStyle) = 0;
};

class TXqvCliServiceApiStyles : public TXqvCliService, public IXqvCliServiceApiStyles {
 public:
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  TRVStyleTemplate* GetStyleAsObject(const QString& aStyleName) override;
  TXqvStyleArray GetStyleList(const QStringList& aIgnoredList) override;
  void UpdateModifiedTextProperties(const QVariant& aStyle) override;
  void UpdateModifiedParagraphProperties(const QVariant& aStyle) override;

 private:
  TRVStyleTemplate* TemplateOf(const QVariant& aStyle);
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
};

// Registers TXqvCliServiceApiStyles as the singleton of
// IXqvCliServiceApiStyles.
void RegisterServiceApiStyles(xqv::di::Container& aContainer);
