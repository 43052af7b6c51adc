#pragma once
// The WinHelp importer: a compiled help file (".hlp") is turned into its
// sources by an external decompiler ("helpdeco/helpdeco" in the program's
// vendors folder) in a working folder: a help project file (".hpj"), RTF
// topic files and the pictures. Import reads the project file (title,
// copyright, index separators, the topic files, the context-number map),
// makes a picture library item of every ".bmp" and ".wmf" of the folder, then
// reads each RTF file into a hidden editor: one topic per WinHelp topic (its
// "#", "$" and "K" footnotes before a page break), the index keywords, the
// jumps (visible text followed by hidden text naming the target) as topic
// links, and each topic's part of the document as its content. The topics
// become the last children of ParentTopic in the order of the files.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "u_Cli_ImporterBase.h"

class IXqvCliOptionsSettings;
class IXqvCliServiceGraphics;
class IXqvServiceDebugLogging;
class IXqvServiceFiles;
class TCustomRVData;
class TCustomRVItemInfo;
class TCustomRichViewEdit;

// One WinHelp topic.
class TXqvImporterWinhelpTopicInfo {
 public:
  QString Help_TopicId;         // the "#" footnote
  QString Help_TopicName;       // the "$" footnote
  QStringList Help_TopicKeywords;   // the "K" footnote, split at ";"
  int Help_TopicContextNb = -1;     // from the project file's map
  QString XQV_TopicId;          // the project topic made for it
  // Item numbers in the loaded document.
  int RVF_Title_StartItemNo = -1;
  int RVF_Content_StartItemNo = -1;
  int RVF_Content_EndItemNo = -1;
  int RVF_Content_EndItemOffs = -1;
};

class TXqvImporterWinhelpTopicInfoList {
 public:
  int Count() const { return int(FItems.size()); }
  TXqvImporterWinhelpTopicInfo& operator[](int anIndex) const { return *FItems[size_t(anIndex)]; }
  void Clear() { FItems.clear(); }
  // The info whose id equals aHelpTopicId with blanks and "%" trimmed from
  // both ends, letter case ignored; -1 when none.
  int GetTopicIndex(const QString& aHelpTopicId) const;
  // That index, or the index of a new info with the id as given.
  int CreateOrGetTopic(const QString& aHelpTopicId);
  void SetTopic_Help_TopicContextNb(const QString& aHelpTopicId, int aContextNb);
  void SetTopic_Help_TopicName(const QString& aHelpTopicId, const QString& aName);
  // Splits at ";" and appends every part that is not blank, trimmed.
  void SetTopic_Help_TopicKeywords(const QString& aHelpTopicId, const QString& aKeywords);
  void SetTopic_XQV_TopicId(const QString& aHelpTopicId, const QString& aTopicId);
  void SetTopic_RVF_Title_Position(const QString& aHelpTopicId, int anItemNo);
  void SetTopic_RVF_Content_Position(const QString& aHelpTopicId, int aStartItemNo, int anEndItemNo,
                                     int anEndItemOffs);

 private:
  std::vector<std::unique_ptr<TXqvImporterWinhelpTopicInfo>> FItems;
};

class TXqvImporterWinhelp : public TXqvImporterBase {
 public:
  explicit TXqvImporterWinhelp(const QString& aFileName);
  ~TXqvImporterWinhelp() override;

  // The decompiler: "helpdeco/helpdeco" in the program's vendors folder
  // (its path whether it exists or not; empty without the options).
  QString Decompiler() const;
  const TXqvImporterWinhelpTopicInfoList& TopicList() const { return FTopicList; }
  const QHash<QString, QString>& ImportedLibItems() const { return FImportedLibItems; }

 protected:
  bool DoImport() override;

 private:
  bool DoDecompileHlp(QString& anOutput);
  void DoParseHPJFile();
  void DoImportPictures();
  bool DoParseRTFFiles();
  bool DoParseRTFFile(const QString& aPath);
  void DoPreprocessRTF(const QString& aPath);
  void DoCreateTopics(TCustomRichViewEdit& anEditor);
  void DoCreateTopic(TCustomRichViewEdit& anEditor, int aStartItemNo, int aPosition, int aMax);
  void DoCreateKeywords(const TXqvImporterWinhelpTopicInfo& aTopicInfo);
  // Turns the jumps of the document into topic links. doPendingOnly: only
  // the jumps left unresolved by the first reading (no link, or a link to no
  // topic); answers whether one changed.
  bool DoConvertLinks(TCustomRichViewEdit& anEditor, bool doPendingOnly = false);
  // Once every file is read: the jumps to topics of later files.
  void DoConvertPendingLinks();
  void DoSetTopicsContent(TCustomRichViewEdit& anEditor);
  void DoSaveTopicContent(TCustomRichViewEdit& anEditor, int aFirstItemNo, int aLastItemNo, int aLastItemOffs,
                          int anIndex, int aMax);
  QString DoGetLinkTitle(const TCustomRVData& aRVData, int anItemNo) const;
  static QString DoGetValidLink(const QString& aText);
  // The picture item a "XQVBMP name" field stands for, or nullptr.
  std::unique_ptr<TCustomRVItemInfo> DoReadPictureField(TCustomRichViewEdit& anEditor, const QString& anInstruction);
  // The working folder with a final "/".
  QString Folder() const;
  // Runs a step, logging an exception under the step's name before it
  // passes on.
  template <class F>
  auto Traced(const char* aStep, F&& aBody) -> decltype(aBody());

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvCliServiceGraphics> FSvcGraphics;
  // Picture file name with extension (compared exactly) -> library item.
  QHash<QString, QString> FImportedLibItems;
  // The characters that separate the levels of a keyword.
  QString FIndexSeparators;
  TXqvImporterWinhelpTopicInfoList FTopicList;
  // The project file's topic files (letter case ignored when compared).
  QStringList FRtfFiles;
  // The infos whose topics the file being read made.
  QSet<int> FTopicsOfFile;
  // A jump named a topic that was not read yet.
  bool FPendingLinks = false;
};
