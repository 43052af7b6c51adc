#pragma once
// Hyperlink targets as URIs: topic, navigation, internet, e-mail, file and
// counter links, each a typed view over one parsed URI, with the URI text form
// (ToString/Parse) and the legacy comma form stored in hyperlink items
// (ToString_XqvV7).
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class TXqvUri;

// A registered link class: its scheme test and its constructor.
struct TXqvUriClassInfo {
  const char* Name;
  bool (*HandlesScheme)(const QString& aScheme);
  std::unique_ptr<TXqvUri> (*Create)();
};
using TXqvUriClass = const TXqvUriClassInfo*;

enum TXqvUriNavigationTarget {
  navDefault,
  navFirst,
  navLast,
  navParent,
  navPrevious,
  navPreviousSibbling,
  navNext,
  navNextSibbling
};

class TXqvUri {
 public:
  TXqvUri() = default;
  virtual ~TXqvUri() = default;

  // The link class that serves the URL's scheme, or null.
  static TXqvUriClass GetClassForUrl(const QString& aUrl);
  static bool HandlesScheme(const QString& aScheme) { return false; }
  static const TXqvUriClassInfo ClassInfo;

  // Replaces the whole URI; false (and nothing changed) when the text is not
  // a valid URI.
  bool Parse(const QString& aValue);
  virtual QString ToString() const;
  virtual QString ToString_XqvV7() const { return QString(); }
  void Clear();

  QString Style() const { return GetParam(QStringLiteral("$xqv-style$")); }
  void SetStyle(const QString& aValue) { SetParam(QStringLiteral("$xqv-style$"), aValue); }

  // The parts as stored.
  const QString& Scheme() const { return FScheme; }
  const QString& UserName() const { return FUserName; }
  const QString& Password() const { return FPassword; }
  const QString& Host() const { return FHost; }
  int Port() const { return FPort; }
  const QString& UriPath() const { return FPath; }
  const QString& Fragment() const { return FFragment; }
  QString Query() const;
  const QList<QPair<QString, QString>>& Params() const { return FParams; }

  // Percent-encoding sets.
  enum class EncodeSet { A, B, Path, Fragment };
  static QString Encode(const QString& aText, EncodeSet aSet);
  // Strict decoding: %XX bytes (UTF-8), "%%" is "%", "+" a blank; any other
  // "%" raises EConvertError.
  static QString DecodeStrict(const QString& aText);
  // Lenient decoding: %XX bytes (UTF-8); everything else stays as it is.
  static QString DecodeLenient(const QString& aText);

 protected:
  explicit TXqvUri(const QString& aScheme) : FScheme(aScheme) {}
  QString GetParam(const QString& aName, const QString& aDefault = QString()) const;
  void SetParam(const QString& aName, const QString& aValue);
  int GetIntParam(const QString& aName) const;
  void SetHost(const QString& aHost) { FHost = aHost.toLower(); }
  void SetHostKeepCase(const QString& aHost) { FHost = aHost; }
  void SetUserName(const QString& aUser) { FUserName = aUser; }
  void SetPort(int aPort) { FPort = aPort; }
  void SetFragment(const QString& aFragment) { FFragment = aFragment; }

 private:
  QString FScheme;
  QString FUserName;
  QString FPassword;
  QString FHost;
  int FPort = 0;
  QString FPath;
  QList<QPair<QString, QString>> FParams;
  QString FFragment;
};

class TXqvUriTopic : public TXqvUri {
 public:
  TXqvUriTopic() : TXqvUri(QStringLiteral("xqv-topic")) {}
  static bool HandlesScheme(const QString& aScheme);
  static const TXqvUriClassInfo ClassInfo;
  QString ToString_XqvV7() const override;

  QString TopicId() const { return Host().toUpper(); }
  void SetTopicId(const QString& aValue) { SetHost(aValue); }
  QString Anchor() const { return DecodeStrict(Fragment()); }
  void SetAnchor(const QString& aValue) { SetFragment(Encode(aValue, EncodeSet::A)); }
  int LinearPosition() const { return GetIntParam(QStringLiteral("$xqv-linearpos$")); }
  void SetLinearPosition(int aValue) { SetParam(QStringLiteral("$xqv-linearpos$"), QString::number(aValue)); }
  int SelectionStart() const { return GetIntParam(QStringLiteral("$xqv-selstart$")); }
  void SetSelectionStart(int aValue) { SetParam(QStringLiteral("$xqv-selstart$"), QString::number(aValue)); }
  int SelectionLength() const { return GetIntParam(QStringLiteral("$xqv-sellength$")); }
  void SetSelectionLength(int aValue) { SetParam(QStringLiteral("$xqv-sellength$"), QString::number(aValue)); }
};

class TXqvUriNavigation : public TXqvUri {
 public:
  TXqvUriNavigation() : TXqvUri(QStringLiteral("xqv-nav")) {}
  static bool HandlesScheme(const QString& aScheme);
  static const TXqvUriClassInfo ClassInfo;
  QString ToString_XqvV7() const override;

  TXqvUriNavigationTarget Target() const;
  void SetTarget(TXqvUriNavigationTarget aValue);
  static QString TargetWord(TXqvUriNavigationTarget aValue);
};

class TXqvUriInternet : public TXqvUri {
 public:
  TXqvUriInternet() = default;
  static bool HandlesScheme(const QString& aScheme);
  static const TXqvUriClassInfo ClassInfo;
  QString ToString_XqvV7() const override;

  QString Link() const { return ToString(); }
  void SetLink(const QString& aValue) { Parse(aValue); }
  QString Target() const { return GetParam(QStringLiteral("$xqv-target$")); }
  void SetTarget(const QString& aValue) { SetParam(QStringLiteral("$xqv-target$"), aValue); }
  bool IsLinkHttpOrHttps() const;
  bool IsLinkFtpOrFtps() const;
};

class TXqvUriEMail : public TXqvUri {
 public:
  TXqvUriEMail() : TXqvUri(QStringLiteral("mailto")) {}
  static bool HandlesScheme(const QString& aScheme);
  static const TXqvUriClassInfo ClassInfo;
  QString ToString_XqvV7() const override;

  QString Email() const;
  void SetEmail(const QString& aValue);
  QString Subject() const { return DecodeLenient(GetParam(QStringLiteral("subject"))); }
  void SetSubject(const QString& aValue) { SetParam(QStringLiteral("subject"), aValue); }
};

class TXqvUriFile : public TXqvUri {
 public:
  TXqvUriFile() : TXqvUri(QStringLiteral("file")) {}
  static bool HandlesScheme(const QString& aScheme);
  static const TXqvUriClassInfo ClassInfo;
  QString ToString_XqvV7() const override;

  QString Path() const { return Host(); }
  // File names keep their letter case: file systems here tell them apart.
  void SetPath(const QString& aValue) { SetHostKeepCase(aValue); }
  bool IsRelative() const;
  void SetIsRelative(bool aValue) {
    SetParam(QStringLiteral("$xqv-isrelative$"), aValue ? QStringLiteral("-1") : QStringLiteral("0"));
  }
};

class TXqvUriCounter : public TXqvUri {
 public:
  TXqvUriCounter() : TXqvUri(QStringLiteral("xqv-counter")) {}
  static bool HandlesScheme(const QString& aScheme);
  static const TXqvUriClassInfo ClassInfo;
  QString ToString_XqvV7() const override;

  QString CounterId() const { return Host(); }
  void SetCounterId(const QString& aValue) { SetHost(aValue); }
};

// The registered link classes in their order.
const QList<TXqvUriClass>& XqvUriClasses();
