#pragma once
// The running generator as the function layer sees it.
//
// The documentation generators (client/generators) derive their base from
// TXqvGeneratorAbstract and publish the generator whose compilation is
// running in CurrentGenerator for the time of that compilation (use
// TXqvCurrentGeneratorScope). The function layer reads it:
//   - CurrentGenerator != nullptr: a generation runs;
//   - Hook_HelpID: every help id the topic classes report passes through it;
//   - GetGeneratorInfo(): the current build (CurrentBuildId), the template
//     record and the counters that templates read;
//   - GetGeneratorCache(): the generated-topic lists, once built;
//   - the family interfaces, asked for with XqvGeneratorAs<I>():
//     IXqvGenerator_Script (generators that run templates: link formats and
//     the library item folder), IXqvGenerator_ScriptHtml (HTML, CHM, ePub,
//     Qt Help), IXqvGenerator_Markdown, IXqvGenerator_Report (Word, PDF),
//     and the markers of one output each: IXqvGenerator_Html,
//     IXqvGenerator_Chm, IXqvGenerator_Epub, IXqvGenerator_Word,
//     IXqvGenerator_Pdf;
//   - IXqvGenerator, which every generator answers: its kind, its output
//     folder, where a topic stands in the build (GetTopicLinkTarget), the
//     numbered counters, the progress handler of rich-text saves, the log
//     indentation and the built-in script runner;
//   - LogException: a failure into the running generation's log.
// The class side: each generator class has one class reference
// (TXqvGeneratorClass, usually TXqvGeneratorClassOf<G>) registered by kind in
// the generator registry (Xqv.Cli.Types.Generators); the template catalogue
// asks it for the class's built-in template variables.
//
// The generator subsystem extends these interfaces with the operations of
// its own (compile, cancel, output files, link formats); the operations
// listed here keep their meaning.
#include <QHash>
#include <QString>

#include <cstddef>
#include <memory>
#include <typeinfo>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.SysUtils.h"

class TXqvGeneratorAbstract;
class TXqvGeneratorInfo;
// Of the rich-text layer's save hooks (Xqv.RichText.SaveHooks.h).
enum class TRVLongOperation;
enum class TRVProgressStage;

// The generator's cache of the topics the build generates, built once at
// the start of a generation (implemented by the generator subsystem).
class IXqvCliServiceGeneratorCache : public virtual IXqvCliService {
 public:
  // Fills the four lists (with or without topics hidden in the table of
  // contents, each with or without the project topic) and reports ready.
  virtual void BuildCache() = 0;
  // Empties the lists and reports not ready.
  virtual void Clear() = 0;
  virtual bool IsCacheReady() = 0;
  virtual TXqvTopicsInfoArray GetTopicListGenerated(bool doExcludeHiddenInToc, bool aIncludingProjectTopic) = 0;
  // The next (previous) generated topic after (before) aTopicId whose
  // visibility is 0 (0 or 1 when doExcludeHiddenInToc is false); empty when
  // aTopicId is not listed or none follows (precedes).
  virtual QString GetTopicNextGenerated(const QString& aTopicId, bool doExcludeHiddenInToc) = 0;
  virtual QString GetTopicPreviousGenerated(const QString& aTopicId, bool doExcludeHiddenInToc) = 0;
  // The record of a generated topic (the list with every generated topic,
  // exact id); false, with an empty record, when the build does not
  // generate it.
  virtual bool GetTopicInfo(const QString& aTopicId, TXqvTopicsInfo& aTopicInfo) {
    aTopicInfo = TXqvTopicsInfo();
    for (const TXqvTopicsInfo& t : GetTopicListGenerated(false, true))
      if (t.Id == aTopicId) {
        aTopicInfo = t;
        return true;
      }
    return false;
  }
};

// Generators that run templates (the HTML family and Markdown): where
// library item files go and how links to topics and anchors are written.
// The defaults answer empty texts.
class IXqvGenerator_Script {
 public:
  virtual ~IXqvGenerator_Script() = default;
  // The absolute folder on disk into which the build's library item files
  // are written, ending with "/".
  virtual QString GetLibraryItemsExportPath() { return {}; }
  // The output's link formats, with the placeholders "%topicid%",
  // "%helpid%" and "%anchorname%" ("%helpid%.html",
  // "%helpid%.html#%anchorname%" for HTML, set per template).
  virtual QString GetLinkFormatTopic() { return {}; }
  virtual QString GetLinkFormatAnchor() { return {}; }
};

