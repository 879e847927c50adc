// The program's version. Its one source is the project VERSION in
// CMakeLists.txt, which hands it to every source as QUORVANE_VERSION.

#ifndef QUORVANE_VERSION_H_
#define QUORVANE_VERSION_H_

#ifndef QUORVANE_VERSION
#error "QUORVANE_VERSION is set by the build (CMakeLists.txt)"
#endif

namespace quorvane {

inline constexpr const char* kVersion = QUORVANE_VERSION;

}  // namespace quorvane

#endif  // QUORVANE_VERSION_H_
