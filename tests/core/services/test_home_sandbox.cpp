// Every test of this binary runs with HOME and the XDG folders inside a
// scratch folder of its own, so that services which write under the user's
// Documents folder or the desktop's data folder never touch the real ones.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct THomeSandbox {
  std::string FRoot;
  THomeSandbox() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/xqvtest-home-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    FRoot = pattern;
    ::setenv("HOME", FRoot.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (FRoot + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (FRoot + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (FRoot + "/.cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (FRoot + "/.local/state").c_str(), 1);
  }
  ~THomeSandbox() {
    std::error_code ec;
    std::filesystem::remove_all(FRoot, ec);
  }
};

const THomeSandbox gSandbox;

}  // namespace
