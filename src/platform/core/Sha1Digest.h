// Sha1Digest - the SHA-1 digest (FIPS 180-4) of bytes fed in pieces, as a file format that names
// SHA-1 requires it (indexed mzML's file checksum), or as a short name drawn from a longer text.
// Not for security: SHA-1 is broken for that.
//
// Computed by OpenSSL's libcrypto, which uses the processor's SHA instructions where present.
// One instance is fed by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tessivane {

class Sha1Digest {
public:
  Sha1Digest();
  ~Sha1Digest();
  Sha1Digest(const Sha1Digest&) = delete;
  Sha1Digest& operator=(const Sha1Digest&) = delete;

  void update(std::string_view bytes);
  // The digest of everything fed so far as 40 lower-case hexadecimal digits; the digest starts
  // again from nothing afterwards.
  std::string hexDigest();

private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessivane
