/*
 * Turns the raw bytes of a help file's tables into lists the importer can walk, keeping no results
 * between calls. A site map is brought to UTF-8, parsed by gumbo into an HTML tree, rebuilt by
 * TSiteMapReader as a tree of entries and flattened into depth-first order with levels. The string
 * table becomes a hash by offset, through which the context table finds its pages, so the table of
 * contents and the strings must both be read before XqvChmApplyIvb runs. The last two functions
 * parse the extractor's listing and decide what becomes of a listed name.
 */
#include "u_Cli_ImporterChm.SiteMap.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>

#include <climits>

#include <gumbo.h>

#include <memory>
#include <vector>

#include "Xqv.RichText.CodePages.h"
#include "Xqv.SafeName.h"

namespace {

constexpr qint64 kMaxSiteMapBytes = 64 * 1024 * 1024;

// UTF-8 for gumbo: the bytes as they are when they are UTF-8, else decoded
// by the character set the page declares (Windows-1252 without one).
QByteArray AsUtf8(const QByteArray& aBytes) {
  // Valid UTF-8 wins over a declared character set. A Windows-1252 "é" (byte E9) followed by a
  // plain letter is not valid UTF-8, so such a page goes on to the declaration.
  QString text;
  QStringDecoder decoder(QStringDecoder::Utf8);
  text = decoder.decode(aBytes);
  if (!decoder.hasError()) return text.toUtf8();
  static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
  // Latin-1 maps every byte to one character, so the search works before the encoding is known. A
  // declaration beyond the first 4096 bytes is not seen.
  const QRegularExpressionMatch m = charset.match(QString::fromLatin1(aBytes.left(4096)));
  if (m.hasMatch() && RVDecodeCharsetLabel(aBytes, m.captured(1), text)) return text.toUtf8();
  if (RVCodePageToUnicode(aBytes, 1252, text)) return text.toUtf8();
  return QString::fromLatin1(aBytes).toUtf8();
}

// Children are owned downwards; Parent is a plain back pointer. Nodes live on the heap, so their
// addresses hold while the vectors grow.
struct TNode {
  TChmTOCItem Item;
  TNode* Parent = nullptr;
  std::vector<std::unique_ptr<TNode>> Children;
};

// The type is tested first because v is a union: v.element may be read only for element nodes.
bool TagIs(const GumboNode* aNode, GumboTag aTag) {
  return aNode->type == GUMBO_NODE_ELEMENT && aNode->v.element.tag == aTag;
}

QString Attribute(const GumboNode* aNode, const char* aName) {
  const GumboAttribute* a = gumbo_get_attribute(&aNode->v.element.attributes, aName);
  return a ? QString::fromUtf8(a->value) : QString();
}

// Nesting comes from the order of UL and OBJECT tags alone. For UL(A, UL(B, C), D), B is the first
// entry of the inner list and becomes A's child, C follows B as its sibling, leaving the list
// climbs back to A, and D follows A: levels 0, 1, 1, 0.
class TSiteMapReader {
 public:
  explicit TSiteMapReader(bool isIndex) : FIndex(isIndex) {}

  bool Read(const GumboNode* aRoot, TChmTOC& aEntries) {
    // Depth-first over the tree with an explicit stack; a node is visited
    // when it is entered and, for UL, again when it is left.
    struct TStep {
      const GumboNode* Node;
      bool Leaving;
    };
    std::vector<TStep> stack{{aRoot, false}};
    while (!stack.empty()) {
      const TStep step = stack.back();
      stack.pop_back();
      const GumboNode* n = step.Node;
      if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_DOCUMENT) continue;
      if (step.Leaving) {
        LeaveList();
        continue;
      }
      if (n->type == GUMBO_NODE_ELEMENT) Enter(n);
      // The leaving step lies below the children on the stack, so it is popped once they are all
      // done.
      if (TagIs(n, GUMBO_TAG_UL)) stack.push_back({n, true});
      const GumboVector& children =
          n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
      // Pushed last to first, so that the first child is popped first.
      for (unsigned i = children.length; i > 0; --i)
        stack.push_back({static_cast<const GumboNode*>(children.data[i - 1]), false});
    }
    if (!FSeenList) return false;
    Flatten(aEntries);
    return true;
  }

 private:
  void Enter(const GumboNode* n) {
    if (TagIs(n, GUMBO_TAG_UL)) {
      FSeenList = true;
      FOpenList = true;
      return;
    }
    // Objects before the first list, such as the site properties, are not entries.
    if (!FSeenList) return;
    if (TagIs(n, GUMBO_TAG_OBJECT)) {
      auto node = std::make_unique<TNode>();
      TNode* created = node.get();
      if (FOpenList && FCurrent) {
        node->Parent = FCurrent;
        FCurrent->Children.push_back(std::move(node));
      } else {
        // Right after the current entry, as its next sibling.
        TNode* parent = FCurrent ? FCurrent->Parent : nullptr;
        auto& list = parent ? parent->Children : FRoots;
        auto at = list.end();
        for (auto it = list.begin(); it != list.end(); ++it)
          if (it->get() == FCurrent) at = it + 1;
        node->Parent = parent;
        list.insert(at, std::move(node));
      }
      FOpenList = false;
      FCurrent = created;
    } else if (TagIs(n, GUMBO_TAG_PARAM) && FCurrent) {
      const QString name = Attribute(n, "name").toUpper();
      if (name == QLatin1String("NAME")) {
        FCurrent->Item.sName = Attribute(n, "value");
      } else if (name == QLatin1String("LOCAL")) {
        QString local = Attribute(n, "value");
        const int hash = local.indexOf(QLatin1Char('#'));
        if (hash >= 0) local.truncate(hash);
        if (FIndex) FCurrent->Item.aUrlList.append(local);
        else FCurrent->Item.sUrl = local;
      }
    }
  }

