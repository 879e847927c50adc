#include "tests/support/system_features.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvane::testing {

bool under_wine() {
#ifdef _WIN32
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace quorvane::testing
