#pragma once
// The "Text layout" dialog: the font, paragraph and border settings of one
// level of a report template (its topic headings or its table-of-contents
// lines), edited on a copy with a live preview and written back only on OK.
#include <QColor>
#include <QString>
#include <functional>
#include <memory>

#include "Xqv.Cli.Templates.Ui.Common.h"
#include "u_Cli_ReportsTemplates.h"

class IXqvCliServiceUtils;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QWidget;
class TXqvRichTextPreview;

enum TTextLayoutMode { tlmToc, tlmTitle };

class TwinReportTemplateTextLayout : public TXqvTemplateDialogForm {
 public:
  explicit TwinReportTemplateTextLayout(QWidget* aParent = nullptr);

  // Edits a copy of aFontInfo modally; with mrOk the copy is written back.
  // Answers the modal result.
  int EditFontInfo(TXqvReportTemplateFontInfo& aFontInfo, TTextLayoutMode aTextLayoutMode);

  bool Modified() const { return FModified; }
  // Stores the value and rebuilds the preview, changed or not.
  void SetModified(bool aValue);
  const TXqvReportTemplateFontInfo& EditedFontInfo() const { return FEditedFontInfo; }
  // Fills the controls from the copy for the mode (what showing does).
  void FillControls();
  // The colour chooser of the colour buttons (the colour dialog; tests put
  // their own answer here).
  std::function<QColor(const QColor& aCurrent)> ChooseColor;

  QFontComboBox* cmbFont = nullptr;
  QComboBox* cmbSize = nullptr;
  QToolButton* btnBold = nullptr;
  QToolButton* btnItalic = nullptr;
  QToolButton* btnUnderline = nullptr;
  QWidget* pnlAlignment = nullptr;
  QToolButton* btnAlignLeft = nullptr;
  QToolButton* btnAlignCenter = nullptr;
  QToolButton* btnAlignRight = nullptr;
  QToolButton* btnAlignJustify = nullptr;
  QToolButton* btnColor = nullptr;
  QToolButton* btnBackgroundColor = nullptr;
  QSpinBox* edIndentLeft = nullptr;
  QSpinBox* edIndentRight = nullptr;
  QSpinBox* edSpaceBefore = nullptr;
  QSpinBox* edSpaceAfter = nullptr;
  QCheckBox* chkPageBreakBefore = nullptr;
  QComboBox* cmbNumberingFormat = nullptr;
  QCheckBox* chkShowPageNumber = nullptr;
  QWidget* pnlLeaderChar = nullptr;
  QLineEdit* edLeaderChar = nullptr;
  QToolButton* btnBorderTop = nullptr;
  QToolButton* btnBorderBottom = nullptr;
  QToolButton* btnBorderLeft = nullptr;
  QToolButton* btnBorderRight = nullptr;
  QToolButton* btnBorderColor = nullptr;
  QSpinBox* edBorderSize = nullptr;
  QSpinBox* edBorderOffsetTop = nullptr;
  QSpinBox* edBorderOffsetBottom = nullptr;
  QSpinBox* edBorderOffsetLeft = nullptr;
  QSpinBox* edBorderOffsetRight = nullptr;
  TXqvRichTextPreview* rvPreview = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void FormShow() override;
  // Escape clicks Cancel (from any control of the dialog).
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;
  void keyPressEvent(QKeyEvent* anEvent) override;

 private:
  void RenderPreview();
  void Edited();
  void PaintColorButton(QToolButton* aButton, TColor aColor);

  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  TXqvReportTemplateFontInfo FEditedFontInfo{QString()};
  bool FModified = false;
  TTextLayoutMode FTextLayoutMode = tlmTitle;
  int FFilling = 0;
};
