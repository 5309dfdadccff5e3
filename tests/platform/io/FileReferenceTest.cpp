/*
 * Checks how a reference to a file is made, stored and compared again with what is on disk. A
 * reference is made from an existing file, turned into a value of path, device and inode, carried
 * through CBOR and read back, after which it must still resolve. Identity goes by the file and not
 * just by its path, so a new file under the old name makes the reference stale.
 */
#include "platform/io/FileReference.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/ValueCodec.h"
#include "platform/io/AtomicFile.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

TEST(FileReference, ResolvesLinksAndSurvivesTheTripThroughCbor) {
  testing::TemporaryFolder folder;
  fs::create_directory(folder.path() / "sub");
  ASSERT_TRUE(writeFileAtomically(folder.path() / "run.mzML", std::string_view("x")).has_value());
  fs::create_symlink(folder.path() / "run.mzML", folder.path() / "link.mzML");

  // The path passes through "sub/.." and then a symbolic link, so both must be resolved for the
  // result to equal the canonical run.mzML.
  Expected<FileReference> reference = FileReference::toFile(folder.path() / "sub" / ".." / "link.mzML");
  ASSERT_TRUE(reference.has_value());
  EXPECT_EQ(reference->canonicalPath(), fs::canonical(folder.path() / "run.mzML"));
  EXPECT_FALSE(reference->isStale());

  Expected<Value> decoded = decodeCbor(encodeCbor(reference->toValue()));
  ASSERT_TRUE(decoded.has_value());
  Expected<FileReference> restored = FileReference::fromValue(*decoded);
  ASSERT_TRUE(restored.has_value()) << restored.error().message();
  EXPECT_EQ(*restored, *reference);
  EXPECT_EQ(restored->resolve().value(), reference->canonicalPath());
}

TEST(FileReference, BecomesStaleWhenFileIsRemovedOrReplaced) {
  testing::TemporaryFolder folder;
  fs::path file = folder.path() / "library.plist";
  ASSERT_TRUE(writeFileAtomically(file, std::string_view("one")).has_value());
  FileReference reference = FileReference::toFile(file).value();

  ASSERT_TRUE(writeFileAtomically(file, std::string_view("two")).has_value());  // a new inode by rename
  EXPECT_TRUE(reference.isStale());
  // A file still exists at this path, so notFound speaks of the file that was referenced and not
  // of the name.
  Expected<fs::path> resolved = reference.resolve();
  ASSERT_FALSE(resolved.has_value());
  EXPECT_TRUE(resolved.error().is(Error::Code::notFound));

  FileReference second = FileReference::toFile(file).value();
  fs::remove(file);
  EXPECT_TRUE(second.isStale());
  EXPECT_FALSE(FileReference::toFile(file).has_value());
}

TEST(FileReference, RejectsMalformedValues) {
  struct Case {
    const char* what;
    Value value;
  };
  // Apart from the first, each case spoils one entry and leaves the others well formed, so no
  // other entry can be the cause of the refusal. The inode 2.0 is refused although it equals a
  // whole number: the type counts, not just the amount.
  const Case cases[] = {
      {"not a dictionary", Value("/tmp/x")},
      {"no path", Value(Value::Dictionary{{"device", 1}, {"inode", 2}})},
      {"relative path", Value(Value::Dictionary{{"path", "tmp/x"}, {"device", 1}, {"inode", 2}})},
      {"empty path", Value(Value::Dictionary{{"path", ""}, {"device", 1}, {"inode", 2}})},
      {"device as text", Value(Value::Dictionary{{"path", "/tmp/x"}, {"device", "1"}, {"inode", 2}})},
      {"inode as double", Value(Value::Dictionary{{"path", "/tmp/x"}, {"device", 1}, {"inode", 2.0}})},
  };
  for (const Case& c : cases) {
    Expected<FileReference> reference = FileReference::fromValue(c.value);
    ASSERT_FALSE(reference.has_value()) << c.what;
    EXPECT_TRUE(reference.error().is(Error::Code::malformedInput)) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
