#pragma once
// Text rules that several parts of the main program must apply the same way:
// counter captions (plain, or as WordprocessingML sequence fields), Markdown
// heading slugs, accent stripping and character filters for identifiers,
// file-dialog filter strings, the Vimeo address test, a small in-memory
// string repository, string holder objects for list entries, and the start
// of the string system (clipboard formats and a few program-wide values).
#include <QString>
#include <QStringList>

#include <functional>

#include "Xqv.Cli.Services.Strings.Intf.h"

void RegisterServiceStrings(xqv::di::Container& aContainer);

// --- What the string system needs of the localization ------------------------

// The shell fills this in when the localization service is up, before it
// calls InitStringSystem.
struct TXqvStringsLocalizationHook {
  // True once the localization service is initialised; InitStringSystem
  // refuses to run before (as it does while no hook is set).
  std::function<bool()> IsInitialized;
  // The update-check address for the interface language, with "%s" for the
  // program version; empty (or no function) takes cXqvUpdateCheckAddress.
  std::function<QString()> UpdateCheckAddress;
};
void SetStringsLocalizationHook(TXqvStringsLocalizationHook aHook);

inline constexpr const char* cXqvProductWebSite = "https://www.scrivane.example/";
inline constexpr const char* cXqvUpdateCheckAddress = "https://www.scrivane.example/update-check?version=%s";
inline constexpr const char* cXqvVimeoHost = "vimeo.com";

// --- Program-wide values that InitStringSystem sets ---------------------------

struct TXqvStringSystemValues {
  // The clipboard formats of topics and of library items, as MIME types.
  QString ClipboardFormatTopic;
  QString ClipboardFormatPipeCS;
  // "10.0.0.1"
  QString ProgramVersion;
  // The screen's pixels per inch, and that divided by 72 (points to pixels).
  int PixelsPerInch = 96;
  double PixelsPerPoint = 96.0 / 72.0;
  QString UpdateCheckLink;
  // The footer of the preview web server's pages (HTML).
  QString WebServerFooter;
};
const TXqvStringSystemValues& XqvStringSystem();
