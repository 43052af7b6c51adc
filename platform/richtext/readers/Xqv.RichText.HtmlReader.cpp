// HTML on gumbo (an HTML5 parser; it takes UTF-8, so the text is decoded
// first). Style sheets of the page (style elements, linked local sheets),
// style attributes and the presentational attributes give the formatting.
#include "Xqv.RichText.Css.h"
#include "Xqv.RichText.ReaderBuilder.h"

#include <gumbo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <cmath>

namespace {

constexpr int kMaxElementDepth = 256;   // deeper elements give their text only
constexpr int kMaxOpenElements = 512;   // deeper start tags are dropped before parsing

// Letters and digits alone, so a name such as "my-tag" is read as "my". Start and end tags are cut
// the same way, so the count still balances.
bool IsTagChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The parser's cost grows with the square of the open elements, so start
// tags beyond a depth are taken out (with as many end tags) before parsing.
// The count is rough (it ignores omitted end tags); it only has to bound.
bool LimitNesting(QByteArray& aHtml, int aLimit) {
  // Neither the start nor the end tags of these names are counted. Some have no end tag at all,
  // and the others are often written without one, so counting them would push the depth up on long
  // flat pages: a list of 600 unclosed li tags would look 600 levels deep.
  static const QSet<QByteArray> voids = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
                                         "meta", "param", "source", "track", "wbr", "p", "li", "td", "th", "tr",
                                         "option", "dt", "dd"};
  QByteArray out;
  const char* p = aHtml.constData();
  const qsizetype n = aHtml.size();
  int depth = 0, dropped = 0;
  bool cut = false;
  qsizetype copied = 0;
  // Copies the bytes kept since the last cut, then moves past the tag being removed. With a limit
  // of 1, "<b><i>x</i></b>" gives "<b>" at the first cut and "x" at the second, and the final
  // append adds "</b>", so the result is "<b>x</b>".
  auto drop = [&](qsizetype from, qsizetype to) {
    if (!cut) {
      out.reserve(n);
      cut = true;
    }
    out.append(p + copied, from - copied);
    copied = to;
  };
  for (qsizetype i = 0; i < n; ++i) {
    if (p[i] != '<') continue;
    // Tags inside a comment open nothing and must not be counted. An unterminated comment ends the
    // scan, and the rest of the text is copied unchanged.
    if (i + 3 < n && p[i + 1] == '!' && p[i + 2] == '-' && p[i + 3] == '-') {
      const qsizetype end = aHtml.indexOf("-->", i + 4);
      if (end < 0) break;
      i = end + 2;
      continue;
    }
    const bool close = i + 1 < n && p[i + 1] == '/';
    qsizetype j = i + (close ? 2 : 1);
    const qsizetype nameStart = j;
    while (j < n && IsTagChar(p[j])) ++j;
    // A '<' with no name after it, as in "a < b" or a doctype, is no tag for this count.
    if (j == nameStart) continue;
    const QByteArray name = QByteArray(p + nameStart, j - nameStart).toLower();
    const qsizetype gt = aHtml.indexOf('>', j);
    if (gt < 0) break;
    if (!close && (name == "script" || name == "style" || name == "textarea" || name == "title")) {
      const qsizetype end = aHtml.indexOf(QByteArray(QByteArray("</") + name), gt);
      i = end < 0 ? n : end - 1;
      continue;
    }
    if (voids.contains(name) || (!close && p[gt - 1] == '/')) {
      i = gt;
      continue;
    }
    if (close) {
      // The depth is raised only while it is below aLimit, so it cannot pass it. While dropped is
      // above 0, the next counted end tag is therefore taken as the partner of a dropped start tag
      // and removed as well; left in, it would close an element that was kept.
      if (dropped > 0 && depth <= aLimit) {
        --dropped;
        drop(i, gt + 1);
      } else if (depth > 0) {
        --depth;
      }
    } else if (depth >= aLimit) {
      ++dropped;
      drop(i, gt + 1);
    } else {
      ++depth;
    }
    i = gt;
  }
  // Without a cut, aHtml keeps its bytes and nothing is copied. The result tells the caller
  // whether to warn.
  if (!cut) return false;
  out.append(p + copied, n - copied);
  aHtml = out;
  return true;
}

// Known tags have a fixed lower-case name in the parser. For others the name is cut out of the
// source text of the tag and lowered, so callers can compare with lower-case literals in both
// cases.
QString Tag(const GumboElement& e) {
  if (e.tag != GUMBO_TAG_UNKNOWN) return QString::fromLatin1(gumbo_normalized_tagname(e.tag));
  GumboStringPiece p = e.original_tag;
  gumbo_tag_from_original_text(&p);
  return QString::fromUtf8(p.data, qsizetype(p.length)).toLower();
}

// Formatting handed down the tree. Walk gets the parent's context as const and changes a copy, so
// what an element sets reaches its descendants but not its siblings.
struct TCtx {
  TFontInfo Font;
  TParaInfo Para;
  bool Pre = false;
  bool Hidden = false;
};

