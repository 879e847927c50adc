// SHA-256 over OpenSSL's digest interface.

#include <openssl/evp.h>

#include <new>

#include "quorvane/errors.h"
#include "quorvane/platform/sha256.h"

namespace quorvane::platform {

struct Sha256::State {
  struct Free {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> context{EVP_MD_CTX_new()};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (!state_->context || EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) != 1) {
    throw std::bad_alloc();
  }
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, size_t size) {
  if (EVP_DigestUpdate(state_->context.get(), data, size) != 1) throw Error("SHA-256 failed");
}

std::array<unsigned char, Sha256::kDigestSize> Sha256::finish() {
  std::array<unsigned char, kDigestSize> digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &size) != 1 || size != kDigestSize) {
    throw Error("SHA-256 failed");
  }
  return digest;
}

}  // namespace quorvane::platform
