// The global functions of "XqvApi" and the class TXqvUtils: text
// conversions handed to the utility and string services unchanged.
#include "Xqv.Cli.Services.Api.Utils.h"
#include "Xqv.Cli.Services.Scripter.Dws.Api.h"
#include "Xqv.Cli.Services.Scripter.Dws.Binding.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Di.h"

using namespace xqv::script;

namespace {

template <class I>
I& Required(const std::shared_ptr<I>& aService, const char* aWhat) {
  if (!aService) throw TXqvScriptError(QStringLiteral("The %1 service is not available").arg(QLatin1String(aWhat)));
  return *aService;
}

IXqvCliServiceStrings& StringsNow() {
  return Required(xqv::di::GlobalContainer().TryResolve<IXqvCliServiceStrings>(), "strings");
}

}  // namespace

TDwsReg_Functions::TDwsReg_Functions() : FSvcUtils(xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUtils>()) {}

void TDwsReg_Functions::DoRegister() {
  const auto u = [this]() -> IXqvCliServiceUtils& { return Required(FSvcUtils, "utility"); };
  DeclareApiFunctions(
      U(), {
               Fn("HTMLEncode", {P("AStr", "String")}, "String", Static([u](QString s) { return u().HTMLEncode(s); })),
               Fn("HTMLDecode", {P("AStr", "String")}, "String", Static([u](QString s) { return u().HTMLDecode(s); })),
               Fn("HTMLEscape", {P("S", "String")}, "String", Static([u](QString s) { return u().HTMLEscape(s); })),
               Fn("HTMLToText", {P("HtmlInput", "String")}, "String", Static([u](QString s) { return u().HTMLToText(s); })),
               Fn("JSEncode", {P("S", "String")}, "String", Static([u](QString s) { return u().JSEncode(s); })),
               Fn("JSEscapeQuote", {P("S", "String")}, "String", Static([u](QString s) { return u().JSEscapeQuote(s); })),
               Fn("HexToTColor", {P("sColor", "String")}, "TColor",
                  Static([u](QString s) { return qint64(u().HexToTColor(s)); })),
               Fn("TColorToHex", {P("Color", "TColor")}, "String",
                  Static([u](qint64 c) { return u().TColorToHex(TColor(c)); }))
                   .Overloaded(),
               Fn("TColorToHex", {P("Color", "String")}, "String", Static([u](QString c) { return u().TColorToHex(c); }))
                   .Overloaded(),
               Fn("FilterString", {P("aStr", "String"), P("doKeepSpaces", "Boolean", false)}, "String",
                  Static([](QString s, bool spaces) { return StringsNow().FilterAlphaNumericString(s, spaces, true, false); })),
               Fn("FilterAlphaNumericString",
                  {P("aStr", "String"), P("doKeepSpaces", "Boolean", false), P("doKeepUnderscore", "Boolean", true),
                   P("doKeepDash", "Boolean", false)},
                  "String", Static([](QString s, bool spaces, bool underscore, bool dash) {
                    return StringsNow().FilterAlphaNumericString(s, spaces, underscore, dash);
                  })),
           });
}

TDwsReg_XqvUtils::TDwsReg_XqvUtils()
    : FSvcApiUtils(xqv::di::GlobalContainer().TryResolve<IXqvCliServiceApiUtils>()) {}

void TDwsReg_XqvUtils::DoRegister() {
  const auto a = [this]() -> IXqvCliServiceApiUtils& { return Required(FSvcApiUtils, "API utility"); };
  // The handlers never look at the instance: XqvUtils has no object.
  DeclareApiClass(
      U(), {"TXqvUtils", "TObject", true,
            {
                Fn("FilterAlphaNumericString",
                   {P("aStr", "String"), P("doKeepSpaces", "Boolean", false), P("doKeepUnderscore", "Boolean", true),
                    P("doKeepDash", "Boolean", false)},
                   "String", Static([a](QString s, bool spaces, bool underscore, bool dash) {
                     return a().FilterAlphaNumericString(s, spaces, underscore, dash);
                   })),
                Fn("HexToTColor", {P("sColor", "String")}, "TColor",
                   Static([a](QString s) { return qint64(a().HexToTColor(s)); })),
                Fn("HTMLEncode", {P("AStr", "String")}, "String", Static([a](QString s) { return a().HTMLEncode(s); })),
                Fn("HTMLDecode", {P("AStr", "String")}, "String", Static([a](QString s) { return a().HTMLDecode(s); })),
                Fn("HTMLEscape", {P("S", "String")}, "String", Static([a](QString s) { return a().HTMLEscape(s); })),
                Fn("HTMLToText", {P("HtmlInput", "String")}, "String", Static([a](QString s) { return a().HTMLToText(s); })),
                Fn("IdnDecode", {P("S", "String")}, "String", Static([a](QString s) { return a().IdnDecode(s); })),
                Fn("IdnEncode", {P("S", "String")}, "String", Static([a](QString s) { return a().IdnEncode(s); })),
                Fn("JSEncode", {P("S", "String")}, "String", Static([a](QString s) { return a().JSEncode(s); })),
                Fn("MarkdownSlugify", {P("Title", "String")}, "String",
                   Static([a](QString t) { return a().MarkdownSlugify(t); }))
                    .Overloaded(),
                // Seen is read, made unique against and written back.
                Fn("MarkdownSlugify", {P("Title", "String"), V("Seen", "array of String")}, "String",
                   TDwsReg_ObjectExposer::Handler([a](TXqvScriptCallInfo& c) {
                     QStringList seen = TArg<QStringList>::Read(c, 1);
                     c.SetResult(a().MarkdownSlugify(c.AsString(0), seen));
                     c.SetVar(1, QVariant(seen));
                   }))
                    .Overloaded(),
                Fn("TColorToHex", {P("Color", "TColor")}, "String",
                   Static([a](qint64 c) { return a().TColorToHex(TColor(c)); }))
                    .Overloaded(),
                Fn("TColorToHex", {P("Color", "String")}, "String", Static([a](QString c) { return a().TColorToHex(c); }))
                    .Overloaded(),
                Fn("UrlEncode", {P("S", "String")}, "String", Static([a](QString s) { return a().UrlEncode(s); })),
                Fn("UrlDecode", {P("S", "String")}, "String", Static([a](QString s) { return a().UrlDecode(s); })),
            }});
}
