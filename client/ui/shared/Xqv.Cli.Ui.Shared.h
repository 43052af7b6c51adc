#pragma once
// What the windows share with the general action module: its action list
// and image lists, the rich-text editing actions' control panel, the colour
// dialog, the insert-table settings and the current style template. The
// module's GUI part implements it and sets it up when it is made
// (XqvSetUiShared); before that, after the module has gone and in runs
// without that part (the console, a window tested alone) XqvUiShared() is
// null and the windows do without.
#include <QString>

class QAction;
class QColorDialog;
class QObject;
class TCustomRichView;
class TRVAControlPanel;
class TRVStyleTemplateCollection;
class TXqvImageList;
class TrvActionInsertTable;

class IXqvCliUiShared {
 public:
  virtual ~IXqvCliUiShared() = default;
  // The action of that name in the action list, or null.
  virtual QAction* Action(const QString& aName) const = 0;
  // One enabling pass over every action (also before a menu shows).
  virtual void UpdateActions() = 0;
  // Runs the named action when it is enabled, its state brought up to date
  // first; whether it ran.
  virtual bool RunActionIfEnabled(const QString& aName) = 0;
  // The main image lists (16 and 32 pixels, in the actions' order).
  virtual TXqvImageList* ilSmallImages() const = 0;
  virtual TXqvImageList* ilLargeImages() const = 0;
  // Copies one image into an image control (a QLabel); nothing for a null
  // object or an index outside the list.
  virtual void ImageListImageToCxImage(TXqvImageList* anImageList, int anImageIndex, QObject* aCxImage) = 0;
  virtual QColorDialog* ColorDialog() const = 0;
  // The editing actions' control panel, or null when the module has none of
  // its own.
  virtual TRVAControlPanel* ControlPanel() const = 0;
  // The editor that had the focus last (a topic or content editor), or null.
  virtual TCustomRichView* DefaultControl() const = 0;
  // True: the hyperlink action uses the standard form, not the module's.
  virtual void SetHyperlinkUseStandardAction(bool aValue) = 0;
  virtual int CurrentStyleTemplateId() const = 0;
  // Selects the style template with that id in the main window's gallery.
  virtual void SetCurrentStyleTemplateId(int aValue) = 0;
  // The insert-table command's settings, which new tables follow.
  virtual TrvActionInsertTable& ActionInsertTable() = 0;
};

IXqvCliUiShared* XqvUiShared();
// The general module sets itself at start and null when it goes.
void XqvSetUiShared(IXqvCliUiShared* aShared);

// The project's style templates (the style repository that the general
// module answers on the event bus), or null while none answers.
TRVStyleTemplateCollection* XqvProjectStyleTemplates();
