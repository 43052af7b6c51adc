/*
 * Shows, for one topic, which builds export it, with four verdict columns drawn as icons and
 * explained by tooltips. ShowResults stores the topic id, fetches the build list and writes one
 * row of verdicts per build, then lets CellHint turn the finished cells into tooltips. The id of
 * the topic behind a failed verdict sits in a hidden column of the same row, so CellHint works
 * from the grid and the stored topic id. IsVerdictColumn decides for the constructor, ShowResults
 * and CellHint alike which columns get an icon and a hint.
 */
#include "Xqv.Cli.Frame.Analyzer.GenerationMatrix.h"

#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolBar>

#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_Topics.h"

namespace {

// Indexes into the large image list of TVerdictDelegate. All four verdict columns use this pair,
// not just the visibility column: the first stands for a true or missing verdict, the second for a
// false one.
constexpr int kImageVisible = 35;
constexpr int kImageHidden = 36;

using F = TfrmAnalyzerGenerationMatrix;

// A new verdict column must be added here, or it gets neither the icon delegate nor a tooltip. It
// also needs its own case in CellHint, where any verdict column not tested for falls through to
// the tag texts.
bool IsVerdictColumn(int aColumn) {
  return aColumn == F::grdGenerationMatrixTableView1ColVisibility ||
         aColumn == F::grdGenerationMatrixTableView1ColStatus ||
         aColumn == F::grdGenerationMatrixTableView1ColBuildTags ||
         aColumn == F::grdGenerationMatrixTableView1ColExported;
}

// A verdict column shows its icon alone, centred.
class TVerdictDelegate : public QStyledItemDelegate {
 public:
  explicit TVerdictDelegate(QObject* aParent)
      : QStyledItemDelegate(aParent), FImages(TXqvImageList::Create(TXqvImageListKind::Large)) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* anOption, const QModelIndex& anIndex) const override {
    // The base class fills the option from the model first; the lines below then override its text
    // and icon, so the order matters.
    QStyledItemDelegate::initStyleOption(anOption, anIndex);
    const QVariant v = anIndex.data(Qt::EditRole);
    anOption->text.clear();
    // The style draws an icon only when this flag is set, and the base class sets it only for
    // cells that carry a decoration of their own.
    anOption->features |= QStyleOptionViewItem::HasDecoration;
    // The || binds tighter than the ?:, so a cell without a value gets the same icon as a true
    // one.
    anOption->icon = FImages->Icon(!v.isValid() || v.toBool() ? kImageVisible : kImageHidden);
    anOption->decorationAlignment = Qt::AlignCenter;
    anOption->decorationPosition = QStyleOptionViewItem::Top;
  }

 private:
  std::unique_ptr<TXqvImageList> FImages;
};

}  // namespace

// The captions are matched to columns by position, so their order must follow the column enum: ten
// captions for ten columns. The culprit captions are left untranslated because those columns are
// hidden below.
TfrmAnalyzerGenerationMatrix::TfrmAnalyzerGenerationMatrix(QWidget* aParent)
    : TfrmAnalyzerBase(QStringLiteral("frmAnalyzerGenerationMatrix"), XqvTr("Generation matrix"),
                       {XqvTr("ID"), XqvTr("Kind"), XqvTr("Build"), XqvTr("Visibility"),
                        QStringLiteral("VisibilityCulpritTopicId"), XqvTr("Status"),
                        QStringLiteral("StatusCulpritTopicId"), XqvTr("Tags"), QStringLiteral("TagsCulpritTopicId"),
                        XqvTr("Exported")},
                       aParent) {
  Toolbar()->hide();
  GridView()->FindProxy()->SetSearchColumns({grdGenerationMatrixTableView1ColBuildName});
  // Hidden columns stay in the model, which is what lets CellHint read the culprit ids from them.
  for (int c : {grdGenerationMatrixTableView1ColBuildId, grdGenerationMatrixTableView1ColVisibilityCulpritTopicId,
                grdGenerationMatrixTableView1ColStatusCulpritTopicId,
                grdGenerationMatrixTableView1ColBuildTagsCulpritTopicId})
    HideColumn(c);
  // One delegate serves all four columns. The view does not take ownership of a delegate, so the
  // grid is made its parent and deletes it.
  auto* verdicts = new TVerdictDelegate(GridView());
  for (int c = 0; c < grdGenerationMatrixTableView1ColCount; ++c)
    if (IsVerdictColumn(c)) GridView()->setItemDelegateForColumn(c, verdicts);
}

