#pragma once
// The ribbon's property edits: the current topic's description, help id,
// help context and header/footer texts with the check states of its kind,
// header, footer and visibility; the font name and size boxes that follow
// the caret and apply to the selection; the "Format" tab's picture
// properties that follow the picture at the caret; and the two contextual
// tabs. Edits the user makes are written back at once; values the window
// puts into the boxes are never taken for user edits.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Types.h"

class QObject;
class IXqvCliServiceDevExpress;
class IXqvCliServiceEvents;
class TCustomRVItemInfo;
class TFontInfo;
class TRVEditWidget;
class TXqvBarEdit;
class TXqvBarManager;
class TXqvEditor;
class TXqvMainRibbon;
class TmodGeneralGui;

class TXqvMainTopicTools {
 public:
  TXqvMainTopicTools(TXqvMainRibbon& aRibbon, TmodGeneralGui& aGeneral);
  ~TXqvMainTopicTools();
  TXqvMainTopicTools(const TXqvMainTopicTools&) = delete;
  TXqvMainTopicTools& operator=(const TXqvMainTopicTools&) = delete;

  QString CurrentTopicId() const { return FCurrentTopicId; }

  // ---- topic tools
  // Loads the edits and check states from the current topic.
  void UpdateTopicTools();
  void edBarTopicDescriptionPropertiesEditValueChanged();
  void edBarTopicIdPropertiesEditValueChanged();
  void edBarHelpContextPropertiesEditValueChanged();
  void edBarTopicHeaderCustomTextPropertiesValidate();
  void edBarTopicFooterCustomTextPropertiesValidate();
  void DoOnTopicDescriptionChanged(const QString& aTopicId, const QString& aNew);
  void DoOnTopicHelpIdChanged(const QString& aTopicId, const QString& aNew);
  void DoOnTopicHelpContextChanged(const QString& aTopicId, int aNew);

  // ---- font tools
  void barComboFontNamePropertiesChange();
  void barComboFontSizeChange();
  void DoOnUICurrentEditorFontChanged(const QString& aFontName, double aFontSize);
  void DoOnAfterProjectNew();
  void DoOnAfterProjectOpen();
  void DoOnBeforeProjectSave();
  // The size box's text as half points (half to even); below 1 for a text
  // that is no number or a size under half a point.
  static int HalfPointsOf(const QString& aText);
  // Raised instead of the system beep (tests listen here).
  std::function<void()> OnBeep;

  // ---- picture tools
  void UpdatePictureInfo();
  void UpdatePictureInfo_WidthAndHeight();
  void DoOnUIResetPreviouslySelectedTopicEditorItem();
  void barEdPictureWidthChange();
  void barEdPictureHeightChange();
  void barEdPicturePaddingChange();
  void barEdPictureMarginsLeftRightChange();
  void barEdPictureMarginsTopBottomChange();
  void barEdImageIdPropertiesValidate();
  void barEdPictureAltTextPropertiesValidate();
  void barEdPictureClassesPropertiesValidate();
  // How often the picture tools were loaded from a picture.
  int PictureLoads() const { return FPictureLoads; }

  // ---- contextual tabs
  void DoOnTopicEditorContextToolsChanged(const TXqvEventEditorContext& aContext);

 private:
  TXqvBarEdit* Edit(const char* aName) const;
  QString Text(const char* aName) const;
  void SetText(const char* aName, const QString& aText);
  void Check(const char* const* aActions, int aCount, int aValue);
  QObject* DefaultEditor() const;
  TRVEditWidget* DefaultWidget() const;
  bool ApplyFont(const std::function<void(TFontInfo&)>& aChange);
  void Beep();
  void LoadPictureTools(QObject* anEditor, bool doAll);
  void SetPictureText(const char* anEdit, void (TXqvEditor::*aSet)(QObject*, const QString&));
  void SetPictureInt(const char* anEdit, const std::function<void(QObject*, int)>& aSet);
  void Guarded(const char* aWhere, const std::function<void()>& aWork);

  TXqvMainRibbon& FRibbon;
  TmodGeneralGui& FGeneral;
  TXqvBarManager* FManager;
  std::shared_ptr<IXqvCliServiceEvents> FEvents;
  std::shared_ptr<IXqvCliServiceDevExpress> FDevExpress;
  QString FCurrentTopicId;
  bool FUpdatingFontCombo = false;
  bool FUpdatingPictureTools = false;
  const TCustomRVItemInfo* FPreviouslySelectedItemInTopicEditor = nullptr;
  int FPictureLoads = 0;
  std::vector<std::function<void()>> FUnsubscribe;
};
