#pragma once
// The text conversions that template scripts reach through XqvUtils (HTML
// and JavaScript escaping, URLs, international domain names, Markdown heading
// anchors, colours, identifier filters), as one program-wide service. It
// converts nothing itself: each operation returns what the utility service or
// the string service returns for the same arguments.
#include <QString>
#include <QStringList>

#include <memory>

#include "Xqv.Cli.Services.Api.h"
#include "Xqv.Types.h"

class IXqvCliServiceStrings;
class IXqvCliServiceUtils;

class IXqvCliServiceApiUtils : public virtual IXqvCliServiceApi {
 public:
  virtual QString FilterAlphaNumericString(const QString& aStr, bool doKeepSpaces, bool doKeepUnderscore,
                                           bool doKeepDash) = 0;
  virtual TColor HexToTColor(const QString& sColor) = 0;
  virtual QString HTMLDecode(const QString& S) = 0;
  virtual QString HTMLEncode(const QString& S) = 0;
  virtual QString HTMLEscape(const QString& S) = 0;
  virtual QString HTMLToText(const QString& HtmlInput) = 0;
  virtual QString IdnEncode(const QString& S) = 0;
  virtual QString IdnDecode(const QString& S) = 0;
  virtual QString JSEncode(const QString& S) = 0;
  virtual QString JSEscapeQuote(const QString& S) = 0;
  virtual QString MarkdownSlugify(const QString& Title) = 0;
  // Unique against Seen, which it updates.
  virtual QString MarkdownSlugify(const QString& Title, QStringList& Seen) = 0;
  virtual QString TColorToHex(const QString& Color) = 0;
  virtual QString TColorToHex(TColor Color) = 0;
  virtual QString UrlEncode(const QString& S) = 0;
  virtual QString UrlDecode(const QString& S) = 0;
};

class TXqvCliServiceApiUtils : public TXqvCliService, public IXqvCliServiceApiUtils {
 public:
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  QString FilterAlphaNumericString(const QString& aStr, bool doKeepSpaces, bool doKeepUnderscore,
                                   bool doKeepDash) override;
  TColor HexToTColor(const QString& sColor) override;
  QString HTMLDecode(const QString& S) override;
  QString HTMLEncode(const QString& S) override;
  QString HTMLEscape(const QString& S) override;
  QString HTMLToText(const QString& HtmlInput) override;
  QString IdnEncode(const QString& S) override;
  QString IdnDecode(const QString& S) override;
  QString JSEncode(const QString& S) override;
  QString JSEscapeQuote(const QString& S) override;
  QString MarkdownSlugify(const QString& Title) override;
  QString MarkdownSlugify(const QString& Title, QStringList& Seen) override;
  QString TColorToHex(const QString& Color) override;
  QString TColorToHex(TColor Color) override;
  QString UrlEncode(const QString& S) override;
  QString UrlDecode(const QString& S) override;

 private:
  IXqvCliServiceStrings& Strings();
  IXqvCliServiceUtils& Utils();
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
};

// Registers TXqvCliServiceApiUtils as the singleton of IXqvCliServiceApiUtils.
void RegisterServiceApiUtils(xqv::di::Container& aContainer);
