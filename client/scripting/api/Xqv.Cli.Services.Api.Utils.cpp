#include "Xqv.Cli.Services.Api.Utils.h"

#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.SysUtils.h"

void TXqvCliServiceApiUtils::Inject(xqv::di::Container& aContainer) {
  FSvcStrings = aContainer.TryResolve<IXqvCliServiceStrings>();
  FSvcUtils = aContainer.TryResolve<IXqvCliServiceUtils>();
}

// A container built without the two services is a set-up fault of the
// program; it is reported as such instead of dereferencing nothing.
IXqvCliServiceStrings& TXqvCliServiceApiUtils::Strings() {
  if (!FSvcStrings) throw EInvalidOperation(QStringLiteral("The strings service is not available"));
  return *FSvcStrings;
}
IXqvCliServiceUtils& TXqvCliServiceApiUtils::Utils() {
  if (!FSvcUtils) throw EInvalidOperation(QStringLiteral("The utility service is not available"));
  return *FSvcUtils;
}

QString TXqvCliServiceApiUtils::FilterAlphaNumericString(const QString& aStr, bool doKeepSpaces, bool doKeepUnderscore,
                                                         bool doKeepDash) {
  return Strings().FilterAlphaNumericString(aStr, doKeepSpaces, doKeepUnderscore, doKeepDash);
}
TColor TXqvCliServiceApiUtils::HexToTColor(const QString& sColor) { return Utils().HexToTColor(sColor); }
QString TXqvCliServiceApiUtils::HTMLDecode(const QString& S) { return Utils().HTMLDecode(S); }
QString TXqvCliServiceApiUtils::HTMLEncode(const QString& S) { return Utils().HTMLEncode(S); }
QString TXqvCliServiceApiUtils::HTMLEscape(const QString& S) { return Utils().HTMLEscape(S); }
QString TXqvCliServiceApiUtils::HTMLToText(const QString& HtmlInput) { return Utils().HTMLToText(HtmlInput); }
QString TXqvCliServiceApiUtils::IdnEncode(const QString& S) { return Utils().IdnEncode(S); }
QString TXqvCliServiceApiUtils::IdnDecode(const QString& S) { return Utils().IdnDecode(S); }
QString TXqvCliServiceApiUtils::JSEncode(const QString& S) { return Utils().JSEncode(S); }
QString TXqvCliServiceApiUtils::JSEscapeQuote(const QString& S) { return Utils().JSEscapeQuote(S); }
QString TXqvCliServiceApiUtils::MarkdownSlugify(const QString& Title) { return Strings().MarkdownSlugify(Title); }
QString TXqvCliServiceApiUtils::MarkdownSlugify(const QString& Title, QStringList& Seen) {
  return Strings().MarkdownSlugify(Title, Seen);
}
QString TXqvCliServiceApiUtils::TColorToHex(const QString& Color) { return Utils().TColorToHex(Color); }
QString TXqvCliServiceApiUtils::TColorToHex(TColor Color) { return Utils().TColorToHex(Color); }
QString TXqvCliServiceApiUtils::UrlEncode(const QString& S) { return Utils().UrlEncode(S); }
QString TXqvCliServiceApiUtils::UrlDecode(const QString& S) { return Utils().UrlDecode(S); }

void RegisterServiceApiUtils(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceApiUtils, TXqvCliServiceApiUtils>();
}
