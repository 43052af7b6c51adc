#pragma once
// The base of every content importer: one object imports one source file
// into the open project. It is created for the file, configured (parent
// topic, working folder, options of its own), run once with Import and freed
// by its creator. Import gives every importer the same frame: a progress line
// in the shared wait window, frozen data-aware controls, paused live
// spelling, a completion event and one way of telling the user about a
// failure (AddError).
#include <QString>

#include <functional>
#include <memory>

class IXqvCliFormWaitStatus;
class IXqvCliServiceUserNotification;

// One file that failed in an import run, and why.
struct TXqvImporterError {
  QString ErrorFile;
  QString ErrorMessage;
};

class TXqvImporterBase {
 public:
  explicit TXqvImporterBase(const QString& aFileName);
  virtual ~TXqvImporterBase();
  TXqvImporterBase(const TXqvImporterBase&) = delete;
  TXqvImporterBase& operator=(const TXqvImporterBase&) = delete;

  // Runs DoImport inside the standard frame and answers its result. An
  // exception from DoImport reaches the caller after the data controls are
  // unfrozen, live spelling resumed, Active cleared and OnComplete raised.
  virtual bool Import();

  bool Active() const { return FActive; }
  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& aValue) { FFileName = aValue; }
  // Working folder of importers that unpack the source first; empty lets the
  // importer pick one.
  const QString& OutputPath() const { return FOutputPath; }
  void SetOutputPath(const QString& aValue) { FOutputPath = aValue; }
  // The topic imported topics go under: the stored id while it names a
  // topic, else the project topic (so empty, unknown and deleted ids read as
  // the project topic).
  QString ParentTopic() const;
  void SetParentTopic(const QString& aValue) { FParentTopic = aValue; }
  // Raised once when Import ends, however it ends; the importer is Sender.
  std::function<void(TXqvImporterBase* Sender)> OnComplete;

 protected:
  // The importer's own work: true when the file was imported, false after
  // the failure was reported through AddError.
  virtual bool DoImport();
  // Shows a progress line; a position or maximum of -1 (or a position above
  // the maximum) shows a moving bar without an end.
  virtual void UpdateProgress(const QString& aText, int aPosition, int aMax);
  // Closes the wait window and shows the message as an error box (printed in
  // console mode).
  void AddError(const QString& aMessage);
  // The same for what an import could not keep as it stood: a warning box
  // (printed in console mode); the import itself succeeded.
  void AddWarning(const QString& aMessage);

  std::weak_ptr<IXqvCliFormWaitStatus> FSvcFormWaitStatus;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;

 private:
  bool FActive = false;
  QString FFileName;
  QString FOutputPath;
  QString FParentTopic;
};

class QObject;

// A hidden editor of the editor API for the length of a scope (destroyed
// however the scope is left); Editor() is nullptr when no editor API exists.
class TXqvImporterTempEditor {
 public:
  TXqvImporterTempEditor();
  ~TXqvImporterTempEditor();
  TXqvImporterTempEditor(const TXqvImporterTempEditor&) = delete;
  TXqvImporterTempEditor& operator=(const TXqvImporterTempEditor&) = delete;
  QObject* Editor() const { return FEditor; }

 private:
  QObject* FEditor = nullptr;
};
