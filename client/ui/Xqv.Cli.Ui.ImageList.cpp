/*
 * Turns the SVG icons in the resources into indexed image lists and draws them in the colours of
 * the current palette. The icon map assigns an icon to a list and index, Create loads the texts,
 * and Pixmap renders them on demand through Draw into a cache. Changing an SVG or the application
 * palette empties that cache and then fires FOnChange, so listeners that fetch again get fresh
 * pictures. XqvProgramImageList is the usual way in and may return null, for instance before the
 * application object exists.
 */
#include "Xqv.Cli.Ui.ImageList.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QRegularExpression>
#include <QSvgRenderer>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

namespace {

// A resource that cannot be opened reads as an empty string, which the callers treat as "no icon".
QString ReadResource(const QString& aPath) {
  QFile f(aPath);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What lies inside the root element of an SVG text.
QString SvgContent(const QString& aSvg) {
  // Takes the text between the end of the opening root tag and the last closing one. Text without
  // both gives an empty string. The root's own attributes are lost, which is why the recipes below
  // set a fill on their group.
  const qsizetype root = aSvg.indexOf(QLatin1String("<svg"));
  const qsizetype open = root < 0 ? -1 : aSvg.indexOf(QLatin1Char('>'), root);
  const qsizetype close = aSvg.lastIndexOf(QLatin1String("</svg>"));
  if (open < 0 || close <= open) return QString();
  return aSvg.mid(open + 1, close - open - 1).trimmed();
}

const QString SvgHead = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">\n");

// The glyph at the top, over a bar the colour buttons fill with their colour.
QString ColorBarSvg(const QString& aGlyph) {
  // Scaling a 16 unit glyph by 0.6875 makes it 11 units high, and the shift of 2.5 centres it
  // across the width. It ends at y = 11, just above the bar at 12.
  return SvgHead + QStringLiteral("  <g fill=\"currentColor\" transform=\"translate(2.5 0) scale(0.6875)\">") +
         aGlyph +
         QStringLiteral("</g>\n  <rect x=\"1.5\" y=\"12\" width=\"13\" height=\"3.5\" fill=\"#CCCCCC\" "
                        "stroke=\"#999999\" stroke-width=\"1\"/>\n</svg>\n");
}

// The glyph in a badge at the lower right, drawn over another icon.
QString OverlaySvg(const QString& aGlyph) {
  // At 0.375 the glyph is 6 units wide and runs from 8.5 to 14.5, so its middle falls on the
  // circle's centre at 11.5. The colours are fixed, so the badge does not follow the text colour.
  return SvgHead +
         QStringLiteral("  <circle cx=\"11.5\" cy=\"11.5\" r=\"4.25\" fill=\"#ffffff\" stroke=\"#0a58ca\" "
                        "stroke-width=\"0.75\"/>\n  <g fill=\"#0a58ca\" transform=\"translate(8.5 8.5) scale(0.375)\">") +
         aGlyph + QStringLiteral("</g>\n</svg>\n");
}

struct TListInfo {
  const char* Name;
  int Count;
  int Size;
};

TListInfo Info(TXqvImageListKind aKind) {
  // Small and Large share a name and a count, so one row of the icon map fills the same index in
  // both, and they differ in drawing size. Count is also the upper limit for the indexes Create
  // accepts.
  switch (aKind) {
    case TXqvImageListKind::Small: return {"main", 342, 16};
    case TXqvImageListKind::Large: return {"main", 342, 32};
    case TXqvImageListKind::Topic: return {"topic", 43, 16};
    case TXqvImageListKind::Keyword: return {"keyword", 4, 16};
    case TXqvImageListKind::Library: return {"library", 16, 16};
    case TXqvImageListKind::Chm: return {"chm", 11, 24};
    case TXqvImageListKind::Caption: return {"caption", 1, 10};
  }
  return {"", 0, 16};
}

QColor TextColor(QIcon::Mode aMode) {
  const QPalette palette = QGuiApplication::palette();
  return aMode == QIcon::Disabled ? palette.color(QPalette::Disabled, QPalette::WindowText)
                                  : palette.color(QPalette::Active, QPalette::WindowText);
}

}  // namespace

const QList<TXqvIconMapEntry>& XqvIconMap() {
  // The table is read once, on first use, and shared from then on.
  static const QList<TXqvIconMapEntry> map = [] {
    QList<TXqvIconMapEntry> entries;
    const QStringList lines = ReadResource(QStringLiteral(":/xqv/ui/own/IconMap.tsv")).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
      if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
      const QStringList cells = line.split(QLatin1Char('\t'));
      // Rows with fewer than four cells or an index that is not a number are skipped, so one bad
      // row does not cost the rest of the map.
      if (cells.size() < 4) continue;
      bool ok = false;
      const int index = cells[1].toInt(&ok);
      if (!ok) continue;
      entries.append({cells[0], index, cells[2], cells[3]});
    }
    return entries;
  }();
  return map;
}

