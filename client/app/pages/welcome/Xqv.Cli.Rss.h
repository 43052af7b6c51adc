#pragma once
// The welcome page's news feed without any widget: reading an RSS 2.0
// document into items, the download with its bounds, the notices and items
// as a list of styled runs for the news viewer, and the rule for the
// viewer's link targets.
//
// Feeds come from the network, so the reader is strict about what it does
// not need: a document carrying a DTD is refused outright (no entity of it
// is ever expanded), the body is capped and the transfer is time-boxed.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class IXqvServiceHTTPClient;

struct TXqvRssItem {
  QString Title;
  QString Description;
  QString PubDate;
  QString Link;
  bool operator==(const TXqvRssItem&) const = default;
};
using TXqvRssItems = QList<TXqvRssItem>;

struct TXqvRssFeed {
  TXqvRssItems Items;
  QString LatestVersion;
};

// Bounds of one download.
inline constexpr qint64 XqvRssMaxBytes = 2 * 1024 * 1024;
inline constexpr int XqvRssMaxMilliseconds = 15000;

// Reads aBody. aDecode turns the HTML entities of titles and descriptions
// into characters (after the line breaks are normalised); aWarning receives
// "Invalid RSS item in feed" per skipped item and "Invalid RSS feed format"
// for a document without channel. A document that is not well-formed XML or
// that holds a DTD raises Exception: nothing of it is used.
TXqvRssFeed XqvReadRssFeed(const QByteArray& aBody, const std::function<QString(const QString&)>& aDecode,
                           const std::function<void(const QString&)>& aWarning);

// GET aUrl through aClient (redirects followed, at most XqvRssMaxBytes, at
// most XqvRssMaxMilliseconds) and read it. A status other than 200 or an
// empty body gives an empty feed; transfer failures and refused documents
// raise.
TXqvRssFeed XqvDownloadRssFeed(IXqvServiceHTTPClient& aClient, const QString& aUrl,
                               const std::function<QString(const QString&)>& aDecode,
                               const std::function<void(const QString&)>& aWarning);

// One piece of text of the news viewer: a new paragraph in ParaStyle, or
// the continuation of the previous one; Link is the target when the text is
// a link.
struct TXqvRssRun {
  QString Text;
  QString TextStyle;
  QString ParaStyle;
  bool NewParagraph = true;
  QString Link;
  bool operator==(const TXqvRssRun&) const = default;
};
using TXqvRssRuns = QList<TXqvRssRun>;

struct TXqvRssAddresses {
  QString HomePage;
  QString UpdateCheck;
};

// The notices and items of the news viewer: the disabled notice, the error
// notice when there are no items, else the update notice (when
// aLatestVersion is set, not "0.0.0.0" and above aProgramVersion) and the
// items (title, description, "Read more...").
TXqvRssRuns XqvRssRuns(const TXqvRssItems& aItems, const QString& aLatestVersion, bool isDisabled,
                       const QString& aProgramVersion, const TXqvRssAddresses& anAddresses);

// What a click on a link target of the viewer does.
enum class TXqvRssLinkKind { rlkShowRss, rlkWeb, rlkUnknown };
// "ShowRss" in any case; a well-formed http or https address; anything
// else (other schemes, "httpx:", addresses without host) is unknown.
TXqvRssLinkKind XqvRssLinkKind(const QString& aTarget);