  void LeaveList() {
    if (!FSeenList) return;
    // A list that held no entry still has FOpenList set: nothing went down a level, so nothing
    // climbs.
    if (!FOpenList && FCurrent) FCurrent = FCurrent->Parent;
    FOpenList = false;
  }

  void Flatten(TChmTOC& aEntries) const {
    struct TStep {
      const TNode* Node;
      int Level;
    };
    std::vector<TStep> stack;
    for (auto it = FRoots.rbegin(); it != FRoots.rend(); ++it) stack.push_back({it->get(), 0});
    while (!stack.empty()) {
      const TStep step = stack.back();
      stack.pop_back();
      TChmTOCItem item = step.Node->Item;
      item.Level = step.Level;
      aEntries.append(item);
      for (auto it = step.Node->Children.rbegin(); it != step.Node->Children.rend(); ++it)
        stack.push_back({it->get(), step.Level + 1});
    }
  }

  bool FIndex;
  bool FSeenList = false;
  // True from entering a UL until its first OBJECT.
  bool FOpenList = false;
  // Not owned; null before the first entry and again after the outermost list is left.
  TNode* FCurrent = nullptr;
  std::vector<std::unique_ptr<TNode>> FRoots;
};

}  // namespace

bool XqvChmReadSiteMap(const QByteArray& aBytes, bool isIndex, TChmTOC& aEntries) {
  aEntries.clear();
  if (aBytes.size() > kMaxSiteMapBytes) return false;
  // Must outlive the gumbo output, whose nodes point into this buffer.
  const QByteArray utf8 = AsUtf8(aBytes);
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
  if (!output) return false;
  struct TFree {
    GumboOptions* Options;
    GumboOutput* Output;
    ~TFree() { gumbo_destroy_output(Options, Output); }
  } free{&options, output};
  TSiteMapReader reader(isIndex);
  return reader.Read(output->document, aEntries);
}

// The bytes 00 "a.htm" 00 "b" give 0 -> "" and 1 -> "a.htm".
QHash<int, QString> XqvChmReadStrings(const QByteArray& aBytes) {
  QHash<int, QString> strings;
  int start = 0;
  for (int i = 0; i < aBytes.size(); ++i) {
    if (aBytes[i] != '\0') continue;
    QString text;
    RVCodePageToUnicode(aBytes.mid(start, i - start), 0, text);
    strings.insert(start, text);
    start = i + 1;
  }
  return strings;
}

void XqvChmApplyIvb(const QByteArray& aBytes, const QHash<int, QString>& aStrings, TChmTOC& aToc) {
  if (aBytes.size() <= 4) return;
  // Needs four bytes from at onwards, which the loop bound ensures. The bytes 10 27 00 00 read as
  // 10000.
  const auto u32 = [&](qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(aBytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
  };
  for (qsizetype at = 4; at + 8 <= aBytes.size(); at += 8) {
    const qint32 context = qint32(u32(at));
    const quint32 offset = u32(at + 4);
    // The hash is keyed by int, so a larger offset would turn negative.
    if (offset > quint32(INT_MAX)) continue;
    const auto s = aStrings.constFind(int(offset));
    if (s == aStrings.constEnd()) continue;
    for (TChmTOCItem& e : aToc)
      if (e.sUrl == s.value()) {
        e.nHelpContext = context;
        break;
      }
  }
}

// The line "  0  96  1234  /a b.htm" gives the name "/a b.htm" and the size 1234; lines of another
// shape are passed over.
QList<TXqvChmListedEntry> XqvChmReadListing(const QString& aListing) {
  // The columns are right-aligned numbers; the name is everything after the
  // two blanks that follow the size, blanks of its own included.
  static const QRegularExpression kLine(QStringLiteral("^ *(\\d+) +(\\d+) +(\\d+)  (.+)$"));
  QList<TXqvChmListedEntry> out;
  for (QStringView line : QStringView(aListing).split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QRegularExpressionMatch m = kLine.match(line);
    if (!m.hasMatch()) continue;
    bool ok = false;
    const qint64 size = m.capturedView(3).toLongLong(&ok);
    // More digits than qint64 can hold: the entry is dropped.
    if (!ok) continue;
    out.append({m.captured(4), size});
  }
  return out;
}

// "/#STRINGS" is a file written at "#STRINGS", while "/$x" is skipped. aRelativePath may be null
// and is set only for File.
TXqvChmEntryUse XqvChmEntryUse(const QString& aName, QString* aRelativePath) {
  if (aName.startsWith(QLatin1String("::")) || aName.endsWith(QLatin1Char('/'))) return TXqvChmEntryUse::Skipped;
  // Every name of the help file's directory starts with its root "/".
  const QString relative = aName.startsWith(QLatin1Char('/')) ? aName.mid(1) : aName;
  if (!XqvIsSafeRelativeName(relative.toUtf8())) return TXqvChmEntryUse::Refused;
  // A name such as "." or "./." names the import folder itself, not a file in it.
  if (QDir::cleanPath(relative) == QLatin1String(".")) return TXqvChmEntryUse::Skipped;
  // The compiler's own tables; of them the importer reads only these two.
  if ((relative.startsWith(QLatin1Char('#')) || relative.startsWith(QLatin1Char('$'))) &&
      !relative.contains(QLatin1Char('/')) && relative != QLatin1String("#STRINGS") &&
      relative != QLatin1String("#IVB"))
    return TXqvChmEntryUse::Skipped;
  if (aRelativePath) *aRelativePath = relative;
  return TXqvChmEntryUse::File;
}
