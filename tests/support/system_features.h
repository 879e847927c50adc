// What the system the tests run on can and cannot do, for tests that skip
// a case the system cannot show.
#ifndef QUORVANE_TESTS_SUPPORT_SYSTEM_FEATURES_H_
#define QUORVANE_TESTS_SUPPORT_SYSTEM_FEATURES_H_

namespace quorvane::testing {

// Windows lets only privileged users or developer mode create symbolic
// links, and Wine does not create them at all.
constexpr const char* kNoSymlinks =
    "跳过：此系统上无法创建符号链接（Wine 未实现；Windows 需开发者模式或相应权限）";

// True when Wine runs this program (its ntdll exports wine_get_version);
// false on every other system.
bool under_wine();

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_SUPPORT_SYSTEM_FEATURES_H_
