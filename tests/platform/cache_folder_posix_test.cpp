/*
 * Checks the order in which the cache folder is picked: a non-empty path in its own variable, then
 * an absolute XDG_CACHE_HOME, then a place under the home folder. On Apple systems the expected
 * place is under Library/Caches even with XDG_CACHE_HOME set. ScopedVariable sets both variables
 * for one row and restores them before the next, so rows do not affect each other.
 */
#include "quorvane/platform/cache_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "quorvane/platform/platform.h"

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope and puts it back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // Copied at once, because setenv or unsetenv may invalidate the pointer from getenv.
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(CacheFolder, ChosenByTheVariableThenTheSystemsPlace) {
  const fs::path home = home_folder();
  struct Case {
    const char* chosen;
    const char* xdg;
    fs::path expected;
  } cases[] = {
    {"/tmp/chosen cache", "/var/xdg", "/tmp/chosen cache"},
#if defined(__APPLE__)
    {nullptr, "/var/xdg", home / "Library" / "Caches" / "Quorvane"},
#else
    {nullptr, "/var/xdg", "/var/xdg/quorvane"},
    {"", "/var/xdg", "/var/xdg/quorvane"},
    // A relative XDG_CACHE_HOME is invalid and ignored.
    {nullptr, "relative", home / ".cache" / "quorvane"},
    {nullptr, nullptr, home / ".cache" / "quorvane"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chosen ? c.chosen : "(unset)") + " / " +
                 (c.xdg ? c.xdg : "(unset)"));
    // These need names, since an unnamed temporary would restore the variable at the end of its
    // own statement.
    const ScopedVariable chosen(kCacheFolderVariable, c.chosen);
    const ScopedVariable xdg("XDG_CACHE_HOME", c.xdg);
    EXPECT_EQ(cache_folder(), c.expected);
  }
}

}  // namespace
}  // namespace quorvane::platform
