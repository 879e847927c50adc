// SHA-256 over the Windows CNG provider (bcrypt.dll).

#define NOMINMAX
#include <windows.h>
// bcrypt.h needs the declarations of windows.h first.
#include <bcrypt.h>

#include <climits>
#include <new>

#include "quorvane/errors.h"
#include "quorvane/platform/sha256.h"

namespace quorvane::platform {

struct Sha256::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash) BCryptDestroyHash(hash);
  }
};

namespace {

// The SHA-256 provider, opened once for the whole process (its handle may be
// shared by threads) and never closed; nullptr when it cannot be opened.
BCRYPT_ALG_HANDLE sha256_provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
      return BCRYPT_ALG_HANDLE{nullptr};
    }
    return handle;
  }();
  return provider;
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
  // The hash object's memory is the provider's own.
  const BCRYPT_ALG_HANDLE provider = sha256_provider();
  if (!provider) throw Error("SHA-256 failed");
  if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, &state_->hash, nullptr, 0, nullptr, 0, 0))) {
    throw std::bad_alloc();
  }
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, size_t size) {
  // BCryptHashData takes at most ULONG bytes at a time.
  auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ULONG chunk = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
    if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), chunk, 0))) {
      throw Error("SHA-256 failed");
    }
    bytes += chunk;
    size -= chunk;
  }
}

std::array<unsigned char, Sha256::kDigestSize> Sha256::finish() {
  std::array<unsigned char, kDigestSize> digest{};
  if (!BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), kDigestSize, 0))) {
    throw Error("SHA-256 failed");
  }
  return digest;
}

}  // namespace quorvane::platform
