#include "Xqv.Cli.Services.YouTube.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "Xqv.Di.h"

bool TXqvCliServiceYouTube::IsUrlFromYouTube(const QString& aUrl) {
  static const QRegularExpression re(
      QStringLiteral("^(?:https?:)?(?://)?(?:www\\.)?(?:m\\.)?(?:youtube\\.com|youtube-nocookie\\.com|youtu\\.?be)/"),
      QRegularExpression::CaseInsensitiveOption);
  return re.match(aUrl).hasMatch();
}

QString TXqvCliServiceYouTube::ConvertYouTubeURLToEmbed(const QString& aUrl) {
  if (!IsUrlFromYouTube(aUrl)) return aUrl;
  try {
    const QUrl url(aUrl, QUrl::StrictMode);
    // Without a scheme the host name reads as a path: such an address is
    // left to the author.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return aUrl;
    const QString path = url.path();
    if (path.startsWith(QLatin1String("/embed/"), Qt::CaseInsensitive)) return aUrl;
    QString id;
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("v"))) {
      id = query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
    } else {
      qsizetype start = 0;
      while (start < path.size() &&
             (path[start] == QLatin1Char(' ') || path[start] == QLatin1Char('/') || path[start] == QLatin1Char('\\')))
        ++start;
      id = path.mid(start);
    }
    if (id.isEmpty()) return aUrl;
    return QStringLiteral("https://youtube.com/embed/") + id;
  } catch (...) {
    return aUrl;
  }
}

void RegisterServiceYouTube(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceYouTube, TXqvCliServiceYouTube>();
}