// HTML-family generators (HTML, CHM, ePub, Qt Help).
class IXqvGenerator_ScriptHtml : public virtual IXqvGenerator_Script {
 public:
  // A piece of the generated HTML: a topic's content under the topic id
  // followed by "-C", the project styles' CSS under "_Style"; empty when
  // there is no such piece.
  virtual QString GetHtmlPiece(const QString& aKey) = 0;
  // The template's HTML code for a custom tag kind and a key (a lower-case
  // file extension, "vimeo" or "youtube"); without such a tag in the
  // template, the tag list's built-in code (an iframe player for "vimeo"
  // and "youtube", a video element otherwise). The code holds the
  // placeholders "%LOCATION%", "%WIDTH%" and "%HEIGHT%". The default answers
  // an empty text.
  virtual QString GetTemplateHtmlTagContent(TXqvTemplateHtmlTagKind aKind, const QString& aKey) {
    (void)aKind;
    (void)aKey;
    return {};
  }
};

// Markers by which a generator tells its output; only their presence is
// asked for.
class IXqvGenerator_Html {
 public:
  virtual ~IXqvGenerator_Html() = default;
};
class IXqvGenerator_Chm {
 public:
  virtual ~IXqvGenerator_Chm() = default;
};
// The ePub generator (its HTML is XHTML).
class IXqvGenerator_Epub {
 public:
  virtual ~IXqvGenerator_Epub() = default;
};
class IXqvGenerator_Word {
 public:
  virtual ~IXqvGenerator_Word() = default;
};
class IXqvGenerator_Pdf {
 public:
  virtual ~IXqvGenerator_Pdf() = default;
};

// The Markdown generator.
class IXqvGenerator_Markdown {
 public:
  virtual ~IXqvGenerator_Markdown() = default;
  // The Markdown of the topic aKey, its title heading first; empty when the
  // topic has no text.
  virtual QString GetTopicMarkdown(const QString& aKey) = 0;
};

// The paginated report generators (Word, PDF).
class IXqvGenerator_Report {
 public:
  virtual ~IXqvGenerator_Report() = default;
  // The zero-based page being formatted.
  virtual int GetCurrentPageNumber() = 0;
  // The highest page number reached in the pass.
  virtual int GetTotalPageNumber() = 0;
};

// A counter library item numbered in the assembled document (its anchor's
// bookmark, caption, number, id, counter library item and topic), by
// counter item id; the generator's counter numbering fills the list.
using TXqvGeneratedCounter = TXqvGenerationCounterInfo;
using TXqvGeneratedCounterList = QHash<QString, TXqvGeneratedCounter>;

// What every generator answers (TXqvGeneratorAbstract implements it, so a
// running generator is always one).
class IXqvGenerator {
 public:
  virtual ~IXqvGenerator() = default;
  // The build kind word ("chm", "code", "epub", "html", "markdown", "mobi",
  // "pdf", "qthelp", "word").
  virtual QString Kind() const = 0;
  // The folder into which the build is written.
  virtual QString GetOutputPath() const = 0;
  // Whether the topic is generated in the build, with its title, its page
  // (zero-based; the report generators answer the page of the topic's
  // checkpoint "_topic_" + help id, the others -1) and its bookmark name
  // ("_topic_" + help id in reports). False leaves the outputs untouched.
  virtual bool GetTopicLinkTarget(const QString& aTopicId, QString& aTitle, int& aPage, QString& aBookmarkName) = 0;
  // The numbered counters of the assembled document (empty before the
  // counters are numbered).
  virtual const TXqvGeneratedCounterList& GetGeneratedCounterList() const = 0;
  // The progress handler of rich-text saves: "Progress: %d%%" as a volatile
  // log line (0 at the start, the percentage while running, 100 at the
  // end); a generator that can be cancelled raises its cancellation here.
  virtual void DoOnRvProgress(TRVLongOperation aOperation, TRVProgressStage aStage, int aPercentDone) = 0;
  // Indents the following log lines one level more (true) or less (false,
  // never below 0).
  virtual void LogIndent(bool aIndent) = 0;
  // Compiles and runs a script with the generator's built-in script engine
  // and answers what it printed; raises when compiling or running fails.
  virtual QString RunBuiltInScript(const QString& aScript, const QString& aName) = 0;
  // What drivers call (the generator pipeline implements them): request
  // cancellation of the running generation; compile with the stored output
  // file and template folder, or with the given ones; the output file; a log
  // line; the build to generate; the output file to write.
  virtual void Cancel() = 0;
  virtual bool Compile() = 0;
  virtual bool Compile(const QString& aFileName, const QString& aTemplatePath) = 0;
  virtual QString GetFileName() const = 0;
  virtual void Log(const QString& aLogLines, TXqvGeneratorLogType aLogType) = 0;
  virtual void SetAssociatedBuildId(const QString& aBuildId) = 0;
  virtual void SetFileName(const QString& Value) = 0;
};

