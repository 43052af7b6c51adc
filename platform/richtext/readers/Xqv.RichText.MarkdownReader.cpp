// Markdown on md4c: CommonMark with tables; footnotes by a pass of ours
// (md4c has none) that takes the definitions out of the text and puts a
// private-use mark where each reference stood.
#include "Xqv.RichText.ReaderBuilder.h"

#include <md4c.h>

#include <QHash>
#include <QRegularExpression>

namespace {

// The pair brackets a decimal index into the notes list, so U+E000, "0", U+E001 stands for
// notes[0]. RVReadMarkdown replaces both characters in its input first, so a mark met later in
// AddText is one that ExtractFootnotes wrote.
constexpr char16_t kNoteOpen = 0xE000;
constexpr char16_t kNoteClose = 0xE001;

// Numeric forms are converted from their code point, names are looked up in a short table, and an
// unknown name comes back whole: "&#x41;" gives "A", "&foo;" stays "&foo;". The argument must
// carry both delimiters, because the first and last characters are cut off unread.
QString DecodeEntity(const QString& e) {
  // e is "&...;"
  const QString body = e.mid(1, e.size() - 2);
  if (body.startsWith(QLatin1Char('#'))) {
    bool ok = false;
    uint cp = body.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? body.mid(2).toUInt(&ok, 16)
                                                                          : body.mid(1).toUInt(&ok, 10);
    // Zero, surrogates, values above U+10FFFF and numbers that do not parse become U+FFFD, so
    // fromUcs4 gets a valid code point.
    if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    const char32_t c = char32_t(cp);
    return QString::fromUcs4(&c, 1);
  }
  static const QHash<QString, QString> names = {
      {QStringLiteral("amp"), QStringLiteral("&")},      {QStringLiteral("lt"), QStringLiteral("<")},
      {QStringLiteral("gt"), QStringLiteral(">")},       {QStringLiteral("quot"), QStringLiteral("\"")},
      {QStringLiteral("apos"), QStringLiteral("'")},     {QStringLiteral("nbsp"), QStringLiteral("\u00A0")},
      {QStringLiteral("copy"), QStringLiteral("\u00A9")}, {QStringLiteral("reg"), QStringLiteral("\u00AE")},
      {QStringLiteral("trade"), QStringLiteral("\u2122")}, {QStringLiteral("mdash"), QStringLiteral("\u2014")},
      {QStringLiteral("ndash"), QStringLiteral("\u2013")}, {QStringLiteral("hellip"), QStringLiteral("\u2026")},
      {QStringLiteral("laquo"), QStringLiteral("\u00AB")}, {QStringLiteral("raquo"), QStringLiteral("\u00BB")},
      {QStringLiteral("euro"), QStringLiteral("\u20AC")}, {QStringLiteral("middot"), QStringLiteral("\u00B7")},
      {QStringLiteral("deg"), QStringLiteral("\u00B0")},  {QStringLiteral("times"), QStringLiteral("\u00D7")},
  };
  auto it = names.constFind(body);
  return it != names.constEnd() ? *it : e;
}

// Each match is decoded once and the result is not scanned again, so "&amp;lt;" gives "&lt;" and
// not "<".
QString DecodeEntities(const QString& s) {
  if (!s.contains(QLatin1Char('&'))) return s;
  static const QRegularExpression re(QStringLiteral("&(#[0-9]{1,8}|#[xX][0-9a-fA-F]{1,8}|[A-Za-z][A-Za-z0-9]{1,31});"));
  QString out;
  qsizetype last = 0;
  auto it = re.globalMatch(s);
  while (it.hasNext()) {
    auto m = it.next();
    out += QStringView(s).mid(last, m.capturedStart() - last);
    out += DecodeEntity(m.captured(0));
    last = m.capturedEnd();
  }
  out += QStringView(s).mid(last);
  return out;
}

// The attribute text is counted, not null-terminated, so its size must be passed along. md4c
// leaves entities in attributes as typed; those in running text arrive separately as
// MD_TEXT_ENTITY.
QString Attr(const MD_ATTRIBUTE& a) {
  return DecodeEntities(QString::fromUtf8(a.text, qsizetype(a.size)));
}

// Turns the callbacks of md4c into calls on the builder. FOpen mirrors the nesting of blocks and
// spans, while the last entries of Fonts and Paras are the formatting in force. The state belongs
// to one document, so every note is read by a reader of its own.
class TMarkdownReader {
 public:
  TMarkdownReader(TRVFragmentBuilder& b, QStringList& aNotes, bool aInNote) : B(b), FNotes(aNotes), FInNote(aInNote) {
    Fonts.push_back(b.BaseFont);
    Paras.push_back(b.BasePara);
  }

