#pragma once
// The control panel of the rich-text editing actions: the editor they work
// on (the edit widget that had the focus last) and the settings they share
// (dialog font, margin, file types, language of captions and hints).
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class TCustomRichView;
class TRVEditWidget;
class QWidget;

class TRVAControlPanel : public QObject {
 public:
  explicit TRVAControlPanel(QObject* aParent = nullptr);
  ~TRVAControlPanel() override;

  // The edit widget that had the focus last; null once it is destroyed.
  TRVEditWidget* DefaultWidget() const;
  TCustomRichView* DefaultControl() const;
  void SetDefaultWidget(TRVEditWidget* aWidget);
  // The default widget gave up the focus. It stays the target while the
  // focus is in a popup (a drop-down, a menu), in a command surface (the
  // ribbon, its command box) or outside the program, and goes once the
  // focus lands on another control.
  void ReleaseDefaultWidget(TRVEditWidget* aWidget);

  QFont DialogFont{QStringLiteral("Tahoma")};
  int DefaultMargin = 10;
  QString XMLFilter = QStringLiteral("XML Files (*.xml)|*.xml");
  QString HeaderText = QStringLiteral("- &p -");
  QString HeaderFontName = QStringLiteral("Arial");
  QString RVFDefaultExt = QStringLiteral("rvf");
  QString RVFFilter = QStringLiteral("RichView Format Files (*.rvf)|*.rvf");
  QString RVFFormatTitle = QStringLiteral("RichView Format");
  QString StyleFileDefaultExt = QStringLiteral("rvst");
  QString StyleFileFilter = QStringLiteral("RichView Styles (*.rvst)|*.rvst");

  // "English (US)", "German", "Spanish" or "French"; another name is refused
  // (false, the language stays).
  QString LanguageName() const { return FLanguage; }
  bool SetLanguageName(const QString& aName);
  static QStringList LanguageNames();
  // A caption or hint of the actions in the panel's language (the English
  // text when the translation has none).
  QString Translate(const QString& anEnglish) const;
  // The display name of a standard style template ("Normal", "heading 1",
  // ...) in the panel's language; other names come back as they are.
  QString StyleTemplateDisplayName(const QString& aName) const;

  // Asked before the picture dialog: an empty name lets the action show its
  // own dialog.
  std::function<void(TRVAControlPanel& aSender, QString& aFileName, bool& aHandled)> OnChoosePicture;
  // Every dialog the actions make, before it is shown.
  std::function<void(TRVAControlPanel& aSender, QWidget* aForm)> OnCreateForm;
  void DoCreateForm(QWidget* aForm);
  QString ChoosePicture();

  // The colour dialog of the actions: true with aColor when a colour was
  // chosen (clNone when aAllowNone and the user chose no colour). Unset, a
  // standard colour dialog is shown.
  std::function<bool(QWidget* aParent, quint32& aColor, bool aAllowNone)> OnChooseColor;
  bool ChooseColor(QWidget* aParent, quint32& aColor, bool aAllowNone = false);
  // The open dialog of the actions (filter in the "Title|*.ext|..." form):
  // the file chosen, or empty. Unset, a standard file dialog is shown.
  std::function<QString(QWidget* aParent, const QString& aFilter, const QString& aDefaultExt)> OnOpenFile;
  QString OpenFile(QWidget* aParent, const QString& aFilter, const QString& aDefaultExt);
  // A refusal the actions report to the user. Unset, a message box is shown.
  std::function<void(QWidget* aParent, const QString& aMessage)> OnError;
  void ShowError(QWidget* aParent, const QString& aMessage);

  // Raised when the default widget changes (also when it is destroyed) and
  // when the language changes.
  std::vector<std::function<void()>> OnDefaultWidgetChanged;
  std::vector<std::function<void()>> OnLanguageChanged;

 private:
  void FocusChanged(QWidget* anOld, QWidget* aNew);
  bool KeepsTarget(const QWidget* aFocus) const;
  QPointer<TRVEditWidget> FWidget;
  bool FReleasePending = false;
  QMetaObject::Connection FDestroyed;
  QString FLanguage = QStringLiteral("English (US)");
};