// A generator class, named by reference (one object per class, alive for
// the whole run, compared by address).
class TXqvGeneratorClass {
 public:
  virtual ~TXqvGeneratorClass() = default;
  virtual QString ClassName() const = 0;
  // The build kind the class produces ("html", "chm", ...); empty for the
  // bases.
  virtual QString Kind() const = 0;
  // Appends the class's built-in template variables at the end of the list
  // (a class appends its parent's first).
  virtual void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) const = 0;
  // The virtual constructor: a new generator of the class, owned by the
  // caller.
  virtual std::unique_ptr<TXqvGeneratorAbstract> Create() const = 0;
};

class TXqvGeneratorAbstract : public IXqvGenerator {
 public:
  // Creates the generator's info (resolving the utility service).
  TXqvGeneratorAbstract();
  virtual ~TXqvGeneratorAbstract();
  TXqvGeneratorAbstract(const TXqvGeneratorAbstract&) = delete;
  TXqvGeneratorAbstract& operator=(const TXqvGeneratorAbstract&) = delete;

  // The class side, redeclared by each generator class: its kind and its
  // built-in template variables (call the parent's first).
  static QString ClassKind() { return {}; }
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) { (void)aVariableList; }
  // The class registered for a build kind (no sub-kind); null when none.
  static const TXqvGeneratorClass* GetGeneratorClassFromBuildKind(const QString& aBuildKind);

  // The build kind of the instance's class.
  QString Kind() const override = 0;
  // FOutputPath.
  QString GetOutputPath() const override { return FOutputPath; }
  // The base knows no topic (false).
  bool GetTopicLinkTarget(const QString& aTopicId, QString& aTitle, int& aPage, QString& aBookmarkName) override;
  // FGeneratedCounterList.
  const TXqvGeneratedCounterList& GetGeneratedCounterList() const override { return FGeneratedCounterList; }
  // Writes the progress line; no cancellation in the base.
  void DoOnRvProgress(TRVLongOperation aOperation, TRVProgressStage aStage, int aPercentDone) override;
  // Counts the level that LogIndentLevel() answers; WriteLogLine
  // implementations indent by it.
  void LogIndent(bool aIndent) override;
  int LogIndentLevel() const { return FLogIndent; }
  // The base has no script engine: raises Exception.
  QString RunBuiltInScript(const QString& aScript, const QString& aName) override;
  // The help id to publish for a topic; the base publishes the stored one.
  virtual QString Hook_HelpID(const QString& aTopicId, const QString& aOriginalHelpId);
  // Adds one to the info's LogInfoCount, LogWarningCount or LogErrorCount
  // for ltInfo, ltWarning or ltError, then hands the line to WriteLogLine.
  // An override calls this one.
  void Log(const QString& aLogLines, TXqvGeneratorLogType aLogType) override;
  // Without the generator pipeline: nothing to cancel, nothing compiled
  // (false), the output file FFileName kept as given.
  void Cancel() override {}
  bool Compile() override { return false; }
  bool Compile(const QString& aFileName, const QString& aTemplatePath) override {
    (void)aFileName;
    (void)aTemplatePath;
    return false;
  }
  QString GetFileName() const override { return FFileName; }
  void SetFileName(const QString& Value) override { FFileName = Value; }
  // While a generation runs, writes "An exception occurred: [ <class>:
  // <message> ]" into its log at error level; nothing otherwise.
  static void LogException(const Exception& E);

  // The state templates read, owned by the generator for its whole life.
  TXqvGeneratorInfo* GetGeneratorInfo() const { return FGeneratorInfo.get(); }
  // The generated-topic cache; null for a generator without one.
  IXqvCliServiceGeneratorCache* GetGeneratorCache() const { return FSvcGeneratorCache.get(); }
  // Stores the build id as the info's CurrentBuildId.
  void SetAssociatedBuildId(const QString& aBuildId) override;
  // Output files that the generation writes in the background are complete
  // on disk when this returns: called before a script reads or writes a
  // file by itself. The base writes nothing in the background.
  virtual void FinishPendingOutput() {}

 protected:
  // Where a log line goes (the generate window, the console).
  virtual void WriteLogLine(const QString& aLogLines, TXqvGeneratorLogType aLogType) = 0;

  // Back to indent level 0 (a new compilation).
  void ResetLogIndent() { FLogIndent = 0; }

  std::shared_ptr<IXqvCliServiceGeneratorCache> FSvcGeneratorCache;
  QString FFileName;
  QString FOutputPath;
  TXqvGeneratedCounterList FGeneratedCounterList;

 private:
  std::unique_ptr<TXqvGeneratorInfo> FGeneratorInfo;
  int FLogIndent = 0;
};