TfrmAnalyzerGenerationMatrix::~TfrmAnalyzerGenerationMatrix() = default;

QString TfrmAnalyzerGenerationMatrix::BuildKindText(const QString& aKind) {
  // Built once, on the first call. The lookup is case-sensitive: "pdf" gives "PDF", while "Pdf" is
  // not found and gives an empty string.
  static const QHash<QString, QString> texts{
      {QStringLiteral("chm"), QStringLiteral("CHM")},       {QStringLiteral("html"), QStringLiteral("HTML")},
      {QStringLiteral("word"), QStringLiteral("Word")},     {QStringLiteral("pdf"), QStringLiteral("PDF")},
      {QStringLiteral("epub"), QStringLiteral("ePub")},     {QStringLiteral("mobi"), QStringLiteral("Kindle")},
      {QStringLiteral("qthelp"), QStringLiteral("Qt Help")}, {QStringLiteral("markdown"), QStringLiteral("Markdown")},
      {QStringLiteral("code"), QStringLiteral("Code")},
  };
  return texts.value(aKind);
}

void TfrmAnalyzerGenerationMatrix::ShowResults(const QString& aTopicId) {
  // Must be set before the hints are made, because CellHint compares culprit ids with it to tell
  // the topic itself from a parent.
  FCurrentTopicId = aTopicId;
  // Without a build service the list is empty, and the fill then runs with zero rows.
  const TXqvBuildInfoArray builds = XqvBuilds ? XqvBuilds->GetBuildList() : TXqvBuildInfoArray();
  BeginFill(static_cast<int>(builds.size()));
  // Pairs BeginFill with EndFill on every way out, including an exception from a call in the loop.
  // As a local of the whole function it ends the fill only after the hints are set.
  struct TEnd {
    TfrmAnalyzerGenerationMatrix* F;
    ~TEnd() { F->EndFill(); }
  } end{this};
  for (int i = 0; i < static_cast<int>(builds.size()); ++i) {
    const TXqvTopicGenerationForBuildInfo g = XqvTopicsEx->GetTopicGenerationInfoForBuild(aTopicId, builds[i].Id);
    SetCell(i, grdGenerationMatrixTableView1ColBuildId, g.BuildId);
    SetCell(i, grdGenerationMatrixTableView1ColBuildKind, BuildKindText(g.BuildKind));
    // The kind's picture beside its name (none for a kind we do not know).
    const QImage kind = XqvBuildKindImage(g.BuildKind);
    Model()->item(i, grdGenerationMatrixTableView1ColBuildKind)
        ->setIcon(kind.isNull() ? QIcon() : QIcon(QPixmap::fromImage(kind)));
    SetCell(i, grdGenerationMatrixTableView1ColBuildName, g.BuildName);
    // Each of the three verdicts is written next to the id of the topic that caused it; CellHint
    // pairs the two columns again through THints::CulpritColumn. The exported verdict has no
    // culprit.
    SetCell(i, grdGenerationMatrixTableView1ColVisibility, g.Visibility.IsVisible);
    SetCell(i, grdGenerationMatrixTableView1ColVisibilityCulpritTopicId, g.Visibility.CulpritTopicId);
    SetCell(i, grdGenerationMatrixTableView1ColStatus, g.Status.IsIncluded);
    SetCell(i, grdGenerationMatrixTableView1ColStatusCulpritTopicId, g.Status.CulpritTopicId);
    SetCell(i, grdGenerationMatrixTableView1ColBuildTags, g.Tags.IsIncluded);
    SetCell(i, grdGenerationMatrixTableView1ColBuildTagsCulpritTopicId, g.Tags.CulpritTopicId);
    SetCell(i, grdGenerationMatrixTableView1ColExported, g.IsVisibleForBuild);
  }
  // Hints follow the values just written.
  for (int i = 0; i < static_cast<int>(builds.size()); ++i)
    for (int c = 0; c < grdGenerationMatrixTableView1ColCount; ++c)
      if (IsVerdictColumn(c)) Model()->item(i, c)->setToolTip(CellHint(i, c));
}

