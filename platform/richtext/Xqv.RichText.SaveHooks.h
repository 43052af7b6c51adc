#pragma once
// The events that a root document offers to the writers' callers: link
// targets, item and picture output, extra code in the HTML page and in the
// RTF and DOCX documents, and progress.
// A control (or the program's editor helper) binds them; every writer reaches
// them through the document's root. An unbound event leaves the writer to its
// default.
#include "Xqv.RichText.Data.h"

#include <QByteArray>
#include <QString>

#include <functional>

enum class TRVSaveFormat { rvsfText, rvsfHTML, rvsfRTF, rvsfRVF, rvsfDocX, rvsfMarkdown };
// Areas of an HTML page that may receive extra code.
enum class TRVHTMLSaveArea { rv_thms_Head, rv_thms_BodyAttribute, rv_thms_Body, rv_thms_End, rv_thms_HtmlAttribute };
// Places of an RTF document that may receive extra code.
enum class TRVRTFSaveArea {
  rv_rtfs_TextStyle, rv_rtfs_ParaStyle, rv_rtfs_ListStyle, rv_rtfs_StyleTemplate, rv_rtfs_StyleTemplateText,
  rv_rtfs_CellProps, rv_rtfs_RowProps, rv_rtfs_Doc
};
// Places of a DOCX package that may receive extra WordprocessingML.
enum class TRVDocXSaveArea {
  rv_docxs_TextStyle, rv_docxs_ParaStyle, rv_docxs_SectProps, rv_docxs_Settings, rv_docxs_CoreProperties,
  rv_docxs_ListStyle, rv_docxs_StyleTemplate, rv_docxs_StyleTemplateText, rv_docxs_StyleTemplatePara
};
enum class TRVLongOperation { rvloLoading, rvloHTMLWrite, rvloRTFWrite, rvloDocXWrite, rvloMarkdownWrite };
enum class TRVProgressStage { rvpstgStarting, rvpstgRunning, rvpstgEnding };

// The events of the writers, one type each; a control's events are these
// (TCustomRichView hands them to its document's hook set).
// Target and extra attributes of hyperlink number aId (item aItemNo).
using TRVWriteHyperlinkEvent = std::function<void(int aId, TCustomRVData& aData, int aItemNo, TRVSaveFormat aFormat,
                                                  QString& aTarget, QString& aExtras)>;
// Replaces an item's output with aOutStr when aDoDefault is turned off.
using TRVSaveItemToFileEvent = std::function<void(const QString& aPath, TCustomRVData& aData, int aItemNo,
                                                  TRVSaveFormat aFormat, bool aUnicode, QString& aOutStr,
                                                  bool& aDoDefault)>;
// The location of a document picture (aItemNo -1: the background picture).
using TRVHTMLSaveImageEvent = std::function<void(TCustomRVData* aData, int aItemNo, const QString& aPath,
                                                 TRVColor aBackgroundColor, QString& aLocation, bool& aDoDefault)>;
// Saves a picture (encoded data and its format, the extension without dot).
using TRVSaveImageEvent = std::function<void(const QByteArray& aGraphicData, const QString& aGraphicFormat,
                                             TRVSaveFormat aFormat, const QString& aPath, const QString& aImagePrefix,
                                             int& aImageSaveNo, QString& aLocation, bool& aDoDefault)>;
using TRVProgressEvent = std::function<void(TRVLongOperation aOperation, TRVProgressStage aStage, int aPercentDone)>;

class TRVSaveHooks : public TRVDocumentHooks {
 public:
  TRVWriteHyperlinkEvent OnWriteHyperlink;
  TRVSaveItemToFileEvent OnSaveItemToFile;
  std::function<void(TRVHTMLSaveArea aArea, bool aCSSVersion, QString& aHTMLCode)> OnSaveHTMLExtra;
  std::function<void(TCustomRVData& aData, int aItemNo, bool aParaStart, bool aCSSVersion, QString& aHTMLCode)>
      OnSaveParaToHTML;
  TRVHTMLSaveImageEvent OnHTMLSaveImage;
  TRVSaveImageEvent OnSaveImage2;
  // Export id and name of an item.
  std::function<void(TCustomRVData& aData, int aItemNo, TRVSaveFormat aFormat, QString& aId, QString& aName)>
      OnWriteObjectProperties;
  // Raw RTF written at a fixed place (GetExtraRTFCode): aObject is the style,
  // list style, template, cell or table the place belongs to (nullptr for the
  // document), aIndex1 and aIndex2 its numbers (-1 when unused). The code is
  // written as it is, in the ANSI code page.
  std::function<void(TRVRTFSaveArea aArea, const void* aObject, int aIndex1, int aIndex2, bool aInStyleSheet,
                     QString& aRTFCode)>
      OnSaveRTFExtra;
  // Extra WordprocessingML written at a fixed place (GetExtraDocXCode):
  // aObject is the text, paragraph or list style, the style template or the
  // document the place belongs to (nullptr for the package's parts), aIndex1
  // and aIndex2 its numbers (-1 when unused). The code is written as it is,
  // in UTF-8, so it must be well-formed where it stands.
  std::function<void(TRVDocXSaveArea aArea, const void* aObject, int aIndex1, int aIndex2, QString& aCode)>
      OnSaveDocXExtra;
  TRVProgressEvent OnProgress;
};

// The hook set of aData's root, or nullptr when the root has none.
TRVSaveHooks* RVSaveHooksOf(const TCustomRVData& aData);

// A writer may save stretches of a long document on other threads, each
// apart from the walk that owns the document. A hook that reads what that
// walk changes as it goes (the topic being saved, say), or state that only
// the owning thread may touch, must not answer in such a stretch: it asks for
// the stretch to be saved again in the owning walk.
// Whether this thread is saving such a stretch now.
bool RVSavingAway();
// Makes the stretch this thread is saving be saved again by the owning walk
// (nothing outside such a stretch).
void RVRefuseSavingAway();
// While it lives, this thread saves a stretch apart; a refusal sets aRefused.
class TRVSavingAwayScope {
 public:
  explicit TRVSavingAwayScope(bool& aRefused);
  ~TRVSavingAwayScope();
  TRVSavingAwayScope(const TRVSavingAwayScope&) = delete;
  TRVSavingAwayScope& operator=(const TRVSavingAwayScope&) = delete;

 private:
  bool* FOuter;
};
