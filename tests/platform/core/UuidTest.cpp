/*
 * Checks that random UUIDs carry the right marker bits and survive the way to text and back, and
 * that parsing is strict.
 */
#include "platform/core/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace tessivane {
namespace {

TEST(Uuid, RandomUuidsAreVersion4AndRoundTripThroughText) {
  std::set<Uuid> seen;
  for (int i = 0; i < 100; ++i) {
    Uuid uuid = Uuid::random();
    // The upper four bits of byte 6 hold the version, and the top two bits of byte 8 hold the
    // variant, binary 10.
    EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
    EXPECT_EQ(uuid.bytes()[8] >> 6, 2);
    std::string text = uuid.string();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(Uuid::fromString(text), uuid);
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_TRUE(Uuid().isNil());
}

TEST(Uuid, ParsesEitherCaseAndRefusesAnythingElse) {
  std::optional<Uuid> lower = Uuid::fromString("0a1b2c3d-4e5f-6789-abcd-ef0123456789");
  ASSERT_TRUE(lower.has_value());
  // Text is read in either case but written in capitals.
  EXPECT_EQ(lower->string(), "0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
  // Hyphens are required in their places, and the length must be exactly 36.
  for (const char* bad : {"", "0a1b2c3d4e5f6789abcdef0123456789", "0a1b2c3d-4e5f-6789-abcd-ef012345678",
                          "0a1b2c3d-4e5f-6789-abcd-ef01234567890", "0a1b2c3d-4e5f-6789-abcd_ef0123456789",
                          "0a1b2c3d-4e5f-6789-abcd-ef012345678g", "-a1b2c3d-4e5f-6789-abcd-ef0123456789"})
    EXPECT_EQ(Uuid::fromString(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace tessivane
