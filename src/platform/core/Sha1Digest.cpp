// Sha1Digest - SHA-1 over OpenSSL's EVP digest interface.
#include "platform/core/Sha1Digest.h"

#include <openssl/evp.h>

#include "platform/core/Fatal.h"

namespace tessivane {

struct Sha1Digest::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

namespace {

// Serves both the first start and each restart; a context that could not be allocated ends the
// process here, before any bytes are fed.
void startSha1(EVP_MD_CTX* context) {
  if (context == nullptr || EVP_DigestInit_ex(context, EVP_sha1(), nullptr) != 1)
    fatalError("SHA-1 is not available from libcrypto");
}

}  // namespace

Sha1Digest::Sha1Digest() : state_(std::make_unique<State>()) {
  startSha1(state_->context);
}

// Defaulted here because unique_ptr can delete State only where its definition is visible.
Sha1Digest::~Sha1Digest() = default;

void Sha1Digest::update(std::string_view bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Sha1Digest::hexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest, &length);
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // The high half comes first, so the byte 0xa3 gives "a3".
    text.push_back(digits[digest[i] >> 4]);
    text.push_back(digits[digest[i] & 0x0f]);
  }
  // A finalized context takes no more input until it is initialized again, so this restart lets
  // the same object digest the next text.
  startSha1(state_->context);
  return text;
}

}  // namespace tessivane
