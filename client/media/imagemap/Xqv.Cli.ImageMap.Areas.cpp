/*
 * Turns image map areas into one flat delimited text and back. Both directions work on a plain
 * list of fields, so the order in which the writer appends them is the order in which the reader's
 * cursor consumes them. Rectangles travel as two corners and circles as centre and radius; the
 * reader turns both back into a box. Reading stops at the first area it can't accept and raises an
 * exception that carries the complete areas before it.
 */
#include "Xqv.Cli.ImageMap.Areas.h"

#include <climits>

#include "Xqv.SysUtils.h"

EXqvImageMapText::EXqvImageMapText(TXqvImageMapAreas anAreas)
    : std::runtime_error(
          XqvTr("A problem occurred while loading the image map data. Some shapes might be missing.").toStdString()),
      Areas(std::move(anAreas)) {}

namespace {

QString Limited(const QString& aText) { return aText.left(kXqvImageMapTextLimit); }

}  // namespace

QString XqvImageMapAreasToText(const TXqvImageMapAreas& anAreas) {
  QStringList items;
  const auto num = [&](int aValue) { items << QString::number(aValue); };
  for (const TXqvImageMapArea& a : anAreas) {
    switch (a.Kind) {
      case imakRectangle:
        items << QStringLiteral("R");
        num(a.Left), num(a.Top), num(a.Left + a.Width), num(a.Top + a.Height);
        break;
      case imakCircle:
        items << QStringLiteral("C");
        // A box at left 10, top 30 with width 20 is written as centre 20, 40 and radius 10;
        // reading gives left 20 - 10 and width 2 * 10 again.
        num(a.Left + a.Width / 2), num(a.Top + a.Width / 2), num(a.Width / 2);
        break;
      case imakPolygon:
        items << QStringLiteral("P");
        num(int(a.Points.size()));
        for (const QPoint& p : a.Points) num(p.x()), num(p.y());
        break;
    }
    items << a.Title << a.Link;
  }
  return XqvDelimitedTextBuild(items, QLatin1Char('|'), QLatin1Char('"'), true);
}

TXqvImageMapAreas XqvImageMapAreasFromText(const QString& aText) {
  TXqvImageMapAreas areas;
  const QStringList t = XqvDelimitedTextParse(aText, QLatin1Char('|'), QLatin1Char('"'), true);
  qsizetype i = 0;
  // False means only that the fields have run out. A field that is no integer is still consumed,
  // so those after it keep their places.
  const auto number = [&](int& aValue) {
    if (i >= t.size()) return false;
    // A field that is no integer reads as 0.
    bool ok = false;
    aValue = t[i++].trimmed().toInt(&ok);
    if (!ok) aValue = 0;
    return true;
  };
  // Sizes and corners are worked out wide: a text whose numbers give a box
  // beyond the integer range is refused instead of wrapping around.
  const auto fits = [](qint64 aValue) { return aValue >= INT_MIN && aValue <= INT_MAX; };
  while (i < t.size()) {
    TXqvImageMapArea a;
    const QString shape = t[i++];
    bool ok = true;
    if (shape == QLatin1String("R")) {
      int right = 0, bottom = 0;
      ok = number(a.Left) && number(a.Top) && number(right) && number(bottom);
      a.Kind = imakRectangle;
      const qint64 width = qint64(right) - a.Left, height = qint64(bottom) - a.Top;
      ok = ok && fits(width) && fits(height);
      a.Width = ok ? int(width) : 0;
      a.Height = ok ? int(height) : 0;
    } else if (shape == QLatin1String("C")) {
      int x = 0, y = 0, r = 0;
      ok = number(x) && number(y) && number(r) && r >= 0;
      a.Kind = imakCircle;
      const qint64 left = qint64(x) - r, top = qint64(y) - r, diameter = 2 * qint64(r);
      // With x = 2147483647 and r = 1 left still fits, but left + diameter is 2147483648, so the
      // circle is refused.
      ok = ok && fits(left) && fits(top) && fits(diameter) && fits(left + diameter) && fits(top + diameter);
      a.Left = ok ? int(left) : 0;
      a.Top = ok ? int(top) : 0;
      a.Width = a.Height = ok ? int(diameter) : 0;
    } else if (shape == QLatin1String("P")) {
      int count = 0;
      a.Kind = imakPolygon;
      // Two numbers per point must be there before the title and the link.
      ok = number(count) && count >= 0 && count <= (t.size() - i) / 2;
      // count is already bounded by the fields left (9 left allow at most 4 points), so a huge
      // count never starts the loop.
      for (int k = 0; ok && k < count; ++k) {
        int x = 0, y = 0;
        ok = number(x) && number(y);
        a.Points << QPoint(x, y);
      }
    } else {
      // An unknown letter gives no field count, so there is no way to skip to the next area.
      ok = false;
    }
    // Title and link must both remain. The current area has not been appended yet, so the
    // exception carries whole areas only.
    if (!ok || i + 2 > t.size()) throw EXqvImageMapText(areas);
    a.Title = Limited(t[i++]);
    a.Link = Limited(t[i++]);
    areas << a;
  }
  return areas;
}