// Reads one document in two passes over the parsed tree. Collect gathers style sheets and note
// definitions first, since a note is usually defined after the place that refers to it; Walk then
// recurses through the elements, works out the formatting and drives the builder. The Begin and
// End calls on the builder must stay paired on each path through Walk.
class THtmlReader {
 public:
  // Both members are references, so the builder and its settings must outlive the reader.
  explicit THtmlReader(TRVFragmentBuilder& b) : B(b), S(b.Settings()) {}

  void Run(const QString& aHtml) {
    // This buffer has to live until the tree is destroyed: nodes point into it for their original
    // text, which Tag reads for unknown elements.
    QByteArray utf8 = aHtml.toUtf8();
    if (LimitNesting(utf8, kMaxOpenElements))
      B.Warn(QStringLiteral("Elements nested deeper than %1 levels were left out.").arg(kMaxOpenElements));
    GumboOptions opts = kGumboDefaultOptions;
    // No parse errors are recorded, as nothing here reads them.
    opts.max_errors = 0;
    GumboOutput* out = gumbo_parse_with_options(&opts, utf8.constData(), size_t(utf8.size()));
    if (!out) return;
    // Must run before Walk, which looks up rules in FSheet and notes in FNotes. The node pointers
    // kept in FNotes belong to the parser's output and are not to be used once it is destroyed
    // below.
    Collect(out->root);
    TCtx ctx;
    ctx.Font = B.BaseFont;
    ctx.Para = B.BasePara;
    Walk(out->root, ctx, 0);
    gumbo_destroy_output(&opts, out);
  }

 private:
  TRVFragmentBuilder& B;
  const TRVReaderSettings& S;
  TRVCssSheet FSheet;
  QHash<QString, const GumboNode*> FNotes;   // footnote definitions by id
  // Notes being read right now, and how many were read in all: a note whose
  // text refers to itself (or a chain of notes that loops) would otherwise
  // be expanded again and again.
  QSet<QString> FNotesOpen;
  int FNoteExpansions = 0;
  // Above 0 while the children of a list are being walked. An li met at 0 is read as a plain
  // block.
  int FListDepth = 0;
  // Keeps the depth warning to one per document, however many subtrees are too deep.
  bool FDeepWarned = false;

  // An absent attribute and one over the limit both give a null string. Use HasAttr where presence
  // alone counts.
  QString Attr(const GumboElement& e, const char* aName) const {
    const GumboAttribute* a = gumbo_get_attribute(&e.attributes, aName);
    if (!a) return {};
    const size_t n = strlen(a->value);
    // Base64 turns 3 bytes into 4 characters, and the extra 256 leave room for the prefix of the
    // data: address. A picture bound of 3000 bytes thus allows 4256 characters.
    const bool src = !strcmp(aName, "src");
    // Bounded: a data: picture may take the picture bound, anything else the attribute bound.
    const qint64 limit = src ? S.MaxPictureBytes * 4 / 3 + 256 : S.MaxAttributeLength;
    // Too long a value is dropped whole, because a shortened address or style could mean something
    // else.
    if (qint64(n) > limit) return {};
    return QString::fromUtf8(a->value, qsizetype(n));
  }
  // Needed for attributes written without a value, such as hidden, for which Attr gives an empty
  // string.
  bool HasAttr(const GumboElement& e, const char* aName) const {
    return gumbo_get_attribute(&e.attributes, aName) != nullptr;
  }

  // The class test is a substring match, so "footnote-ref" is also found inside a longer class
  // name.
  static bool IsNoteRef(const GumboElement& e, const QString& tag, const QString& role, const QString& cls) {
    return tag == QLatin1String("a") && (role == QLatin1String("doc-noteref") || cls.contains(QLatin1String("footnote-ref")));
  }
  // The class is compared as a whole word here: "footnotes" matches in "footnotes wide" but not in
  // "footnotes-link".
  static bool IsNotesBlock(const QString& role, const QString& cls) {
    return role == QLatin1String("doc-endnotes") || cls.split(QLatin1Char(' ')).contains(QLatin1String("footnotes"));
  }

