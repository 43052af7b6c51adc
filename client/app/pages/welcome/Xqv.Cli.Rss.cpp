/*
 * Turns the bytes of a news feed into items, and items into styled runs for a viewer. The download
 * bounds the transfer and hands the body to the reader, which walks root, channel and the
 * channel's children with one forward-only XML reader. The element helpers consume an element up
 * to and including its end tag, and the nested loops depend on that to know which level an end tag
 * closes. Building runs and classifying a clicked target need neither network nor shared state;
 * they meet in the "ShowRss" target, which one writes and the other recognises.
 */
#include "Xqv.Cli.Rss.h"

#include <QUrl>
#include <QXmlStreamReader>

#include "Xqv.Services.HTTP.Client.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"

namespace {

// The element's direct children that the reader keeps, by name; the first
// of each name counts.
struct TChildren {
  // Keyed by local name: the reader's name() leaves out a namespace prefix, so two children that
  // differ in prefix alone share one key.
  QHash<QString, QString> Texts;
  bool Has(const char* aName) const { return Texts.contains(QLatin1String(aName)); }
  QString Text(const char* aName) const { return Texts.value(QLatin1String(aName)); }
};

void Refuse(const QXmlStreamReader& aReader) {
  throw Exception(QStringLiteral("Invalid RSS document: %1").arg(aReader.errorString()));
}

// Reads the element the reader is on up to its end, its text only.
QString ReadText(QXmlStreamReader& aReader) {
  QString text;
  // One for the element already open. Nested tags are dropped but their text stays: a title
  // holding "a", a nested element with "c", then "d" takes the depth through 1, 2, 1, 0 and gives
  // "acd".
  int depth = 1;
  while (depth > 0 && !aReader.atEnd()) {
    switch (aReader.readNext()) {
      case QXmlStreamReader::StartElement: ++depth; break;
      case QXmlStreamReader::EndElement: --depth; break;
      case QXmlStreamReader::Characters: text += aReader.text(); break;
      case QXmlStreamReader::EntityReference:
        // An entity the reader does not know: kept out, never expanded.
        break;
      case QXmlStreamReader::DTD: Refuse(aReader); break;
      default: break;
    }
  }
  return text;
}

// Needs the reader on the parent's start tag. As ReadText consumes each child's end tag, the first
// end tag seen here is the parent's own. A parse error makes atEnd() true, which stops the loop
// and leaves the error for the checks at the end of XqvReadRssFeed.
TChildren ReadChildren(QXmlStreamReader& aReader) {
  TChildren c;
  while (!aReader.atEnd()) {
    const auto t = aReader.readNext();
    if (t == QXmlStreamReader::EndElement) break;
    if (t == QXmlStreamReader::DTD) Refuse(aReader);
    if (t != QXmlStreamReader::StartElement) continue;
    const QString name = aReader.name().toString();
    const QString text = ReadText(aReader);
    if (!c.Texts.contains(name)) c.Texts.insert(name, text);
  }
  return c;
}

void SkipElement(QXmlStreamReader& aReader) { (void)ReadText(aReader); }

}  // namespace

TXqvRssFeed XqvReadRssFeed(const QByteArray& aBody, const std::function<QString(const QString&)>& aDecode,
                           const std::function<void(const QString&)>& aWarning) {
  TXqvRssFeed feed;
  QXmlStreamReader r(aBody);
  // Entities of a DTD are never expanded; the document is refused on sight
  // of one anyway.
  r.setEntityExpansionLimit(0);
  // Breaks are normalised before decoding, so a break that decoding itself produces is left as it
  // comes. Link and date do not pass through here.
  const auto clean = [&](const QString& s) {
    const QString n = NormalizeLineBreaks(s);
    return aDecode ? aDecode(n) : n;
  };
  bool sawRoot = false, sawChannel = false;
  while (!r.atEnd()) {
    const auto t = r.readNext();
    if (t == QXmlStreamReader::DTD) Refuse(r);
    if (t != QXmlStreamReader::StartElement) continue;
    sawRoot = true;
    // The document element's first child element is the channel.
    while (!r.atEnd()) {
      const auto c = r.readNext();
      if (c == QXmlStreamReader::DTD) Refuse(r);
      if (c == QXmlStreamReader::EndElement) break;
      if (c != QXmlStreamReader::StartElement) continue;
      sawChannel = true;
      bool inItems = false;
      while (!r.atEnd()) {
        const auto e = r.readNext();
        if (e == QXmlStreamReader::EndElement) break;
        if (e == QXmlStreamReader::DTD) Refuse(r);
        if (e != QXmlStreamReader::StartElement) continue;
        const QString name = r.name().toString();
        // Null means not seen yet, so the first latestversion wins. One that comes after an item
        // is not taken as a version but falls into the item branch.
        if (name == QLatin1String("latestversion") && feed.LatestVersion.isNull() && !inItems) {
          feed.LatestVersion = ReadText(r).trimmed();
          // An empty element still has to count as seen, hence empty but not null.
          if (feed.LatestVersion.isNull()) feed.LatestVersion = QLatin1String("");
        } else if (name == QLatin1String("item") || inItems) {
          // From the first item on, every following element is taken as one.
          inItems = true;
          const TChildren ch = ReadChildren(r);
          // Presence is what counts: an empty link element passes, and the item is then shown
          // without a clickable title.
          if (ch.Has("title") && ch.Has("link") && ch.Has("description") && ch.Has("pubDate")) {
            feed.Items.append(
                {clean(ch.Text("title")), clean(ch.Text("description")), ch.Text("pubDate"), ch.Text("link")});
          } else if (aWarning) {
            aWarning(QStringLiteral("Invalid RSS item in feed"));
          }
        } else {
          SkipElement(r);
        }
      }
      break;
    }
    break;
  }
  // A reader error ends in an exception, and the items gathered so far are lost with it. A body
  // cut off in the middle passes this test and is caught by one of the next two.
  if (r.hasError() && r.error() != QXmlStreamReader::PrematureEndOfDocumentError) Refuse(r);
  if (!sawRoot) Refuse(r);
  if (r.hasError()) Refuse(r);
  // XML without a channel is no error: the feed comes back empty, which XqvRssRuns turns into the
  // error notice unless the news is disabled.
  if (!sawChannel && aWarning) aWarning(QStringLiteral("Invalid RSS feed format"));
  return feed;
}