QString XqvImageListName(TXqvImageListKind aKind) { return QLatin1String(Info(aKind).Name); }
int XqvImageListCount(TXqvImageListKind aKind) { return Info(aKind).Count; }
int XqvImageListSize(TXqvImageListKind aKind) { return Info(aKind).Size; }

QString XqvIconSvgText(const QString& aIcon) {
  static const QRegularExpression name(QStringLiteral("^[a-z0-9-]+$"));
  // An icon is a name, optionally with "own:" before it and "+recipe" after it. For example
  // "own:book+overlay" reads book.svg from the own folder and puts it in a badge, while "book"
  // reads the plain file from the bi folder.
  const qsizetype plus = aIcon.indexOf(QLatin1Char('+'));
  const QString base = plus < 0 ? aIcon : aIcon.left(plus);
  const QString recipe = plus < 0 ? QString() : aIcon.mid(plus + 1);
  QString svg;
  if (base.startsWith(QLatin1String("own:"))) {
    const QString file = base.mid(4);
    // The name pattern has no slash or dot, so a name containing a path matches nothing and gives
    // an empty text.
    if (name.match(file).hasMatch()) svg = ReadResource(QStringLiteral(":/xqv/ui/own/") + file + QStringLiteral(".svg"));
  } else if (name.match(base).hasMatch()) {
    svg = ReadResource(QStringLiteral(":/xqv/ui/bi/") + base + QStringLiteral(".svg"));
  }
  if (svg.isEmpty() || recipe.isEmpty()) return svg;
  if (recipe == QLatin1String("colorbar")) return ColorBarSvg(SvgContent(svg));
  if (recipe == QLatin1String("overlay")) return OverlaySvg(SvgContent(svg));
  // An unknown recipe gives no icon at all rather than the plain one.
  return QString();
}

TXqvImageList::TXqvImageList(int aCount, int aSize, QObject* aParent)
    : QObject(aParent), FSvg(qMax(0, aCount)), FSize(aSize > 0 ? aSize : 16) {
  // The filter on the application object is how the list learns of palette changes. A list built
  // before that object exists gets no filter.
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

TXqvImageList::~TXqvImageList() = default;

std::unique_ptr<TXqvImageList> TXqvImageList::Create(TXqvImageListKind aKind, QObject* aParent) {
  const TListInfo info = Info(aKind);
  auto list = std::make_unique<TXqvImageList>(info.Count, info.Size, aParent);
  for (const TXqvIconMapEntry& e : XqvIconMap()) {
    // Rows of other lists and indexes outside the list are passed over. If two rows name the same
    // index, the later one wins.
    if (e.List != QLatin1String(info.Name) || e.Index < 0 || e.Index >= info.Count) continue;
    list->FSvg[e.Index] = XqvIconSvgText(e.Icon);
  }
  return list;
}

QString TXqvImageList::GetSvgText(int aIndex) const {
  return aIndex >= 0 && aIndex < FSvg.size() ? FSvg[aIndex] : QString();
}

void TXqvImageList::SetSvgText(int aIndex, const QString& aSvg) {
  // Both checks throw before anything is changed, so a refused text leaves the old icon in place.
  // An empty text is allowed and clears the entry.
  if (aIndex < 0 || aIndex >= FSvg.size()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(aIndex));
  if (!aSvg.isEmpty()) {
    QSvgRenderer check(aSvg.toUtf8());
    if (!check.isValid()) throw EConvertError(QStringLiteral("Invalid SVG icon"));
  }
  FSvg[aIndex] = aSvg;
  // The cache is emptied before listeners run, because they may ask for pixmaps straight away.
  FCache.clear();
  FOnChange.Invoke();
}

void TXqvImageList::ReplaceSvgColors(int aIndex, const QList<QPair<QString, QString>>& aColors) {
  QString svg = GetSvgText(aIndex);
  if (svg.isEmpty()) return;
  // Pairs apply in order to the same text, so a later pair can also match what an earlier one put
  // in. The result is stored, so the next call has to name the new colour, not the original one.
  for (const auto& [from, to] : aColors) svg.replace(from, to, Qt::CaseInsensitive);
  SetSvgText(aIndex, svg);
}

QPixmap TXqvImageList::Pixmap(int aIndex, int aSize, QIcon::Mode aMode) const {
  const int size = aSize > 0 ? aSize : FSize;
  // The index fills the upper 32 bits, the size starts at bit 2 and bit 0 marks the disabled look.
  // Index 3 at size 16, disabled, gives 3 * 2^32 + 64 + 1. Modes other than Disabled share one
  // entry because Draw colours them alike.
  const quint64 key = (quint64(quint32(aIndex)) << 32) | (quint64(size) << 2) | quint64(aMode == QIcon::Disabled);
  const auto cached = FCache.constFind(key);
  if (cached != FCache.constEnd()) return *cached;
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is converted to a pixmap.
    QPainter p(&image);
    Draw(p, QRect(0, 0, size, size), aIndex, aMode);
  }
  const QPixmap pixmap = QPixmap::fromImage(image);
  FCache.insert(key, pixmap);
  return pixmap;
}

