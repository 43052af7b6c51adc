// The Hunspell dictionary of the checker: the engine is built from the affix
// file and the word list (on a worker thread when the checker loads in the
// background) and asked on the checker's thread only. Words travel in the
// character set the affix file names ("SET"): UTF-8 and Latin-1 directly,
// any other through iconv; a word that the set cannot hold is unknown to it.
#include <hunspell/hunspell.hxx>
#include <iconv.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string>

#include "Xqv.LazyLibrary.h"
#include "Xqv.Spelling.h"

XQV_DECLARE_LAZY_LIBRARY(hunspell);

namespace {

class TIconv {
 public:
  TIconv(const char* aTo, const char* aFrom) : FHandle(iconv_open(aTo, aFrom)) {}
  ~TIconv() {
    if (Valid()) iconv_close(FHandle);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
  bool Convert(const QByteArray& aIn, QByteArray& aOut) {
    aOut.clear();
    if (!Valid()) return false;
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    QByteArray in = aIn;
    char* src = in.data();
    size_t srcLeft = size_t(in.size());
    char buffer[256];
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      const size_t r = iconv(FHandle, &src, &srcLeft, &dst, &dstLeft);
      aOut.append(buffer, int(sizeof buffer - dstLeft));
      if (r == size_t(-1) && errno != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t FHandle;
};

}  // namespace

struct TXqvHunspellDictionary::TEngine {
  std::unique_ptr<Hunspell> Speller;
  enum { Utf8, Latin1, Other } Kind = Utf8;
  std::unique_ptr<TIconv> ToDictionary, FromDictionary;

  bool Encode(const QString& aWord, std::string& aOut) const {
    QByteArray bytes;
    switch (Kind) {
      case Utf8:
        bytes = aWord.toUtf8();
        break;
      case Latin1:
        for (QChar c : aWord)
          if (c.unicode() > 0xFF) return false;
        bytes = aWord.toLatin1();
        break;
      case Other:
        if (!ToDictionary->Convert(aWord.toUtf8(), bytes)) return false;
        break;
    }
    aOut.assign(bytes.constData(), size_t(bytes.size()));
    return true;
  }
  QString Decode(const std::string& aText) const {
    const QByteArray bytes(aText.data(), qsizetype(aText.size()));
    switch (Kind) {
      case Utf8:
        return QString::fromUtf8(bytes);
      case Latin1:
        return QString::fromLatin1(bytes);
      case Other: {
        QByteArray utf8;
        return FromDictionary->Convert(bytes, utf8) ? QString::fromUtf8(utf8) : QString();
      }
    }
    return {};
  }
};

TXqvHunspellDictionary::TXqvHunspellDictionary(TXqvSpellChecker& aChecker) : TXqvSpellCheckerDictionary(aChecker) {}

TXqvHunspellDictionary::~TXqvHunspellDictionary() = default;

void TXqvHunspellDictionary::SetDictionaryPath(const QString& aValue) {
  if (aValue == FDictionaryPath) return;
  FDictionaryPath = aValue;
  FilesChanged();
}

void TXqvHunspellDictionary::SetGrammarPath(const QString& aValue) {
  if (aValue == FGrammarPath) return;
  FGrammarPath = aValue;
  FilesChanged();
}

std::function<std::shared_ptr<void>()> TXqvHunspellDictionary::Reader() const {
  return [dic = FDictionaryPath, aff = FGrammarPath]() -> std::shared_ptr<void> {
    // Hunspell itself reads missing files as empty ones; such a dictionary
    // is not loaded.
    for (const QString& p : {dic, aff}) {
      const QFileInfo fi(p);
      if (p.isEmpty() || !fi.isFile() || !fi.isReadable()) return nullptr;
    }
    // Hunspell is bound on first use; without it no dictionary is loaded.
    if (!XqvLazyLibraryLoad(XQV_LAZY_LIBRARY(hunspell), nullptr, 0)) return nullptr;
    auto engine = std::make_shared<TEngine>();
    engine->Speller = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    const QByteArray set = QByteArray(engine->Speller->get_dic_encoding()).trimmed().toUpper();
    if (set == "UTF-8" || set == "UTF8") {
      engine->Kind = TEngine::Utf8;
    } else if (set == "ISO8859-1" || set == "ISO-8859-1" || set == "LATIN1") {
      engine->Kind = TEngine::Latin1;
    } else {
      engine->Kind = TEngine::Other;
      engine->ToDictionary = std::make_unique<TIconv>(set.constData(), "UTF-8");
      engine->FromDictionary = std::make_unique<TIconv>("UTF-8", set.constData());
      if (!engine->ToDictionary->Valid() || !engine->FromDictionary->Valid()) return nullptr;
    }
    return engine;
  };
}

void TXqvHunspellDictionary::Install(TContent aContent) { FEngine = std::static_pointer_cast<TEngine>(aContent); }

void TXqvHunspellDictionary::Drop() { FEngine.reset(); }

bool TXqvHunspellDictionary::HasWord(const QString& aWord) const {
  std::string w;
  if (!Loaded() || !FEngine || aWord.isEmpty() || !FEngine->Encode(aWord, w)) return false;
  return FEngine->Speller->spell(w);
}

QStringList TXqvHunspellDictionary::Suggest(const QString& aWord) const {
  std::string w;
  if (!Loaded() || !FEngine || aWord.isEmpty() || !FEngine->Encode(aWord, w)) return {};
  QStringList r;
  for (const std::string& s : FEngine->Speller->suggest(w)) {
    const QString text = FEngine->Decode(s);
    if (!text.isEmpty()) r << text;
  }
  return r;
}