  void Run(const QByteArray& aUtf8) {
    MD_PARSER p{};
    p.flags = MD_DIALECT_COMMONMARK;
    if (B.Settings().MDTables) p.flags |= MD_FLAG_TABLES;
    if (B.Settings().MDCollapseWhitespace) p.flags |= MD_FLAG_COLLAPSEWHITESPACE;
    // Captureless lambdas convert to the C function pointers md4c wants, and the user pointer
    // carries this object. The handlers all return 0, since any other value makes md_parse stop.
    p.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) { return static_cast<TMarkdownReader*>(u)->EnterBlock(t, d); };
    p.leave_block = [](MD_BLOCKTYPE t, void* d, void* u) { return static_cast<TMarkdownReader*>(u)->LeaveBlock(t, d); };
    p.enter_span = [](MD_SPANTYPE t, void* d, void* u) { return static_cast<TMarkdownReader*>(u)->EnterSpan(t, d); };
    p.leave_span = [](MD_SPANTYPE t, void* d, void* u) { return static_cast<TMarkdownReader*>(u)->LeaveSpan(t, d); };
    p.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
      return static_cast<TMarkdownReader*>(u)->Text(t, s, n);
    };
    md_parse(aUtf8.constData(), MD_SIZE(aUtf8.size()), &p, this);
    // Whatever the parser left open (it stops early on an error) is closed.
    while (!FOpen.empty()) CloseTop();
  }

 private:
  // One open block or span. md4c does not always pair its calls (a span can
  // be left that was never entered, or never left), so every enter records
  // what it pushed and every leave undoes exactly that for its own frame.
  struct TOpenFrame {
    bool Span = false;
    // Holds an MD_BLOCKTYPE or an MD_SPANTYPE. The two enumerations overlap in value, so Type
    // means something only together with Span, and Leave compares both.
    int Type = 0;
    size_t Fonts = 0, Paras = 0;   // stack sizes before the enter
    bool Inert = false;            // a span inside an image: nothing to undo
  };

  TRVFragmentBuilder& B;
  QStringList& FNotes;
  bool FInNote;
  std::vector<TFontInfo> Fonts;    // never below the base font
  std::vector<TParaInfo> Paras;    // never below the base paragraph
  std::vector<TOpenFrame> FOpen;
  // Depth of the open block quotes. It is counted, not pushed on Paras, so CurPara can add the
  // indent to whatever paragraph is started inside the quote.
  int FQuote = 0;
  int FImage = 0;        // inside an image: text is its alternative text
  QString FAlt;
  QString FImgSrc, FImgTitle;
  bool FHeader = false;  // table head cells are bold

  // Adds the quote indent first and the list indent on top: two quotes give 48 pixels, and
  // ListPara then adds its own share. From the 20th quote on the indent stays at 480.
  TParaInfo CurPara() const {
    TParaInfo p = Paras.back();
    p.LeftIndent += 24 * qMin(FQuote, 20);
    return B.ListPara(p);
  }
  void Start(const TParaInfo& p) { B.StartParagraph(p); }

  // Must run before the enter pushes a font or paragraph, since the frame records the sizes
  // CloseTop goes back to.
  void Open(bool aSpan, int aType, bool aInert = false) {
    FOpen.push_back(TOpenFrame{aSpan, aType, Fonts.size(), Paras.size(), aInert});
  }

  // Closes the frames above the innermost one that matches, then that one. A
  // span is looked for only inside the current block; a leave without an
  // enter is ignored.
  void Leave(bool aSpan, int aType) {
    // With the frames P, EM, A open, leaving EM closes A and then EM, and P stays. After the first
    // CloseTop the reference f is stale, so the loop goes by the index i.
    for (size_t i = FOpen.size(); i-- > 0;) {
      const TOpenFrame& f = FOpen[i];
      if (f.Span == aSpan && f.Type == aType) {
        while (FOpen.size() > i) CloseTop();
        return;
      }
      if (aSpan && !f.Span) return;
    }
  }

  void CloseTop() {
    // A copy, because pop_back destroys the frame while its fields are still needed.
    const TOpenFrame f = FOpen.back();
    FOpen.pop_back();
    if (Fonts.size() > f.Fonts) Fonts.resize(f.Fonts);
    if (Paras.size() > f.Paras) Paras.resize(f.Paras);
    if (f.Span) {
      if (f.Inert) return;
      if (f.Type == MD_SPAN_IMG) {
        // Nested images only lower the count. The picture is added when the outermost one closes,
        // as its alternative text is complete only then.
        if (--FImage == 0) B.AddPicture(FImgSrc, FAlt, FImgTitle, 0, 0, Fonts.back());
      } else if (f.Type == MD_SPAN_A) {
        B.EndLink();
      }
      return;
    }
    switch (MD_BLOCKTYPE(f.Type)) {
      case MD_BLOCK_QUOTE: --FQuote; B.EndParagraph(); break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL: B.EndList(); break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD: B.EndCell(); break;
      case MD_BLOCK_TR: B.EndRow(); break;
      case MD_BLOCK_TABLE: B.EndTable(); break;
      case MD_BLOCK_H:
      case MD_BLOCK_CODE:
      case MD_BLOCK_P:
      case MD_BLOCK_LI: B.EndParagraph(); break;
      default: break;
    }
  }

  int EnterBlock(MD_BLOCKTYPE t, void* d) {
    Open(false, t);
    switch (t) {
      case MD_BLOCK_DOC: break;
      case MD_BLOCK_QUOTE: ++FQuote; break;
      case MD_BLOCK_UL: B.BeginList(false, 1); break;
      case MD_BLOCK_OL: B.BeginList(true, int(static_cast<MD_BLOCK_OL_DETAIL*>(d)->start)); break;
      case MD_BLOCK_LI:
        // A tight list sends no paragraph block inside its items, so the item starts a paragraph
        // itself. In a loose list the P that follows starts another, which still gives one
        // paragraph, because the builder inserts nothing until content comes.
        B.BeginListItem();
        Start(CurPara());
        break;
      case MD_BLOCK_HR: B.AddBreak(); break;
      case MD_BLOCK_H: {
        TFontInfo f = Fonts.back();
        TParaInfo p = Paras.back();
        B.ApplyHeading(int(static_cast<MD_BLOCK_H_DETAIL*>(d)->level), f, p);
        Fonts.push_back(f);
        // The push has to come before Start, because CurPara reads the last entry of Paras.
        Paras.push_back(p);
        Start(CurPara());
        break;
      }
      case MD_BLOCK_CODE: {
        TFontInfo f = Fonts.back();
        f.FontName = QStringLiteral("Courier New");
        Fonts.push_back(f);
        Start(CurPara());
        break;
      }
      case MD_BLOCK_HTML: break;
      case MD_BLOCK_P: Start(CurPara()); break;
      case MD_BLOCK_TABLE: B.BeginTable(); break;
      case MD_BLOCK_THEAD: FHeader = true; break;
      case MD_BLOCK_TBODY: FHeader = false; break;
      case MD_BLOCK_TR: B.BeginRow(); break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD: {
        // The cell opens a nested document, so it must exist before its paragraph is started.
        // Paragraph and font begin from the base ones, which keeps the indent of a surrounding
        // quote or list out of the cell.
        B.BeginCell(1, 1);
        TParaInfo p = B.BasePara;
        const auto align = static_cast<MD_BLOCK_TD_DETAIL*>(d)->align;
        if (align == MD_ALIGN_CENTER) p.Alignment = TRVAlignment::rvaCenter;
        else if (align == MD_ALIGN_RIGHT) p.Alignment = TRVAlignment::rvaRight;
        Start(p);
        TFontInfo f = B.BaseFont;
        if (t == MD_BLOCK_TH || FHeader) f.Style |= fsBold;
        Fonts.push_back(f);
        break;
      }
    }
    return 0;
  }

  int LeaveBlock(MD_BLOCKTYPE t, void*) {
    Leave(false, t);
    return 0;
  }

  int EnterSpan(MD_SPANTYPE t, void* d) {
    if (FImage > 0) {
      // Inside an image only nested images count (for the alternative text).
      if (t == MD_SPAN_IMG) ++FImage;
      // Every span but a nested image is marked inert here: its leave must find a frame, yet there
      // is no font or link to undo.
      Open(true, t, t != MD_SPAN_IMG);
      return 0;
    }
    Open(true, t);
    TFontInfo f = Fonts.back();
    switch (t) {
      case MD_SPAN_EM: f.Style |= fsItalic; break;
      case MD_SPAN_STRONG: f.Style |= fsBold; break;
      case MD_SPAN_U: f.Style |= fsUnderline; break;
      case MD_SPAN_DEL: f.Style |= fsStrikeOut; break;
      case MD_SPAN_CODE: f.FontName = QStringLiteral("Courier New"); break;
      case MD_SPAN_A: {
        auto* a = static_cast<MD_SPAN_A_DETAIL*>(d);
        QString extras;
        const QString title = Attr(a->title);
        // The title is escaped because it is put between quotes: a"b becomes title="a&quot;b".
        if (!title.isEmpty()) extras = QStringLiteral("title=\"%1\"").arg(title.toHtmlEscaped());
        B.BeginLink(Attr(a->href), extras);
        break;
      }
      case MD_SPAN_IMG: {
        auto* img = static_cast<MD_SPAN_IMG_DETAIL*>(d);
        // From here until the count is back at 0, AddText fills FAlt and sends nothing to the
        // builder. Source and title are kept aside for CloseTop, since the leave callback ignores
        // its detail argument.
        FImage = 1;
        FAlt.clear();
        FImgSrc = Attr(img->src);
        FImgTitle = Attr(img->title);
        return 0;
      }
      default: break;
    }
    Fonts.push_back(f);
    return 0;
  }

  int LeaveSpan(MD_SPANTYPE t, void*) {
    Leave(true, t);
    return 0;
  }

  void AddText(const QString& s) {
    if (FImage > 0) {
      // The length is tested before appending, so the text can pass 4096 by the rest of one piece.
      if (FAlt.size() < 4096) FAlt += s;
      return;
    }
    // Footnote marks: U+E000 number U+E001.
    qsizetype last = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
      if (s[i] != QChar(kNoteOpen)) continue;
      // For "a", mark 0, "b" the text "a" goes out first, then the note, then "b" after the loop.
      // A mark that is not closed is left in the text.
      const qsizetype close = s.indexOf(QChar(kNoteClose), i);
      if (close < 0) break;
      B.AddText(s.mid(last, i - last), Fonts.back(), false);
      const int n = s.mid(i + 1, close - i - 1).toInt();
      if (!FInNote && n >= 0 && n < FNotes.size()) {
        B.BeginNote();
        QStringList none;
        // Fresh stacks make the note start from the base formatting, whatever is open around the
        // reference. The empty list and the true flag keep the inner reader from opening notes of
        // its own.
        TMarkdownReader inner(B, none, true);
        inner.Run(FNotes[n].toUtf8());
        // The font around the reference is passed on so that the note's sign matches the text it
        // stands in.
        B.EndNote(Fonts.back());
      }
      last = close + 1;
      i = close;
    }
    B.AddText(s.mid(last), Fonts.back(), false);
  }

  int Text(MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n) {
    switch (t) {
      case MD_TEXT_NULLCHAR: AddText(QStringLiteral("\uFFFD")); break;
      case MD_TEXT_BR:
        if (FImage == 0) B.LineBreak();
        break;
      case MD_TEXT_SOFTBR:
        // In alternative text a line end is a blank whatever MDKeepLineBreaks says, since the
        // picture takes a plain string.
        if (FImage > 0) AddText(QStringLiteral(" "));
        else if (B.Settings().MDKeepLineBreaks) B.LineBreak();
        else AddText(QStringLiteral(" "));
        break;
      case MD_TEXT_ENTITY: AddText(DecodeEntity(QString::fromUtf8(s, qsizetype(n)))); break;
      case MD_TEXT_HTML: break;   // raw HTML is not taken over
      case MD_TEXT_CODE: {
        // Newlines in a code block stay in the string, and the builder's AddText turns them into
        // line breaks because collapsing is off.
        QString code = QString::fromUtf8(s, qsizetype(n));
        AddText(code);
        break;
      }
      default: {
        QString text = QString::fromUtf8(s, qsizetype(n));
        if (B.Settings().MDCollapseWhitespace) {
          static const QRegularExpression ws(QStringLiteral("[ \\t]{2,}"));
          if (text.contains(QLatin1String("  ")) || text.contains(QLatin1Char('\t')))
            text.replace(ws, QStringLiteral(" "));
        }
        AddText(text);
        break;
      }
    }
    return 0;
  }
};

