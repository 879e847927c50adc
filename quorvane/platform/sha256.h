// SHA-256 from the system's cryptography: OpenSSL's digest interface on
// POSIX systems, the CNG (BCrypt) provider that every Windows has on Windows,
// so the Windows program needs no cryptography library of its own.

#ifndef QUORVANE_PLATFORM_SHA256_H_
#define QUORVANE_PLATFORM_SHA256_H_

#include <array>
#include <cstddef>
#include <memory>

namespace quorvane::platform {

// An incremental SHA-256. Throws std::bad_alloc when the digest cannot be
// set up and Error when the provider fails.
class Sha256 {
 public:
  static constexpr size_t kDigestSize = 32;

  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds `size` bytes at `data` to the digest.
  void update(const void* data, size_t size);

  // The digest of everything added; the object is spent afterwards.
  std::array<unsigned char, kDigestSize> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_SHA256_H_
