#pragma once
// The read-only rich-text previews of the report template pages and of the
// text layout dialog: a widget that shows a read-only control of the
// rich-text layer laid out at the widget's width, and the sample line of a
// report level (its numbering, its text and, for a contents line, the page
// number behind a leader tab at the right edge).
#include <QString>
#include <QWidget>
#include <functional>

#include "Xqv.RichText.Control.h"

class IXqvCliServiceUtils;
class TXqvReportTemplateFontInfo;

class TXqvRichTextPreview : public QWidget {
 public:
  explicit TXqvRichTextPreview(QWidget* aParent = nullptr);

  TRichView& View() { return FView; }
  // Lays the document out at the widget's width and repaints.
  void FormatView();
  // The dark skin: a dark page (the levels keep their own colours).
  void SetDark(bool isDark);
  // The tag of the item under a point of the widget ("" when none).
  QString TagAt(const QPoint& aPoint) const;
  // A click on an item: its tag.
  std::function<void(const QString& aTag)> OnItemClick;

 protected:
  void paintEvent(QPaintEvent* anEvent) override;
  void resizeEvent(QResizeEvent* anEvent) override;
  void mouseReleaseEvent(QMouseEvent* anEvent) override;

 private:
  TRichView FView;
};

// The numbering prefix of a level: empty, or the sample numbers 1, 2, 3, 4
// in the level's numbering format followed by a blank.
QString XqvReportLevelPrefix(IXqvCliServiceUtils* aSvcUtils, const TXqvReportTemplateFontInfo& anInfo);

// Adds one paragraph to the preview's document in a text and a paragraph
// style of its own made from the level: aText, and with doPageNumber a tab
// stop at the right edge with the level's leader, a tab and "123".
void XqvAddReportLevelLine(TXqvRichTextPreview& aPreview, TXqvReportTemplateFontInfo& anInfo, const QString& aText,
                           bool doPageNumber, bool isJump, const QString& aTag);