  // One pass over the tree (iterative; the tree may be very deep) for the
  // style sheets and the footnote definitions.
  void Collect(const GumboNode* aRoot) {
    // The flag beside a node tells whether an ancestor is a notes block, so list items at any
    // depth inside the block are found.
    std::vector<std::pair<const GumboNode*, bool>> stack{{aRoot, false}};
    while (!stack.empty()) {
      auto [n, inNotes] = stack.back();
      stack.pop_back();
      if (n->type != GUMBO_NODE_ELEMENT) continue;
      const GumboElement& e = n->v.element;
      const QString tag = Tag(e);
      if (tag == QLatin1String("style")) {
        QString css;
        for (unsigned i = 0; i < e.children.length; ++i) {
          auto* c = static_cast<const GumboNode*>(e.children.data[i]);
          if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_CDATA) css += QString::fromUtf8(c->v.text.text);
        }
        // Bounded to 1024 * 1024 characters of CSS per style element.
        FSheet.AddSheet(css.left(1024 * 1024));
        continue;
      }
      // The rel attribute is a list of words in any case, so "Alternate StyleSheet" is accepted
      // too.
      if (tag == QLatin1String("link") && Attr(e, "rel").toLower().split(QLatin1Char(' ')).contains(QLatin1String("stylesheet"))) {
        LoadLinkedSheet(Attr(e, "href"));
        continue;
      }
      const bool notes = inNotes || IsNotesBlock(Attr(e, "role"), Attr(e, "class"));
      if (notes && tag == QLatin1String("li")) {
        const QString id = Attr(e, "id");
        // A later item with the same id replaces the earlier one. The pointer is to the li itself;
        // the note's text is its children.
        if (!id.isEmpty()) FNotes.insert(id, n);
      }
      // Pushed last to first so that they are popped in page order. Sheets are then added in the
      // order of the page, which CSS uses to settle ties between rules.
      for (unsigned i = e.children.length; i-- > 0;)
        stack.push_back({static_cast<const GumboNode*>(e.children.data[i]), notes});
    }
  }

  void LoadLinkedSheet(const QString& aHref) {
    // Only local sheets: nothing is fetched from the network.
    const QUrl url(aHref);
    const QString scheme = url.scheme().toLower();
    // A scheme of one letter is let through because it is a drive letter: "C:/a.css" parses with
    // the scheme "c". An address that starts with "//" names a host and is refused.
    if (aHref.isEmpty() || aHref.startsWith(QLatin1String("//")) || (scheme.size() > 1 && scheme != QLatin1String("file"))) return;
    // A plain path may carry escapes, so "my%20page.css" has to become "my page.css" before the
    // file is looked up.
    QString path = scheme == QLatin1String("file") ? url.toLocalFile() : QUrl::fromPercentEncoding(aHref.toUtf8());
    // Relative paths count from the base path: "css/a.css" with the base "/docs" gives
    // "/docs/css/a.css". Without a base there is nothing to resolve against, and the sheet is
    // skipped.
    if (QFileInfo(path).isRelative()) {
      if (S.BasePath.isEmpty()) return;
      path = QDir(S.BasePath).filePath(path);
    }
    QFileInfo fi(path);
    // A sheet that fails this test costs its formatting and a warning, while the rest of the
    // document is still read.
    if (!fi.isFile() || fi.suffix().toLower() != QLatin1String("css") || fi.size() > 1024 * 1024) {
      B.Warn(QStringLiteral("The style sheet \"%1\" was not read.").arg(aHref));
      return;
    }
    QFile f(fi.absoluteFilePath());
    if (f.open(QIODevice::ReadOnly)) FSheet.AddSheet(QString::fromUtf8(f.readAll()));
  }

  // ---- formatting

  void ApplyDecl(const QString& name, const QString& value, TCtx& ctx, bool aBlock, int& aSpaceBefore,
                 int& aSpaceAfter) {
    // Changes ctx in place, one declaration per call, so with several for the same property the
    // last valid one wins. A value that does not parse leaves the formatting as it was.
    TFontInfo& f = ctx.Font;
    const QString v = value.toLower();
    // SizeDouble counts half points, so 24 means 12 pt; with no size set, 10 pt is assumed. The
    // size is read afresh on each call, so a margin that follows font-size in the same element is
    // measured by the new size.
    const double parentPt = f.SizeDouble > 0 ? f.SizeDouble / 2.0 : 10.0;
    TRVColor c;
    int px;
    if (name == QLatin1String("color")) {
      if (RVCssParseColor(v, c)) f.Color = c;
    } else if (name == QLatin1String("background-color") || name == QLatin1String("background")) {
      // Only the first word of the value is tried, so "#fff url(x.png)" gives the colour, while a
      // value that starts with a picture sets nothing.
      if (RVCssParseColor(v.section(QLatin1Char(' '), 0, 0), c)) {
        if (aBlock) ctx.Para.Background.Color = c;
        else f.BackColor = c;
      }
    } else if (name == QLatin1String("font-family")) {
      // Takes the first family of the list, from the original value so that its case is kept:
      // "'Georgia', serif" gives Georgia. Names of 64 characters or more are ignored.
      QString fam = value.section(QLatin1Char(','), 0, 0).trimmed();
      fam.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
      if (!fam.isEmpty() && fam.size() < 64) f.FontName = fam;
    } else if (name == QLatin1String("font-size")) {
      double pt;
      if (RVCssParseFontSize(v, parentPt, pt)) f.SizeDouble = RVPointsToHalfPoints(pt, S.HalfPointFontSizes);
    } else if (name == QLatin1String("font-weight")) {
      // Words convert to 0, which matches neither numeric test, so an unknown word leaves the
      // weight alone. 600 sets bold and 500 clears it.
      const int w = v.toInt();
      if (v == QLatin1String("bold") || v == QLatin1String("bolder") || w >= 600) f.Style |= fsBold;
      else if (v == QLatin1String("normal") || v == QLatin1String("lighter") || (w > 0 && w < 600)) f.Style &= ~fsBold;
    } else if (name == QLatin1String("font-style")) {
      if (v == QLatin1String("italic") || v == QLatin1String("oblique")) f.Style |= fsItalic;
      else if (v == QLatin1String("normal")) f.Style &= ~fsItalic;
    } else if (name == QLatin1String("text-decoration") || name == QLatin1String("text-decoration-line")) {
      // Tested by substring because the value may also hold a colour and a line style. Clearing
      // comes first, and the lines set below add to those inherited from the parent.
      if (v.contains(QLatin1String("none"))) {
        f.Style &= ~(fsUnderline | fsStrikeOut);
        f.StyleEx &= ~rvfsOverline;
      }
      if (v.contains(QLatin1String("underline"))) f.Style |= fsUnderline;
      if (v.contains(QLatin1String("line-through"))) f.Style |= fsStrikeOut;
      if (v.contains(QLatin1String("overline"))) f.StyleEx |= rvfsOverline;
    } else if (name == QLatin1String("text-transform")) {
      if (v == QLatin1String("uppercase")) f.StyleEx |= rvfsAllCaps;
      else if (v == QLatin1String("none")) f.StyleEx &= ~rvfsAllCaps;
    } else if (name == QLatin1String("vertical-align")) {
      if (v == QLatin1String("super")) f.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
      else if (v == QLatin1String("sub")) f.SubSuperScriptType = TRVSubSuperScriptType::rvsssSubscript;
      else if (v == QLatin1String("baseline")) f.SubSuperScriptType = TRVSubSuperScriptType::rvsssNormal;
    } else if (name == QLatin1String("display")) {
      // Nothing in this reader sets Hidden back to false, so it holds for the whole subtree.
      if (v == QLatin1String("none")) ctx.Hidden = true;
    } else if (name == QLatin1String("visibility")) {
      if (v == QLatin1String("hidden") || v == QLatin1String("collapse")) ctx.Hidden = true;
    } else if (name == QLatin1String("text-align")) {
      if (v == QLatin1String("center")) ctx.Para.Alignment = TRVAlignment::rvaCenter;
      else if (v == QLatin1String("right") || v == QLatin1String("end")) ctx.Para.Alignment = TRVAlignment::rvaRight;
      else if (v == QLatin1String("justify")) ctx.Para.Alignment = TRVAlignment::rvaJustify;
      else if (v == QLatin1String("left") || v == QLatin1String("start")) ctx.Para.Alignment = TRVAlignment::rvaLeft;
    } else if (aBlock) {
      // Points to pixels at 96 per inch: 12 pt gives 16, the base for lengths in em.
      const double fontPx = parentPt * 96 / 72;
      if (name == QLatin1String("margin-left") || name == QLatin1String("padding-left")) {
        // Indents add up, both over nested blocks and over margin and padding. A parent indent of
        // 24 with a margin of 10 and a padding of 6 gives 40.
        if (RVCssParseLength(v, fontPx, px)) ctx.Para.LeftIndent += px;
      } else if (name == QLatin1String("margin-right")) {
        if (RVCssParseLength(v, fontPx, px)) ctx.Para.RightIndent += px;
      } else if (name == QLatin1String("text-indent")) {
        if (RVCssParseLength(v, fontPx, px)) ctx.Para.FirstIndent = px;
      } else if (name == QLatin1String("margin-top")) {
        // Returned through the parameter instead of being written to ctx, because Walk sets the
        // paragraph's spacing after all declarations are applied. Negative margins become 0.
        if (RVCssParseLength(v, fontPx, px)) aSpaceBefore = qMax(0, px);
      } else if (name == QLatin1String("margin-bottom")) {
        if (RVCssParseLength(v, fontPx, px)) aSpaceAfter = qMax(0, px);
      }
    }
  }

  // Rows and cells are not in the set: Walk treats them as blocks for formatting but starts them
  // through the builder's table calls.
  static bool IsBlock(const QString& t) {
    static const QSet<QString> blocks = {
        QStringLiteral("p"),       QStringLiteral("div"),     QStringLiteral("h1"),         QStringLiteral("h2"),
        QStringLiteral("h3"),      QStringLiteral("h4"),      QStringLiteral("h5"),         QStringLiteral("h6"),
        QStringLiteral("blockquote"), QStringLiteral("pre"),  QStringLiteral("section"),    QStringLiteral("article"),
        QStringLiteral("header"),  QStringLiteral("footer"),  QStringLiteral("nav"),        QStringLiteral("main"),
        QStringLiteral("aside"),   QStringLiteral("figure"),  QStringLiteral("figcaption"), QStringLiteral("dl"),
        QStringLiteral("dt"),      QStringLiteral("dd"),      QStringLiteral("address"),    QStringLiteral("center"),
        QStringLiteral("caption"), QStringLiteral("body"),    QStringLiteral("li"),         QStringLiteral("ul"),
        QStringLiteral("ol"),      QStringLiteral("table"),   QStringLiteral("form"),       QStringLiteral("fieldset")};
    return blocks.contains(t);
  }

  // Text of a subtree too deep to be read element by element.
  void AddDeepText(const GumboNode* n, const TCtx& ctx) {
    if (!FDeepWarned) {
      FDeepWarned = true;
      B.Warn(QStringLiteral("Elements nested deeper than %1 levels were read as plain text.").arg(kMaxElementDepth));
    }
    // An explicit stack instead of recursion, as the depth below this node is not limited by
    // kMaxElementDepth.
    std::vector<const GumboNode*> stack{n};
    while (!stack.empty()) {
      const GumboNode* c = stack.back();
      stack.pop_back();
      if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_WHITESPACE || c->type == GUMBO_NODE_CDATA) {
        // The font and whitespace mode of the context hold for the whole subtree; bold or links
        // inside it have no effect.
        B.AddText(QString::fromUtf8(c->v.text.text), ctx.Font, !ctx.Pre);
      } else if (c->type == GUMBO_NODE_ELEMENT) {
        const QString t = Tag(c->v.element);
        if (t == QLatin1String("script") || t == QLatin1String("style")) continue;
        for (unsigned i = c->v.element.children.length; i-- > 0;)
          stack.push_back(static_cast<const GumboNode*>(c->v.element.children.data[i]));
      }
    }
  }

  void WalkChildren(const GumboNode* n, const TCtx& ctx, int depth) {
    const GumboVector& ch = n->v.element.children;
    for (unsigned i = 0; i < ch.length; ++i) Walk(static_cast<const GumboNode*>(ch.data[i]), ctx, depth + 1);
  }

  // Formatting is built up in a fixed order, later steps overriding earlier ones: the parent's
  // context, element defaults, heading style, align attribute, sheet rules, style attribute. After
  // that comes one branch per kind of element, which walks the children itself and returns. An
  // element that no branch takes just passes its context on to its children.
  void Walk(const GumboNode* n, const TCtx& parent, int depth) {
    if (n->type == GUMBO_NODE_DOCUMENT) {
      for (unsigned i = 0; i < n->v.document.children.length; ++i)
        Walk(static_cast<const GumboNode*>(n->v.document.children.data[i]), parent, depth + 1);
      return;
    }
    if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA) {
      if (parent.Hidden && S.SkipHiddenText) return;
      TFontInfo f = parent.Font;
      if (parent.Hidden) f.Options |= rvteoHidden;
      B.AddText(QString::fromUtf8(n->v.text.text), f, !parent.Pre);
      return;
    }
    if (n->type != GUMBO_NODE_ELEMENT) return;
    // Bounds the recursion and with it the use of the call stack.
    if (depth > kMaxElementDepth) {
      if (!(parent.Hidden && S.SkipHiddenText)) AddDeepText(n, parent);
      return;
    }
    const GumboElement& e = n->v.element;
    const QString tag = Tag(e);
    if (tag == QLatin1String("script") || tag == QLatin1String("style") || tag == QLatin1String("template") ||
        tag == QLatin1String("noscript") || tag == QLatin1String("link") || tag == QLatin1String("meta") ||
        tag == QLatin1String("object") || tag == QLatin1String("iframe") || tag == QLatin1String("svg") ||
        tag == QLatin1String("math"))
      return;
    // Style sheets in the head were already taken by Collect, so the title is what is left to
    // read.
    if (tag == QLatin1String("head")) {
      if (S.ReadDocParameters) ReadHead(e);
      return;
    }
    const QString cls = Attr(e, "class");
    const QString id = Attr(e, "id");
    const QString role = Attr(e, "role");
    if (IsNotesBlock(role, cls)) return;                 // read where they are referred to
    // Links from a note back to its reference would be stray text in a note.
    if (role == QLatin1String("doc-backlink") || cls.contains(QLatin1String("footnote-back"))) return;

    TCtx ctx = parent;
    ctx.Pre = parent.Pre;
    const bool block = IsBlock(tag) || tag == QLatin1String("td") || tag == QLatin1String("th") ||
                       tag == QLatin1String("tr");
    int spaceBefore = 0, spaceAfter = 0;
    // Element defaults.
    TFontInfo& f = ctx.Font;
    if (tag == QLatin1String("b") || tag == QLatin1String("strong") || tag == QLatin1String("th")) f.Style |= fsBold;
    else if (tag == QLatin1String("i") || tag == QLatin1String("em") || tag == QLatin1String("cite") ||
             tag == QLatin1String("var") || tag == QLatin1String("dfn"))
      f.Style |= fsItalic;
    else if (tag == QLatin1String("u") || tag == QLatin1String("ins")) f.Style |= fsUnderline;
    else if (tag == QLatin1String("s") || tag == QLatin1String("strike") || tag == QLatin1String("del")) f.Style |= fsStrikeOut;
    else if (tag == QLatin1String("sup")) f.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
    else if (tag == QLatin1String("sub")) f.SubSuperScriptType = TRVSubSuperScriptType::rvsssSubscript;
    else if (tag == QLatin1String("code") || tag == QLatin1String("tt") || tag == QLatin1String("kbd") ||
             tag == QLatin1String("samp"))
      f.FontName = QStringLiteral("Courier New");
    else if (tag == QLatin1String("pre")) {
      f.FontName = QStringLiteral("Courier New");
      ctx.Pre = true;
    } else if (tag == QLatin1String("center")) ctx.Para.Alignment = TRVAlignment::rvaCenter;
    else if (tag == QLatin1String("blockquote") || tag == QLatin1String("dd")) ctx.Para.LeftIndent += 24;
    else if (tag == QLatin1String("font")) {
      TRVColor c;
      if (RVCssParseColor(Attr(e, "color"), c)) f.Color = c;
      const QString face = Attr(e, "face").section(QLatin1Char(','), 0, 0).trimmed();
      if (!face.isEmpty() && face.size() < 64) f.FontName = face;
      const QString size = Attr(e, "size").trimmed();
      if (!size.isEmpty()) {
        // Point sizes for the values 1 to 7 of the size attribute. A signed value counts from 3:
        // "+1" becomes 4 and gives 13.5 pt, "-1" becomes 2 and gives 10 pt. Larger values are held
        // at 7, and text that is no number sets nothing.
        static const double kSizes[7] = {7.5, 10, 12, 13.5, 18, 24, 36};
        int n = size.toInt();
        if (size.startsWith(QLatin1Char('+')) || size.startsWith(QLatin1Char('-'))) n = 3 + n;
        if (n >= 1 || size == QLatin1String("0")) f.SizeDouble = RVPointsToHalfPoints(kSizes[qBound(1, n, 7) - 1], S.HalfPointFontSizes);
      }
    }
    int heading = 0;
    if (tag.size() == 2 && tag[0] == QLatin1Char('h') && tag[1] >= QLatin1Char('1') && tag[1] <= QLatin1Char('6')) {
      heading = tag[1].digitValue();
      // Done before the align attribute and the declarations, so that the page can override the
      // heading style.
      B.ApplyHeading(heading, ctx.Font, ctx.Para);
    }
    if (block) {
      const QString align = Attr(e, "align").toLower();
      if (align == QLatin1String("center")) ctx.Para.Alignment = TRVAlignment::rvaCenter;
      else if (align == QLatin1String("right")) ctx.Para.Alignment = TRVAlignment::rvaRight;
      else if (align == QLatin1String("justify")) ctx.Para.Alignment = TRVAlignment::rvaJustify;
      // Spacing, first-line indent and background are not taken over from the parent block, while
      // side indents and alignment are. Otherwise a nested block would repeat the margins of the
      // one around it.
      ctx.Para.SpaceBefore = ctx.Para.SpaceAfter = 0;
      ctx.Para.FirstIndent = 0;
      ctx.Para.Background = TRVBackgroundRect();
    }
    if (HasAttr(e, "hidden")) ctx.Hidden = true;
    // Style sheet rules, then the style attribute.
    TRVCssDeclarations decls;
    if (!FSheet.IsEmpty()) decls = FSheet.Match(tag, cls.split(QLatin1Char(' '), Qt::SkipEmptyParts), id);
    const QString style = Attr(e, "style");
    // Appended after the sheet's rules so that ApplyDecl sees them last and they win. The list is
    // kept, as pictures, lists and header cells look into it again below.
    if (!style.isEmpty()) decls += RVCssParseDeclarations(style);
    for (const auto& d : decls) ApplyDecl(d.first, d.second, ctx, block, spaceBefore, spaceAfter);
    if (tag == QLatin1String("body")) {
      // With the setting off the page's colour is dropped, since the paragraph background is
      // cleared below in either case.
      if (S.ReadBackground) {
        TRVColor c = clNone;
        if (RVCssParseColor(Attr(e, "bgcolor"), c) || ctx.Para.Background.Color != clNone)
          B.Root().Color = c != clNone ? c : ctx.Para.Background.Color;
      }
      ctx.Para.Background = TRVBackgroundRect();   // the page's colour is no paragraph's
    }
    // These come from this element's own margins and are 0 when it declares none.
    ctx.Para.SpaceBefore = spaceBefore;
    ctx.Para.SpaceAfter = spaceAfter;
    // Returns before the anchors, so a skipped element leaves no checkpoint either. When hidden
    // text is kept, it is marked as hidden in the font instead.
    if (ctx.Hidden && S.SkipHiddenText) return;
    if (ctx.Hidden) ctx.Font.Options |= rvteoHidden;

    // Anchors: ids (when they count) and the names of a elements.
    const bool noteRef = IsNoteRef(e, tag, role, cls);
    // The id of a note reference is the target of the link back from the note, which is not read,
    // so it gets no checkpoint.
    if (!noteRef) {
      if (S.IDAsCheckpoints && !id.isEmpty()) B.AddCheckpoint(id);
      if (tag == QLatin1String("a")) {
        const QString name = Attr(e, "name");
        if (!name.isEmpty() && name != id) B.AddCheckpoint(name);
      }
    }

    if (tag == QLatin1String("br")) {
      B.LineBreak();
      return;
    }
    if (tag == QLatin1String("hr")) {
      B.AddBreak();
      return;
    }
    if (tag == QLatin1String("img")) {
      int w = 0, h = 0;
      // Values that are not plain integers, such as "50%", convert to 0. Declared sizes come after
      // and override the attributes.
      w = Attr(e, "width").toInt();
      h = Attr(e, "height").toInt();
      for (const auto& d : decls) {
        int px;
        // Lengths in em are measured by a fixed 16 pixels here, whatever the font: "2em" gives 32.
        if (d.first == QLatin1String("width") && RVCssParseLength(d.second, 16, px)) w = px;
        if (d.first == QLatin1String("height") && RVCssParseLength(d.second, 16, px)) h = px;
      }
      B.AddPicture(Attr(e, "src"), Attr(e, "alt"), Attr(e, "title"), w, h, ctx.Font);
      return;
    }
    if (noteRef) {
      const QString href = Attr(e, "href");
      const QString noteId = href.mid(1);
      // Only a reference within the page can match: "#fn1" is looked up as "fn1".
      auto it = href.startsWith(QLatin1Char('#')) ? FNotes.constFind(noteId) : FNotes.constEnd();
      constexpr int kMaxNoteExpansions = 10000;
      // If the note is unknown, already open or over the limit, control goes on to the link branch
      // below. With fn1 referring to fn2 and fn2 back to fn1, the inner reference to fn1 becomes
      // an ordinary link and the loop ends.
      if (it != FNotes.constEnd() && !FNotesOpen.contains(noteId) && FNoteExpansions < kMaxNoteExpansions) {
        ++FNoteExpansions;
        FNotesOpen.insert(noteId);
        // Takes the id out again when the branch is left, by return or by exception, so that a
        // later reference to the same note can expand it once more.
        struct Close {
          QSet<QString>& open;
          QString id;
          ~Close() { open.remove(id); }
        } close{FNotesOpen, noteId};
        B.BeginNote();
        TCtx nc;
        // A note starts from the base formatting; with the context of the reference its text could
        // come out as superscript or as part of a heading.
        nc.Font = B.BaseFont;
        nc.Para = B.BasePara;
        const int savedLists = FListDepth;
        // An li inside the note must not count as an item of the list that the reference stands
        // in. The old depth is put back after the note.
        FListDepth = 0;
        B.StartParagraph(nc.Para);
        // Walks the note's content in place of the link's own text. The depth carries on from the
        // reference, so notes within notes stay under the same recursion limit.
        WalkChildren(*it, nc, depth);
        FListDepth = savedLists;
        B.EndNote(parent.Font);
        return;
      }
    }
    if (tag == QLatin1String("a")) {
      const QString href = Attr(e, "href");
      // An a element without an address is a mere anchor; its checkpoint is set above and its
      // children are read like those of any inline element.
      if (!href.isEmpty()) {
        const QString target = B.LinkTarget(href, S.BasePathLinks);
        QStringList extras;
        // Gives text such as target="_blank" title="A &amp; B". Escaping also covers the double
        // quote, so a value cannot end its own quotes.
        for (const char* a : {"target", "title", "rel"}) {
          const QString v = Attr(e, a);
          if (!v.isEmpty()) extras.append(QStringLiteral("%1=\"%2\"").arg(QLatin1String(a), v.toHtmlEscaped()));
        }
        B.BeginLink(target, extras.join(QLatin1Char(' ')));
        WalkChildren(n, ctx, depth);
        B.EndLink();
        return;
      }
    }
    if (tag == QLatin1String("ul") || tag == QLatin1String("ol") || tag == QLatin1String("menu")) {
      const bool numbered = tag == QLatin1String("ol");
      TRVListType type = numbered ? TRVListType::rvlstDecimal : TRVListType::rvlstBullet;
      // The case of the attribute is kept, since "a" and "A" ask for different numbering. A list
      // style from the declarations replaces it, and a value not recognised below leaves the
      // default type.
      QString t = Attr(e, "type");
      for (const auto& d : decls)
        if (d.first == QLatin1String("list-style-type") || d.first == QLatin1String("list-style")) t = d.second.toLower();
      if (t == QLatin1String("a") || t == QLatin1String("lower-alpha") || t == QLatin1String("lower-latin")) type = TRVListType::rvlstLowerAlpha;
      else if (t == QLatin1String("A") || t == QLatin1String("upper-alpha") || t == QLatin1String("upper-latin")) type = TRVListType::rvlstUpperAlpha;
      else if (t == QLatin1String("i") || t == QLatin1String("lower-roman")) type = TRVListType::rvlstLowerRoman;
      else if (t == QLatin1String("I") || t == QLatin1String("upper-roman")) type = TRVListType::rvlstUpperRoman;
      bool ok = false;
      // The flag tells a valid 0 from a missing or unreadable number; the latter starts the list
      // at 1.
      const int start = Attr(e, "start").toInt(&ok);
      B.BeginList(numbered, ok ? start : 1, type);
      ++FListDepth;
      TCtx lc = ctx;
      WalkChildren(n, lc, depth);
      --FListDepth;
      B.EndList();
      // Text that follows the list inside the same parent needs a new paragraph in the parent's
      // style, or it would run on in the last item.
      B.StartParagraph(B.ListPara(parent.Para));
      return;
    }
    if (tag == QLatin1String("li") && FListDepth > 0) {
      B.BeginListItem();
      B.StartParagraph(B.ListPara(ctx.Para));
      TCtx lc = ctx;
      lc.Para = ctx.Para;
      WalkChildrenIn(n, lc, depth, true);
      B.StartParagraph(B.ListPara(parent.Para));
      return;
    }
    if (tag == QLatin1String("table")) {
      B.BeginTable();
      WalkChildren(n, ctx, depth);
      B.EndTable();
      B.StartParagraph(B.ListPara(parent.Para));
      return;
    }
    if (tag == QLatin1String("tr")) {
      B.BeginRow();
      WalkChildren(n, ctx, depth);
      B.EndRow();
      return;
    }
    // A cell met while no table is open falls through to the block branch and becomes an ordinary
    // paragraph.
    if ((tag == QLatin1String("td") || tag == QLatin1String("th")) && B.InTable()) {
      TRVColor bg = clNone;
      RVCssParseColor(Attr(e, "bgcolor"), bg);
      // A background from the declarations wins over the bgcolor attribute. It is given to the
      // cell; the paragraphs inside start without it.
      if (ctx.Para.Background.Color != clNone) bg = ctx.Para.Background.Color;
      // A missing or unreadable span is passed on as 0.
      B.BeginCell(Attr(e, "colspan").toInt(), Attr(e, "rowspan").toInt(), bg);
      TCtx cc = ctx;
      // Starts from the base paragraph so that indents around the table do not narrow the text in
      // its cells. Alignment is the one paragraph property carried in.
      cc.Para = B.BasePara;
      cc.Para.Alignment = ctx.Para.Alignment;
      // Header cells are centred unless they have an alignment of their own. The declarations are
      // searched because the context cannot tell an inherited alignment from one set on the cell.
      if (tag == QLatin1String("th") && Attr(e, "align").isEmpty()) {
        bool aligned = false;
        for (const auto& d : decls) aligned |= d.first == QLatin1String("text-align");
        if (!aligned) cc.Para.Alignment = TRVAlignment::rvaCenter;
      }
      B.StartParagraph(cc.Para);
      WalkChildren(n, cc, depth);
      B.EndCell();
      return;
    }
    if (block) {
      B.StartParagraph(B.ListPara(ctx.Para));
      WalkChildrenIn(n, ctx, depth, false);
      // Returns to the parent's style for text after the block. In "<div>a<p>b</p>c</div>" the "c"
      // gets a new paragraph formatted like "a".
      B.StartParagraph(B.ListPara(parent.Para));
      return;
    }
    WalkChildren(n, ctx, depth);
  }

  // Children of a block: nested blocks start paragraphs of their own and the
  // text after them goes on in this block's paragraph style.
  void WalkChildrenIn(const GumboNode* n, const TCtx& ctx, int depth, bool aListItem) {
    (void)aListItem;
    WalkChildren(n, ctx, depth);
  }

  void ReadHead(const GumboElement& head) {
    for (unsigned i = 0; i < head.children.length; ++i) {
      auto* c = static_cast<const GumboNode*>(head.children.data[i]);
      if (c->type != GUMBO_NODE_ELEMENT || c->v.element.tag != GUMBO_TAG_TITLE) continue;
      QString title;
      for (unsigned j = 0; j < c->v.element.children.length; ++j) {
        auto* t = static_cast<const GumboNode*>(c->v.element.children.data[j]);
        if (t->type == GUMBO_NODE_TEXT) title += QString::fromUtf8(t->v.text.text);
      }
      // Line breaks and runs of spaces in the title become single spaces before it is cut to 1024
      // characters. With several title elements the last one stays.
      B.Root().DocParameters.Title = title.simplified().left(1024);
    }
  }
};

}  // namespace

// A new reader for each call, so sheets, notes and the expansion count of one document do not
// carry over to the next.
void RVReadHtml(TRVFragmentBuilder& b, const QString& aHtml) {
  THtmlReader r(b);
  r.Run(aHtml);
}
