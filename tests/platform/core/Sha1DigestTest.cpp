// SHA-1 digests: the known answers of FIPS 180-4, fed whole and in pieces.
#include "platform/core/Sha1Digest.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivane {
namespace {

// The text of a million bytes spans many of SHA-1's 64-byte blocks.
TEST(Sha1Digest, GivesTheKnownAnswersWholeOrInPieces) {
  struct Case {
    std::string text;
    std::string digest;
  };
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) {
    Sha1Digest whole;
    whole.update(c.text);
    EXPECT_EQ(whole.hexDigest(), c.digest) << c.text.size();
    Sha1Digest pieces;
    // 7777 is no multiple of 64, so pieces end inside a block and the rest must be carried over to
    // the next update. The empty text makes no update at all.
    for (std::size_t at = 0; at < c.text.size(); at += 7777) pieces.update(std::string_view(c.text).substr(at, 7777));
    EXPECT_EQ(pieces.hexDigest(), c.digest) << c.text.size();
    // Reading the digest resets it, so a second read gives the digest of the empty text, which
    // must stay the first case.
    EXPECT_EQ(pieces.hexDigest(), cases[0].digest) << "a digest starts again after it is read";
  }
}

}  // namespace
}  // namespace tessivane