QString TfrmAnalyzerGenerationMatrix::CellHint(int aRow, int aColumn) const {
  if (!IsVerdictColumn(aColumn)) return {};
  const QVariant v = Value(aRow, aColumn);
  // A missing or null value counts as true and so gets the positive text.
  const bool value = !v.isValid() || v.isNull() || v.toBool();
  if (aColumn == grdGenerationMatrixTableView1ColExported)
    return value ? XqvTr("This topic will be exported in this build")
                 : XqvTr("This topic will not be exported in this build");
  // The texts are kept as plain literals and go through XqvTr on each call, so these static tables
  // never hold a translated string.
  struct THints {
    int CulpritColumn;
    const char *True, *Parent, *Self;
  };
  static const THints visibility{
      grdGenerationMatrixTableView1ColVisibilityCulpritTopicId,
      "The visibility of this topic and its parent topic is set to \"Visible\"",
      "The parent topic \"%s\" is hidden, so this child topic will not be exported in this build",
      "This topic is hidden and will not be exported in this build"};
  static const THints status{
      grdGenerationMatrixTableView1ColStatusCulpritTopicId,
      "This topic and its parent topic have statuses that match the build's selected statuses",
      "The parent topic \"%s\" does not have a status that matches the build's selected statuses, so this child "
      "topic will not be exported in this build",
      "This topic does not have a status that matches the build's selected statuses and will not be exported in "
      "this build"};
  static const THints tags{
      grdGenerationMatrixTableView1ColBuildTagsCulpritTopicId,
      "This topic and its parent topic have tags that match the build's selected tags",
      "The parent topic \"%s\" does not have tags that match the build's selected tags, so this child topic will "
      "not be exported in this build",
      "This topic does not have tags that match the build's selected tags and will not be exported in this build"};
  // The last case can only be the tags column: non-verdict columns and the exported column have
  // already returned.
  const THints& h = aColumn == grdGenerationMatrixTableView1ColVisibility ? visibility
                    : aColumn == grdGenerationMatrixTableView1ColStatus   ? status
                                                                          : tags;
  if (value) return XqvTr(h.True);
  const QString culprit = Value(aRow, h.CulpritColumn).toString().trimmed();
  // The parent text needs a culprit other than the current topic, and a caption for it. With
  // current topic "T2", culprit "T1" and caption "Intro", the hint reads: The parent topic "Intro"
  // is hidden, and so on. With culprit "T2", an empty culprit or no caption, the text about the
  // topic itself is used. The %s is replaced after translation, so a translated text has to keep
  // it.
  if (!culprit.isEmpty() && culprit != FCurrentTopicId && XqvTopics) {
    const QString caption = XqvTopics->GetTopicCaption(culprit);
    if (!caption.isEmpty()) return XqvTr(h.Parent).replace(QStringLiteral("%s"), caption);
  }
  return XqvTr(h.Self);
}

void RegisterFrameAnalyzerGenerationMatrix(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameAnalyzerGenerationMatrix, TfrmAnalyzerGenerationMatrix>(aContainer,
                                                                                        xqv::di::Lifetime::Transient);
}
