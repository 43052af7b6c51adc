#pragma once
// The project's style templates (Normal, the headings, quotes ...) between
// the project and the rich-text style sheet that the program's editors
// share: loaded when a project opens, stored before it is saved, reset to
// the default set for a new project, and announced on the event bus
// (OnStyleTemplatesChanged) whenever they changed.
//
// Stored form: the collection's key/value pairs (Xqv.RichText.StyleTemplates.h)
// as the section "Styles" of an INI document. In a project the document's
// lines are the list value of the project meta key "StyleTemplates"; a
// style file (".xqs") is such a document on disk. The default set is the
// file "default.xqs" of the user styles folder, else of the system styles
// folder, else the built-in standard set.
#include <QString>

#include <memory>

class IXqvCliOptionsSettings;
class IXqvCliServiceEvents;
class QObject;
class TRVStyle;
class TRVStyleTemplateCollection;
class TXqvIniDocument;

class TXqvStyles {
 public:
  TXqvStyles();
  ~TXqvStyles();
  TXqvStyles(const TXqvStyles&) = delete;
  TXqvStyles& operator=(const TXqvStyles&) = delete;

  // The style-file extension of the style files and the styles dialog.
  static QString StyleFileExtension() { return QStringLiteral(".xqs"); }

  // Replaces the style templates of aRVStyle with the open project's; a
  // project that stores none gets the default set. Raises the change event
  // at the end (and once more from the reset when the default set was
  // taken). Nothing without a style sheet.
  void _LoadFromProject(TRVStyle* aRVStyle);
  // Stores the style templates as the open project's (nothing when no
  // project is open or without a style sheet).
  void _SaveToProject(TRVStyle* aRVStyle);
  // Replaces the style templates with the default set; with doNotify the
  // change event follows, also when reading the style file failed (the
  // failure then passes on). Nothing without a style sheet.
  void _ResetStyleTemplates(TRVStyle* aRVStyle, bool doNotify);
  // Raises the change event; Sender is not used.
  void _NotifyStyleTemplatesChange(QObject* Sender = nullptr);

  // The section "Styles" of an INI document, read (replacing the whole
  // collection) and written (replacing the section).
  static void LoadStyleTemplatesFromIni(TRVStyleTemplateCollection& aTemplates, const TXqvIniDocument& aIni);
  static void SaveStyleTemplatesToIni(const TRVStyleTemplateCollection& aTemplates, TXqvIniDocument& aIni);
  // Style files: an absent file reads as an empty collection, one that
  // cannot be read raises EInOutError, as does a failed save (which keeps the
  // previous file).
  static void LoadStyleFile(TRVStyleTemplateCollection& aTemplates, const QString& aPath);
  static void SaveStyleFile(const TRVStyleTemplateCollection& aTemplates, const QString& aPath);
  // Appends the built-in standard set (44 templates) in its order.
  static void AddBuiltInStyleTemplates(TRVStyleTemplateCollection& aTemplates);

 private:
  std::shared_ptr<IXqvCliOptionsSettings> Options();

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
};

extern TXqvStyles* XqvStyles;
