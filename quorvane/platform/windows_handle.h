// Windows only: ownership of one kernel handle.

#ifndef QUORVANE_PLATFORM_WINDOWS_HANDLE_H_
#define QUORVANE_PLATFORM_WINDOWS_HANDLE_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quorvane::platform {

// Closes the handle it is given when it goes out of scope. Both empty forms
// the API returns, null and INVALID_HANDLE_VALUE, hold nothing.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_WINDOWS_HANDLE_H_