// The generator whose compilation is running; null otherwise.
extern TXqvGeneratorAbstract* CurrentGenerator;

// Publishes a generator as the running one for the scope's life and puts
// the previous value back on every way out.
class TXqvCurrentGeneratorScope {
 public:
  explicit TXqvCurrentGeneratorScope(TXqvGeneratorAbstract* aGenerator) : FPrevious(CurrentGenerator) {
    CurrentGenerator = aGenerator;
  }
  ~TXqvCurrentGeneratorScope() { CurrentGenerator = FPrevious; }
  TXqvCurrentGeneratorScope(const TXqvCurrentGeneratorScope&) = delete;
  TXqvCurrentGeneratorScope& operator=(const TXqvCurrentGeneratorScope&) = delete;

 private:
  TXqvGeneratorAbstract* FPrevious;
};

// The interface I of a generator (the running one by default); null when it
// does not offer it or no generation runs.
template <class I>
I* XqvGeneratorAs(TXqvGeneratorAbstract* aGenerator = CurrentGenerator) {
  if (!aGenerator) return nullptr;
  // Templates ask on every page, and a cast across the class tree walks it
  // each time. Where the interface lies in an object follows from the
  // object's class alone: the answer for the class asked last is kept (each
  // thread its own).
  struct TLast {
    const std::type_info* Class = nullptr;
    std::ptrdiff_t Offset = 0;
    bool Offered = false;
  };
  thread_local TLast last;
  const std::type_info* cls = &typeid(*aGenerator);
  if (last.Class != cls) {
    I* i = dynamic_cast<I*>(aGenerator);
    last = {cls, i ? reinterpret_cast<char*>(i) - reinterpret_cast<char*>(aGenerator) : 0, i != nullptr};
    return i;
  }
  return last.Offered ? reinterpret_cast<I*>(reinterpret_cast<char*>(aGenerator) + last.Offset) : nullptr;
}

// The class reference of a generator class G, which redeclares ClassKind()
// and AddCustomVariables() and has a default constructor.
template <class G>
class TXqvGeneratorClassOf final : public TXqvGeneratorClass {
 public:
  static const TXqvGeneratorClassOf& Instance() {
    static const TXqvGeneratorClassOf instance;
    return instance;
  }
  QString ClassName() const override { return XqvClassNameOf(typeid(G)); }
  QString Kind() const override { return G::ClassKind(); }
  void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) const override {
    G::AddCustomVariables(aVariableList);
  }
  std::unique_ptr<TXqvGeneratorAbstract> Create() const override { return std::make_unique<G>(); }

 private:
  TXqvGeneratorClassOf() = default;
};