TXqvRssFeed XqvDownloadRssFeed(IXqvServiceHTTPClient& aClient, const QString& aUrl,
                               const std::function<QString(const QString&)>& aDecode,
                               const std::function<void(const QString&)>& aWarning) {
  aClient.SetHandleRedirects(true);
  aClient.SetTimeOuts(XqvRssMaxMilliseconds, XqvRssMaxMilliseconds, XqvRssMaxMilliseconds);
  int status = 0;
  QString statusText;
  const QByteArray body = aClient.GetBytes(aUrl, XqvRssMaxBytes, XqvRssMaxMilliseconds, status, statusText);
  if (status != 200 || body.isEmpty()) return {};
  return XqvReadRssFeed(body, aDecode, aWarning);
}

// The cases are tried in order and the first two return: disabled wins even when items are passed,
// and an empty list hides the update notice even when a newer version is known.
TXqvRssRuns XqvRssRuns(const TXqvRssItems& aItems, const QString& aLatestVersion, bool isDisabled,
                       const QString& aProgramVersion, const TXqvRssAddresses& anAddresses) {
  TXqvRssRuns runs;
  const auto add = [&](const QString& aText, const char* aTextStyle, const char* aParaStyle, bool isNew,
                       const QString& aLink = QString()) {
    runs.append({aText, QLatin1String(aTextStyle), QLatin1String(aParaStyle), isNew, aLink});
  };
  if (isDisabled) {
    add(XqvTr("The RSS news feed is disabled"), "Warning Title", "Warning", true);
    add(XqvTr("Please consider activating the RSS news feed to be informed about Scrivane news and updates:") +
            QLatin1Char(' '),
        "Warning", "Warning", true);
    add(XqvTr("Activate the RSS news feed."), "Link", "Warning", false, QStringLiteral("ShowRss"));
    add(XqvTr("A connection to Scrivane's web site will be made; your firewall may ask whether to allow it."),
        "Warning", "Warning", true);
    return runs;
  }
  if (aItems.isEmpty()) {
    add(XqvTr("An error occurred while requesting Scrivane's RSS Feed"), "Error Title", "Error", true);
    add(XqvTr("Please make sure that you are connected to the Internet and your firewall doesn't prohibit Scrivane "
              "from accessing online resources."),
        "Error", "Error", true);
    add(XqvTr("You can stay informed about Scrivane news by browsing the Scrivane home page at") + QLatin1Char(' '),
        "Error", "Error", true);
    add(anAddresses.HomePage, "Link", "Error", false, anAddresses.HomePage);
    return runs;
  }
  if (!aLatestVersion.isEmpty() && aLatestVersion != QLatin1String("0.0.0.0") &&
      CompareVersionStrings(aLatestVersion, aProgramVersion) > 0) {
    add(XqvTr("A new version is available"), "Warning Title", "Warning", true);
    add(XqvTr("This version of Scrivane is not up-to-date: a new version is available with new features and bug "
              "fixes.") +
            QLatin1Char(' '),
        "Warning", "Warning", true);
    add(XqvTr("Download the new version now."), "Link", "Warning", false, anAddresses.UpdateCheck);
    add(QString(), "RSS Body", "RSS Body", true);
  }
  // Three paragraphs per item, with title and "Read more..." sharing one link, so two items give
  // six runs and four links.
  for (const TXqvRssItem& item : aItems) {
    add(item.Title, "RSS Title", "RSS Title", true, item.Link);
    add(item.Description, "RSS Body", "RSS Body", true);
    add(XqvTr("Read more") + QStringLiteral("..."), "RSS More", "RSS More", true, item.Link);
  }
  return runs;
}

TXqvRssLinkKind XqvRssLinkKind(const QString& aTarget) {
  if (aTarget.compare(QLatin1String("ShowRss"), Qt::CaseInsensitive) == 0) return TXqvRssLinkKind::rlkShowRss;
  // Strict mode leaves malformed text invalid instead of repairing it, as the default tolerant
  // mode would.
  const QUrl url(aTarget, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
      !url.host().isEmpty())
    return TXqvRssLinkKind::rlkWeb;
  return TXqvRssLinkKind::rlkUnknown;
}