QIcon TXqvImageList::Icon(int aIndex) const {
  QIcon icon;
  // A list of size 16 supplies 16 and 32 pixels, so high density screens need not enlarge the
  // small picture. The icon holds finished pixmaps and has to be fetched again after FOnChange.
  for (int size : {FSize, 2 * FSize}) {
    icon.addPixmap(Pixmap(aIndex, size), QIcon::Normal);
    icon.addPixmap(Pixmap(aIndex, size, QIcon::Disabled), QIcon::Disabled);
  }
  return icon;
}

void TXqvImageList::Draw(QPainter& aCanvas, const QRect& aRect, int aIndex, QIcon::Mode aMode) const {
  QString svg = GetSvgText(aIndex);
  if (svg.isEmpty()) return;
  // The palette colour is written into a copy of the text on each drawing, so the stored SVG keeps
  // its placeholder and can follow the next palette.
  svg.replace(QLatin1String("currentColor"), TextColor(aMode).name(QColor::HexRgb), Qt::CaseInsensitive);
  QSvgRenderer renderer(svg.toUtf8());
  if (!renderer.isValid()) return;
  aCanvas.save();
  aCanvas.setRenderHint(QPainter::Antialiasing);
  renderer.render(&aCanvas, QRectF(aRect));
  aCanvas.restore();
}

bool TXqvImageList::eventFilter(QObject* aWatched, QEvent* aEvent) {
  // Cached pixmaps have the old text colour baked in, so they must go when the palette changes.
  // Returning false lets the event reach its normal handlers.
  if (aWatched == QCoreApplication::instance() && aEvent->type() == QEvent::ApplicationPaletteChange) {
    FCache.clear();
    FOnChange.Invoke();
  }
  return false;
}

TXqvImageList* XqvProgramImageList(TXqvImageListKind aKind) {
  if (aKind == TXqvImageListKind::Small || aKind == TXqvImageListKind::Large) {
    // The event is raised on each call, so a handler that registers later takes over from the
    // fallback. An answer that is missing or not a TXqvImageList leads to the list kept here.
    if (const auto events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>()) {
      TXqvUiObject answer;
      events->OnUIControlNeeded().Invoke(aKind == TXqvImageListKind::Small ? uiImageListSmall : uiImageListLarge,
                                         answer);
      if (auto* list = dynamic_cast<TXqvImageList*>(answer.ObjectInstance)) return list;
    }
  }
  static QHash<int, QPointer<TXqvImageList>> own;
  QPointer<TXqvImageList>& list = own[int(aKind)];
  // The application owns the list after release(), and the QPointer turns null when it is deleted,
  // so a stale pointer is not returned.
  if (!list && QCoreApplication::instance()) list = TXqvImageList::Create(aKind, QCoreApplication::instance()).release();
  return list.data();
}

// The picture of a build kind: a rounded badge of the kind's colour with its
// letters; null for a kind that has none.
QImage XqvBuildKindImage(const QString& aKind) {
  static const struct {
    const char* Kind;
    QRgb Colour;
    const char* Letters;
  } kinds[] = {{"chm", 0xff7a5230, "C"},  {"html", 0xffd9582b, "H"},     {"word", 0xff2b579a, "W"},
               {"pdf", 0xffc4302b, "P"},  {"epub", 0xff86b918, "E"},     {"mobi", 0xff444444, "K"},
               {"qthelp", 0xff41cd52, "Q"}, {"markdown", 0xff333399, "M"}, {"code", 0xff6a3d9a, "{}"}};
  for (const auto& k : kinds) {
    // Case is ignored, so "PDF" finds the pdf row.
    if (aKind.compare(QLatin1String(k.Kind), Qt::CaseInsensitive) != 0) continue;
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(k.Colour));
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(18);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QLatin1String(k.Letters));
    p.end();
    // Set after painting, so the coordinates above are real pixels. The 32 pixel image then counts
    // as 16 by 16 and stays sharp on high density screens.
    image.setDevicePixelRatio(2);
    return image;
  }
  return {};
}
