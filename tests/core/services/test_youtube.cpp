// The video link service: which addresses count as the video site's, and
// the embed form of watch and short-link addresses.
#include <gtest/gtest.h>

#include "Xqv.Cli.Services.YouTube.h"

TEST(YouTube, RecognisesTheSiteAndConvertsToEmbed) {
  TXqvCliServiceYouTube s;
  struct Case {
    const char* Url;
    bool Recognised;
    const char* Embed;  // nullptr: unchanged
  };
  const Case cases[] = {
      {"https://www.youtube.com/watch?v=abc123&t=42s", true, "https://youtube.com/embed/abc123"},
      {"https://youtu.be/xyz789?t=10", true, "https://youtube.com/embed/xyz789"},
      {"HTTPS://WWW.YOUTUBE.COM/watch?v=Up", true, "https://youtube.com/embed/Up"},
      {"http://m.youtube.com/watch?v=mob", true, "https://youtube.com/embed/mob"},
      {"https://www.youtube-nocookie.com/embed/keep?x=1", true, nullptr},
      {"https://youtube.com/EMBED/keep", true, nullptr},
      // Two segments and no v: the whole path is taken as the id.
      {"https://www.youtube.com/shorts/s1", true, "https://youtube.com/embed/shorts/s1"},
      {"https://www.youtube.com/watch?V=caps", true, "https://youtube.com/embed/watch"},
      {"https://www.youtube.com/", true, nullptr},
      {"youtube.com/watch?v=noscheme", true, nullptr},
      {"//www.youtube.com/watch?v=noscheme", true, nullptr},
      {"https://youtube/abc", true, "https://youtube.com/embed/abc"},
      {"https://vimeo.com/123", false, nullptr},
      {"https://www.youtube.com", false, nullptr},  // no "/" after the host
      {"https://notyoutube.com/watch?v=x", false, nullptr},
      {"", false, nullptr},
  };
  for (const Case& c : cases) {
    const QString url = QString::fromLatin1(c.Url);
    EXPECT_EQ(s.IsUrlFromYouTube(url), c.Recognised) << c.Url;
    EXPECT_EQ(s.ConvertYouTubeURLToEmbed(url), c.Embed ? QString::fromLatin1(c.Embed) : url) << c.Url;
  }
}
