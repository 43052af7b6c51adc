#pragma once
// The "Report templates" pages of the template editor window: page
// settings, cover page, headers and footers, and the text layouts of the
// table-of-contents and topic-title levels of a PDF or Word template. Every
// change stays in the window's working copy and marks it modified. The two
// level previews are rebuilt from the working copy; a click on a level
// opens the text layout dialog on it.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class IXqvCliServiceUserNotification;
class IXqvCliServiceUtils;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TwinEditTemplate;
class TXqvReportTemplate;
class TXqvRichTextPreview;

class TXqvTemplateReportPages : public QObject {
 public:
  explicit TXqvTemplateReportPages(TwinEditTemplate& aWindow);

  // Fills the pages from the window's working copy (already loaded).
  void Load();
  void RenderTocPreview();
  void RenderTitlesPreview();
  void RenderPreviews() {
    RenderTocPreview();
    RenderTitlesPreview();
  }
  // The previews follow the program's dark skin.
  void FollowSkin();
  // A click on a level line (the line's tag; -1 or text: nothing).
  void EditLevel(bool isToc, const QString& aTag);
  // "Edit..." and "Clear" of a header or footer row (0 default header, 1
  // first page header, 2 even pages header, 3 to 5 the same for footers).
  void EditRow(int aRow);
  void ClearRow(int aRow);
  void EditCover();

  QListWidget* galReportSection = nullptr;
  QStackedWidget* pcReportTemplate = nullptr;
  QWidget* tsPageSettings = nullptr;
  QWidget* tsCover = nullptr;
  QWidget* tsHeadersFooters = nullptr;
  QWidget* tsToc = nullptr;
  QWidget* tsTopicTitles = nullptr;
  QComboBox* cmbPaperSize = nullptr;
  QDoubleSpinBox* edCustomWidth = nullptr;
  QDoubleSpinBox* edCustomHeight = nullptr;
  QSpinBox* edMarginTop = nullptr;
  QSpinBox* edMarginBottom = nullptr;
  QSpinBox* edMarginLeft = nullptr;
  QSpinBox* edMarginRight = nullptr;
  QRadioButton* btnOrientationPortrait = nullptr;
  QRadioButton* btnOrientationLandscape = nullptr;
  QSpinBox* edHeaderFromTop = nullptr;
  QSpinBox* edFooterFromBottom = nullptr;
  QPushButton* btnEditCover = nullptr;
  QWidget* grpHeadersFooters = nullptr;
  // The six rows: check box (null for the two default rows), Edit, Clear.
  QCheckBox* chkRow[6] = {};
  QPushButton* btnEditRow[6] = {};
  QPushButton* btnClearRow[6] = {};
  QLabel* lblTocText = nullptr;
  QLabel* lblTitlesText = nullptr;
  TXqvRichTextPreview* rvTocPreview = nullptr;
  TXqvRichTextPreview* rvTitlesPreview = nullptr;

 private:
  TXqvReportTemplate& Model() const;
  void Modified();
  QByteArray& RowStream(int aRow) const;
  bool* RowSameAsDefault(int aRow) const;
  void RowTicked(int aRow, bool isTicked);
  void UpdateRowLinks(int aRow);
  void UpdateEditButtons();
  void RenderPreview(TXqvRichTextPreview& aPreview, bool isToc);

  TwinEditTemplate& FWindow;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  int FFilling = 0;
  int FLinking = 0;
};