// Takes the footnote definitions ("[^label]: text", continued by indented
// lines) out of aText and replaces each reference to a defined label by a
// mark; the definitions go to aNotes in the order of the references.
QString ExtractFootnotes(const QString& aText, QStringList& aNotes) {
  static const QRegularExpression defRe(QStringLiteral("^ {0,3}\\[\\^([^\\]\\s]{1,100})\\]:[ \\t]?(.*)$"));
  static const QRegularExpression fenceRe(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
  static const QRegularExpression refRe(QStringLiteral("\\[\\^([^\\]\\s]{1,100})\\]"));
  const QStringList lines = aText.split(QLatin1Char('\n'));
  QHash<QString, QString> defs;
  QStringList body;
  // Runs parallel to body with one flag per line, so every append to body needs a push here.
  std::vector<bool> inCode;
  QString fence;
  // The definition being read, as label, U+0001, text. One string can then grow by continuation
  // lines and be split again in endDef.
  QString current;
  bool inDef = false;
  auto endDef = [&] {
    // The first definition of a label wins; a later one is taken out of the text but not used.
    if (inDef && !defs.contains(current.section(QLatin1Char('\x01'), 0, 0))) {
      const QString label = current.section(QLatin1Char('\x01'), 0, 0);
      defs.insert(label, current.section(QLatin1Char('\x01'), 1));
    }
    inDef = false;
  };
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (!fence.isEmpty()) {
      body.append(line);
      inCode.push_back(true);
      // The closing line must begin with the whole opening run, so a block opened by four
      // backticks is not ended by three. A fence that is never closed makes the rest of the text
      // code.
      if (line.trimmed().startsWith(fence)) fence.clear();
      continue;
    }
    if (inDef) {
      if (line.startsWith(QLatin1String("    ")) || line.startsWith(QLatin1Char('\t'))) {
        // One level of indent is removed, so the definition parses as Markdown from its first
        // column and can hold several paragraphs.
        current += QLatin1Char('\n') + line.mid(line.startsWith(QLatin1Char('\t')) ? 1 : 4);
        continue;
      }
      // A blank line belongs to the definition only if an indented line follows; otherwise it ends
      // the definition and goes to the body.
      if (line.trimmed().isEmpty() && i + 1 < lines.size() &&
          (lines[i + 1].startsWith(QLatin1String("    ")) || lines[i + 1].startsWith(QLatin1Char('\t')))) {
        current += QLatin1Char('\n');
        continue;
      }
      endDef();
    }
    const auto fm = fenceRe.match(line);
    if (fm.hasMatch()) {
      fence = fm.captured(1);
      body.append(line);
      inCode.push_back(true);
      continue;
    }
    const auto dm = defRe.match(line);
    if (dm.hasMatch()) {
      inDef = true;
      current = dm.captured(1) + QLatin1Char('\x01') + dm.captured(2);
      continue;
    }
    body.append(line);
    inCode.push_back(false);
  }
  endDef();
  if (defs.isEmpty()) return body.join(QLatin1Char('\n'));
  for (qsizetype i = 0; i < body.size(); ++i) {
    if (inCode[size_t(i)] || !body[i].contains(QLatin1String("[^"))) continue;
    QString out;
    qsizetype last = 0;
    auto it = refRe.globalMatch(body[i]);
    while (it.hasNext()) {
      auto m = it.next();
      auto d = defs.constFind(m.captured(1));
      // An undefined label leaves last where it was, so the reference is copied out as typed with
      // the text after it.
      if (d == defs.constEnd() || aNotes.size() >= 10000) continue;
      out += QStringView(body[i]).mid(last, m.capturedStart() - last);
      // The number is the size of aNotes before the append, hence the index of the entry added
      // next. Two references to one label give two entries and two notes. References inside a
      // definition stay plain text, as only body is scanned.
      out += QChar(kNoteOpen) + QString::number(aNotes.size()) + QChar(kNoteClose);
      aNotes.append(*d);
      last = m.capturedEnd();
    }
    out += QStringView(body[i]).mid(last);
    body[i] = out;
  }
  return body.join(QLatin1Char('\n'));
}

}  // namespace

// The marks are replaced even with footnotes turned off, because AddText looks for them in either
// case. The notes list must live until Run returns, since the reader holds it by reference.
void RVReadMarkdown(TRVFragmentBuilder& b, const QString& aText) {
  QString text = aText;
  // The marks of our footnote pass cannot come from the input.
  for (QChar& c : text)
    if (c.unicode() == kNoteOpen || c.unicode() == kNoteClose) c = QChar(0xFFFD);
  QStringList notes;
  if (b.Settings().MDFootnotes) text = ExtractFootnotes(text, notes);
  TMarkdownReader r(b, notes, false);
  r.Run(text.toUtf8());
}
