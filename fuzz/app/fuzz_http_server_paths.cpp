// The web server's path resolution takes any request path, and whatever it
// accepts is a plain file inside the served folder, with no link left in its
// path, however the path climbs, and through links that point anywhere.
#include <QByteArray>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Xqv.Cli.Services.HttpServer.h"

namespace {
QByteArray gBase;       // as served (through a link to the folder)
QByteArray gCanonical;  // the folder's canonical path
std::string gRoot;

void Check(bool aCondition) {
  if (!aCondition) std::abort();
}

void Touch(const std::string& aPath) {
  FILE* f = std::fopen(aPath.c_str(), "w");
  if (f) {
    std::fputs("x", f);
    std::fclose(f);
  }
}

void CheckAccepted(const QByteArray& aDocumentPath) {
  const QByteArray file = XqvHttpServerResolveFile(gBase, aDocumentPath);
  if (file.isEmpty()) return;
  const QByteArray inside = gCanonical + '/';
  Check(file.startsWith(inside) && file.size() > inside.size());
  char* real = ::realpath(file.constData(), nullptr);
  Check(real != nullptr);
  Check(file == QByteArray(real));
  std::free(real);
  struct stat st;
  Check(::lstat(file.constData(), &st) == 0 && S_ISREG(st.st_mode));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/xqv-fuzz-http-XXXXXX";
  const std::string root = ::mkdtemp(pattern);
  gRoot = root;
  std::atexit([]() {
    std::error_code ignored;
    std::filesystem::remove_all(gRoot, ignored);
  });
  const std::string out = root + "/out";
  ::mkdir(out.c_str(), 0700);
  ::mkdir((out + "/sub").c_str(), 0700);
  ::mkdir((root + "/outside").c_str(), 0700);
  ::mkdir((root + "/outx").c_str(), 0700);
  Touch(out + "/index.html");
  Touch(out + "/sub/page.htm");
  Touch(root + "/outside/secret.txt");
  Touch(root + "/outx/sibling.html");
  Touch(root + "/top.html");
  (void)::symlink("../outside", (out + "/dir-out").c_str());
  (void)::symlink("/etc", (out + "/abs-out").c_str());
  (void)::symlink("../../top.html", (out + "/sub/top-link.html").c_str());
  (void)::symlink("..", (out + "/sub/up").c_str());
  (void)::symlink("../index.html", (out + "/sub/in-link.html").c_str());
  (void)::symlink("loop", (out + "/loop").c_str());
  (void)::symlink("out", (root + "/served").c_str());
  gBase = QByteArray::fromStdString(root + "/served");
  char* real = ::realpath(out.c_str(), nullptr);
  gCanonical = QByteArray(real);
  std::free(real);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray path(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  CheckAccepted(path);
  CheckAccepted('/' + path);
  return 0;
}
