#pragma once
// The video link service: recognises addresses of the YouTube video site.
// It keeps no state. The editor core marks a movie that points to such an
// address as "youtube" when it writes the movie's player into generated
// HTML.
#include <QString>

#include "Xqv.Cli.Services.h"

namespace xqv::di {
class Container;
}

class IXqvCliServiceYouTube : public virtual IXqvCliService {
 public:
  // Whether anUrl starts (any letter case) with an optional "http:" or
  // "https:", an optional "//", "www." and "m.", one of the site's host
  // names (youtube.com, youtube-nocookie.com, youtu.be or youtube) and a
  // "/". Nothing after that "/" is looked at.
  virtual bool IsUrlFromYouTube(const QString& aUrl) = 0;
};

class TXqvCliServiceYouTube : public TXqvCliService, public IXqvCliServiceYouTube {
 public:
  bool IsUrlFromYouTube(const QString& aUrl) override;
};

// Registers the service as a singleton.
void RegisterServiceYouTube(xqv::di::Container& aContainer);
