// The bytes KeyedArchiver writes: those of the format's value tree (ArchiveFormat.h) written by the
// CBOR encoder, item for item, so that stored archives stay byte for byte what they were.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/archive/SampleArchivable.h"

namespace tessivane {
namespace {

using Json = nlohmann::json;
using testing::makeSample;

// Archives a value with KeyedArchiver, builds the tree it should correspond to by hand in
// nlohmann::json, encodes that with to_cbor and compares the two byte strings. This function adds
// the outer map with the version and the root, and sampleTree gives the form of an archived
// object. nlohmann::json keeps object keys sorted, so the expected bytes are in key order however
// a tree is written down here, and the archiver has to sort its keys to match.
Json archiveTree(Json root) { return Json::object({{"$version", 1}, {"$root", std::move(root)}}); }

// The weight is widened to double without change of value, since the tree holds floating-point
// numbers as doubles. There is no child key: an object without a child is expected to leave it
// out, and a test with a child adds it.
Json sampleTree(const std::string& label, float weight, double position) {
  return Json::object({{"$class", "Sample"}, {"label", label}, {"weight", static_cast<double>(weight)},
                       {"position", position}});
}

TEST(ArchiveBytes, ScalarsAreWrittenAsTheEncoderWritesThem) {
  // The values sit on both sides of each step in CBOR's integer length: up to 23 fits the first
  // byte, then follow 1, 2, 4 or 8 bytes. A negative n is stored as -1 - n, so the steps lie one
  // further out: -24 is stored as 23 and still fits, -25 as 24 needs another byte.
  const std::int64_t integers[] = {0,           23,          24,         255,        256,       65535,
                                   65536,       4294967295,  4294967296, -1,         -24,       -25,
                                   -256,        -257,        -65537,     -4294967297, std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};
  for (std::int64_t value : integers)
    EXPECT_EQ(KeyedArchiver::archivedData(value), Json::to_cbor(archiveTree(value))) << value;
  // The encoder shortens a double to single precision where that loses nothing: 0.1f widened takes
  // 4 bytes, 0.1 takes 8. The largest float and the next double above it bracket the end of that
  // range. Comparing bytes also covers what comparing values cannot: the sign of -0.0, and NaN,
  // which is unequal to itself.
  const double doubles[] = {0.0,
                            -0.0,
                            1.5,
                            0.1,
                            static_cast<double>(0.1f),
                            1e300,
                            -1e-300,
                            static_cast<double>(std::numeric_limits<float>::max()),
                            static_cast<double>(std::numeric_limits<float>::denorm_min()),
                            std::nextafter(static_cast<double>(std::numeric_limits<float>::max()), 1e300),
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  for (double value : doubles)
    EXPECT_EQ(KeyedArchiver::archivedData(value), Json::to_cbor(archiveTree(value))) << value;
  // Lengths of texts and byte strings are encoded like integers, so the same steps apply, here to
  // the header in front of the content.
  for (std::size_t length : {0, 23, 24, 255, 256, 65535, 65536}) {
    const std::string text(length, 'x');
    EXPECT_EQ(KeyedArchiver::archivedData(text), Json::to_cbor(archiveTree(text))) << length;
    const Data bytes(length, 0xA5);
    EXPECT_EQ(KeyedArchiver::archivedData(bytes), Json::to_cbor(archiveTree(Json::binary(bytes)))) << length;
  }
  EXPECT_EQ(KeyedArchiver::archivedData(ArchiveValue()), Json::to_cbor(archiveTree(nullptr)));
  EXPECT_EQ(KeyedArchiver::archivedData(true), Json::to_cbor(archiveTree(true)));
  EXPECT_EQ(KeyedArchiver::archivedData(false), Json::to_cbor(archiveTree(false)));
}

TEST(ArchiveBytes, ContainersObjectsAndMarkedMapsAreWrittenAsTheEncoderWritesThem) {
  std::shared_ptr<testing::Sample> parent = makeSample("parent", 1.25f, -4.0);
  parent->child = makeSample("child", 0.5f, 0.1);
  const BoxedRecord record{"{Pair=dd}", Data(16, 7)};
  ArchiveValue::Array many(300, ArchiveValue(7));
  // The keys are deliberately out of order. An empty value and a null object pointer both become
  // null. The set drops repeats and keeps the order of first appearance; 1 and 1.0 stay apart as
  // integer and floating point, while two separate samples of equal content count as one. The 300
  // items take the array's count beyond one byte.
  ArchiveValue root = ArchiveValue::Dictionary{
      {"zeta", ArchiveValue::Array{ArchiveValue(parent), ArchiveValue(), ArchiveValue(std::shared_ptr<Archivable>())}},
      {"alpha", ArchiveSet{{"b", "a", "b", 1, 1.0, makeSample("x", 1, 2), makeSample("x", 1, 2)}}},
      {"Upper", ArchiveValue::Dictionary{}},
      {"link", Url{"tessivane-store://A/Spectrum/p7"}},
      {"record", record},
      {"many", many},
  };
  Json parentTree = sampleTree("parent", 1.25f, -4.0);
  // The child is added last but sorts directly after the class name, ahead of the label, so the
  // archiver has to place it there as well.
  parentTree["child"] = sampleTree("child", 0.5f, 0.1);
  const Json expected = archiveTree(Json::object({{"$dict", Json::object({
      {"zeta", Json::array({parentTree, nullptr, nullptr})},
      {"alpha", Json::object({{"$set", Json::array({"b", "a", 1, 1.0, sampleTree("x", 1, 2)})}})},
      {"Upper", Json::object({{"$dict", Json::object()}})},
      {"link", Json::object({{"$url", "tessivane-store://A/Spectrum/p7"}})},
      {"record", Json::object({{"$record", "{Pair=dd}"}, {"$bytes", Json::binary(Data(16, 7))}})},
      {"many", Json(std::vector<int>(300, 7))},
  })}}));
  EXPECT_EQ(KeyedArchiver::archivedData(root), Json::to_cbor(expected));
}

TEST(ArchiveBytes, TopLevelKeysAndRootObjectsAreWrittenInKeyOrder) {
  // Values encoded under their own keys stand beside the version, without a root. Sorting is by
  // character code, which puts the upper-case Link before bytes and count.
  KeyedArchiver archiver;
  archiver.encodeString("name", "first");
  archiver.encodeInteger("count", 3);
  archiver.encodeFloat("narrow", 0.1f);
  archiver.encodeString("name", "second");  // a key written again keeps its last value
  archiver.encodeUrl("Link", Url{"file:///x"});
  archiver.encodeData("bytes", Data{1, 2});
  archiver.encodeObject("sample", *makeSample("s", 2.0f, 3.0));
  archiver.encodeValue("list", ArchiveValue::Array{1, "two"});
  const Json expected = Json::object({{"$version", 1},
                                      {"name", "second"},
                                      {"count", 3},
                                      {"narrow", static_cast<double>(0.1f)},
                                      {"Link", Json::object({{"$url", "file:///x"}})},
                                      {"bytes", Json::binary(Data{1, 2})},
                                      {"sample", sampleTree("s", 2.0f, 3.0)},
                                      {"list", Json::array({1, "two"})}});
  EXPECT_EQ(archiver.encodedData(), Json::to_cbor(expected));
  // A root object passed by reference gives the same layout as a value archived under the root.
  EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(*makeSample("r", 1, 2)),
            Json::to_cbor(archiveTree(sampleTree("r", 1, 2))));
}

}  // namespace
}  // namespace tessivane
