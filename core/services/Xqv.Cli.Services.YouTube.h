#pragma once
// The video link service: recognises addresses of the YouTube video site
// and turns watch and short-link addresses into the embed form that plays
// inside generated pages. It keeps no state. The editor core marks a movie
// that points to such an address as "youtube" when it writes the movie's
// player into generated HTML; the library item editor offers the embed form
// when a movie's address is accepted.
#include <QString>

#include "Xqv.Cli.Services.h"

namespace xqv::di {
class Container;
}

class IXqvCliServiceYouTube : public virtual IXqvCliService {
 public:
  // "https://youtube.com/embed/<id>" for a recognised address with a scheme:
  // the id is the query parameter "v", else the path without its leading
  // spaces and slashes (query and fragment dropped). Anything else (not
  // recognised, no scheme, already "/embed/...", no id) comes back as it is.
  virtual QString ConvertYouTubeURLToEmbed(const QString& aUrl) = 0;
  // Whether anUrl starts (any letter case) with an optional "http:" or
  // "https:", an optional "//", "www." and "m.", one of the site's host
  // names (youtube.com, youtube-nocookie.com, youtu.be or youtube) and a
  // "/". Nothing after that "/" is looked at.
  virtual bool IsUrlFromYouTube(const QString& aUrl) = 0;
};

class TXqvCliServiceYouTube : public TXqvCliService, public IXqvCliServiceYouTube {
 public:
  QString ConvertYouTubeURLToEmbed(const QString& aUrl) override;
  bool IsUrlFromYouTube(const QString& aUrl) override;
};

// Registers the service as a singleton.
void RegisterServiceYouTube(xqv::di::Container& aContainer);
