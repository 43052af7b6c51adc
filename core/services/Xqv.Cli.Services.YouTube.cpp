#include "Xqv.Cli.Services.YouTube.h"

#include <QRegularExpression>

#include "Xqv.Di.h"

bool TXqvCliServiceYouTube::IsUrlFromYouTube(const QString& aUrl) {
  static const QRegularExpression re(
      QStringLiteral("^(?:https?:)?(?://)?(?:www\\.)?(?:m\\.)?(?:youtube\\.com|youtube-nocookie\\.com|youtu\\.?be)/"),
      QRegularExpression::CaseInsensitiveOption);
  return re.match(aUrl).hasMatch();
}

void RegisterServiceYouTube(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceYouTube, TXqvCliServiceYouTube>();
}
