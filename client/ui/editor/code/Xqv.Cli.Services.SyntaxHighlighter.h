#pragma once
// TXqvCliServiceSyntaxHighlighter: the languages whose code can be
// highlighted, and the coloured form of a piece of code as a complete HTML or
// RTF document. Colours come from the language's built-in scheme, overridden
// by its scheme file (the language name with ".ini") from the user's
// "Syntax" folder, or else from the program's; the file is read at every
// call. The exported text uses the font of the settings section
// "SyntaxHighlighters" ("FontName", default "Consolas"; "FontSize",
// default 10).
#include <QIODevice>

#include <memory>

#include "Xqv.Cli.SynEdit.Highlighters.h"
#include "Xqv.Di.h"
#include "u_Cli_Func_Editor.Commands.h"

class IXqvCliOptionsSettings;
class IXqvServiceSettings;

inline constexpr char XqvSyntaxHighlightersSection[] = "SyntaxHighlighters";

class TXqvCliServiceSyntaxHighlighter : public TXqvCliService, public IXqvCliServiceSyntaxHighlighter {
 public:
  QString ServiceName() const override { return QStringLiteral("SyntaxHighlighter"); }
  void Inject(xqv::di::Container& aContainer) override;
  // Sorted by display name without regard to case.
  TXqvSyntaxHighlighterClassArray GetAvailableHighlighters() override;
  bool HighlightCodeToHTMLStream(const QString& aCode, const QString& aLanguageCode, QIODevice& aHTMLStream) override;
  bool HighlightCodeToRTFStream(const QString& aCode, const QString& aLanguageCode, QIODevice& aRTFStream) override;

 private:
  // The highlighter with its scheme, or null for an unknown language.
  std::unique_ptr<TXqvSynHighlighter> CreateHighlighter(const QString& aLanguageCode);
  bool Export(const QString& aCode, const QString& aLanguageCode, QIODevice& aStream, bool isHtml);
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
};

// Loads the language's scheme file from the user folder if it is there, else
// from the program's folder if it is there; true when one was read.
bool XqvLoadSynScheme(TXqvSynHighlighter& aHighlighter, const QString& aUserFolder, const QString& aSystemFolder);

// The exporters: the lines as a complete HTML document (font family in
// single quotes) and as an RTF document.
QByteArray XqvSynExportHtml(const TXqvSynHighlighter& aHighlighter, const QStringList& aLines, const QString& aFontName,
                            int aFontSize);
QByteArray XqvSynExportRtf(const TXqvSynHighlighter& aHighlighter, const QStringList& aLines, const QString& aFontName,
                           int aFontSize);

void RegisterServiceSyntaxHighlighter(xqv::di::Container& aContainer);
