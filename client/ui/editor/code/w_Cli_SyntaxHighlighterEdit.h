#pragma once
// TwinSyntaxHighlighterEdit: per language and per attribute, the foreground
// and background colours and the font style used when code is highlighted.
// Each language's highlighter carries its current scheme (the user's file,
// else the program's, else the built-in colours); the changed ones are
// written as whole scheme files into the user's "Syntax" folder on OK (or on
// Yes when Cancel asks). The program's schemes are never written. Callers
// create it, show it modally and release it.
#include <QString>

#include <memory>
#include <vector>

#include "Xqv.Cli.SynEdit.Highlighters.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class IXqvCliOptionsSettings;
class IXqvCliServiceSyntaxHighlighter;
class IXqvCliServiceUserNotification;
class QCheckBox;
class QGroupBox;
class QListWidget;
class TXqvSynColorBox;

class TwinSyntaxHighlighterEdit : public TXqvForm, public IXqvCliFormSyntaxHighlighterEdit {
 public:
  explicit TwinSyntaxHighlighterEdit(QWidget* aParent = nullptr);
  ~TwinSyntaxHighlighterEdit() override;

  // Empties the lists and loads every language with its scheme.
  void LoadHighlighters();
  // Writes every changed language's scheme into the user folder; the
  // failure text, empty on success.
  QString SaveHighlighters();
  TXqvSynHighlighter* CurrentHighlighter() const;
  TXqvSynAttribute* CurrentAttribute() const;
  const std::vector<TXqvSynHighlighter*>& UpdatedHighlighters() const { return FUpdatedHighlighterList; }

  QListWidget* lbLanguage = nullptr;
  QListWidget* lbAttribute = nullptr;
  QGroupBox* grpStyle = nullptr;
  TXqvSynColorBox* cbForeground = nullptr;
  TXqvSynColorBox* cbBackground = nullptr;
  QCheckBox* cbBold = nullptr;
  QCheckBox* cbItalic = nullptr;
  QCheckBox* cbUnderline = nullptr;
  QCheckBox* cbStrikethrough = nullptr;

  // Ends the window with aResult once its close query agrees.
  void done(int aResult) override;

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;

 private:
  void LanguageChosen();
  void ShowAttribute();
  void ApplyChange();

  std::vector<std::unique_ptr<TXqvSynHighlighter>> FHighlighterList;
  std::vector<TXqvSynHighlighter*> FUpdatedHighlighterList;
  bool FUpdating = false;
  int FResultAtClose = 0;
  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvCliServiceSyntaxHighlighter> FSvcSyntaxHighlighter;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

// A colour box: the HTML 4 colours, any colour through the colour dialog and
// a button that empties it. Its empty state stands for clNone.
class TXqvSynColorBox : public QWidget {
 public:
  TXqvSynColorBox(const QString& anEmptyText, QWidget* aParent);
  TColor Color() const { return FColor; }  // clNone when empty
  void SetColor(TColor aColor);
  QString Text() const;  // as shown
  std::function<void()> OnChange;

 private:
  void Changed(TColor aColor);
  class QComboBox* FCombo = nullptr;
  QString FEmptyText;
  TColor FColor = clNone;
  bool FSetting = false;
};

// The colour as the boxes describe it: "#" and the colour number in six
// hexadecimal digits (red in the last two).
QString XqvSynColorText(TColor aColor);

void RegisterFormSyntaxHighlighterEdit(xqv::di::Container& aContainer);
