// Round trips through KeyedArchiver and KeyedUnarchiver, and the errors of well-formed archives
// that do not hold what the reader asks for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/archive/RecordPacking.h"
#include "platform/archive/SampleArchivable.h"

namespace tessivane {
namespace {

using testing::Sample;
using testing::makeSample;
using testing::sampleRegistry;
using ::testing::HasSubstr;

// Packs the two doubles in the order given, 8 + 8 = 16 bytes, which is the size sampleRegistry
// registers for this encoding. The two must change together.
BoxedRecord pair(double first, double second) {
  Data bytes;
  appendFloat64(bytes, first);
  appendFloat64(bytes, second);
  return BoxedRecord{std::string(testing::pairEncoding), bytes};
}

TEST(KeyedArchiver, TopLevelKeysRoundTrip) {
  KeyedArchiver archiver;
  archiver.encodeBool("flag", true);
  // The count lies beyond the range of a 32-bit integer, so it would come back changed if it were
  // narrowed on the way.
  archiver.encodeInteger("count", -9'000'000'000);
  archiver.encodeFloat("narrow", 0.1f);
  archiver.encodeDouble("wide", 0.1);
  archiver.encodeString("name", "Zoë");
  archiver.encodeData("bytes", Data{0, 1, 255});
  archiver.encodeUrl("link", Url{"tessivane-store://A/Spectrum/p7"});
  archiver.encodeRecord("range", pair(1.5, 2.5));
  archiver.encodeObject("sample", *makeSample("s", 2.0f, 3.0));

  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(archiver.encodedData(), sampleRegistry());
  ASSERT_TRUE(unarchiver) << unarchiver.error().message();
  EXPECT_EQ(unarchiver->decodeBool("flag"), true);
  EXPECT_EQ(unarchiver->decodeInteger("count"), -9'000'000'000);
  EXPECT_EQ(unarchiver->decodeFloat("narrow"), 0.1f);
  // Reading as a double accepts the four-byte number but cannot bring back lost digits: 0.1f
  // widens to about 0.10000000149, not 0.1, so the expected value needs the cast.
  EXPECT_EQ(unarchiver->decodeDouble("narrow"), static_cast<double>(0.1f)) << "a float stays a float";
  EXPECT_EQ(unarchiver->decodeDouble("wide"), 0.1);
  EXPECT_EQ(unarchiver->decodeString("name"), "Zoë");
  EXPECT_EQ(unarchiver->decodeData("bytes"), (Data{0, 1, 255}));
  EXPECT_EQ(unarchiver->decodeUrl("link"), Url{"tessivane-store://A/Spectrum/p7"});
  EXPECT_EQ(unarchiver->decodeRecord("range", testing::pairEncoding), pair(1.5, 2.5));
  // The list names the archive types this key may hold, and the template argument sets the type of
  // the pointer that comes back.
  Expected<std::shared_ptr<Sample>> sample = unarchiver->decodeObject<Sample>("sample", {"Sample"});
  ASSERT_TRUE(sample) << sample.error().message();
  EXPECT_EQ((*sample)->label, "s");
  EXPECT_FALSE(unarchiver->containsValueForKey("absent"));
}

// Both archives hold one key of the same name, so all but the number cancels out in the
// subtraction and 8 - 4 = 4 bytes remain.
TEST(KeyedArchiver, FloatTakesFourBytes) {
  KeyedArchiver narrow;
  narrow.encodeFloat("v", 0.1f);
  KeyedArchiver wide;
  wide.encodeDouble("v", 0.1);
  EXPECT_EQ(wide.encodedData().size() - narrow.encodedData().size(), 4u);
}

TEST(KeyedArchiver, RootValueWithNestedContainersRoundTrips) {
  std::shared_ptr<Sample> parent = makeSample("parent", 1.25f, -4.0);
  parent->child = makeSample("child", 0.5f, 8.0);
  // The tree puts an object with a child and a null in an array, and a record inside a dictionary
  // inside a set, so each container has to pass decoding on to what it holds.
  ArchiveValue root = ArchiveValue::Dictionary{
      {"objects", ArchiveValue::Array{ArchiveValue(parent), ArchiveValue()}},
      {"labels", ArchiveSet{{ArchiveValue::Dictionary{{"text", "a"}, {"at", pair(1, 2)}}}}},
      {"empty", ArchiveValue::Dictionary{}},
      {"link", Url{"file:///x"}},
  };
  // The record is allowed by its short name, Pair, the part of {Pair=dd} between the brace and the
  // equals sign. The object's child needs no entry of its own, since it is a Sample too.
  Expected<ArchiveValue> decoded =
      KeyedUnarchiver::unarchivedValue(KeyedArchiver::archivedData(root), {"Sample", "Pair"}, sampleRegistry());
  ASSERT_TRUE(decoded) << decoded.error().message();
  // The references from here on point into the decoded value, so it must stay alive and unchanged
  // until the last check.
  const ArchiveValue::Dictionary& entries = *decoded->dictionaryValue();
  const ArchiveValue::Array& objects = *entries.at("objects").arrayValue();
  ASSERT_EQ(objects.size(), 2u);
  std::shared_ptr<Sample> decodedParent = objects[0].objectAs<Sample>();
  ASSERT_TRUE(decodedParent);
  EXPECT_EQ(decodedParent->weight, 1.25f);
  ASSERT_TRUE(decodedParent->child);
  EXPECT_EQ(decodedParent->child->label, "child");
  EXPECT_TRUE(objects[1].isNull());
  // Nothing in this set is an object, so it can be compared whole with the value that was
  // archived. The samples above are checked field by field instead.
  EXPECT_EQ(entries.at("labels"), root.dictionaryValue()->at("labels"));
  EXPECT_EQ(entries.at("empty"), ArchiveValue(ArchiveValue::Dictionary{}));
  EXPECT_EQ(entries.at("link"), ArchiveValue(Url{"file:///x"}));
}

TEST(KeyedArchiver, SetsKeepOneOfEqualElements) {
  // Eight elements go in and two repeat an earlier one. The two "x" samples are separate
  // allocations with equal fields, so dropping one of them depends on their content and not on
  // their address.
  ArchiveSet set{{"a", "b", "a", 1, 1.0, makeSample("x", 1, 2), makeSample("x", 1, 2), makeSample("y", 1, 2)}};
  Expected<ArchiveValue> decoded =
      KeyedUnarchiver::unarchivedValue(KeyedArchiver::archivedData(set), {"Sample"}, sampleRegistry());
  ASSERT_TRUE(decoded) << decoded.error().message();
  // "a", "b", 1, 1.0 (a number, not an integer), and the two different samples
  EXPECT_EQ(decoded->setValue()->elements.size(), 6u);
}

TEST(KeyedArchiver, TheArchiveOfALargeSetHoldsNoSpareRoomForItsLife) {
  ArchiveSet set;
  // Each sample has its own label and position, so none is merged as a duplicate and the size read
  // back must equal the size put in.
  for (int i = 0; i < 20'000; ++i) set.elements.emplace_back(makeSample("sample " + std::to_string(i), 1, i));
  const Data bytes = KeyedArchiver::archivedData(set);
  // The 64 bytes are a small fixed allowance. A buffer that grew by doubling could end with spare
  // room in proportion to its size, far beyond that for 20,000 samples.
  EXPECT_LE(bytes.capacity(), bytes.size() + 64) << "not grown by doubling";
  Expected<ArchiveValue> decoded = KeyedUnarchiver::unarchivedValue(bytes, {"Sample"}, sampleRegistry());
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(decoded->setValue()->elements.size(), set.elements.size());
}

TEST(KeyedArchiver, RootObjectOfTheRequestedType) {
  Data bytes = KeyedArchiver::archivedDataWithRootObject(*makeSample("root", 1, 2));
  Expected<std::shared_ptr<Sample>> sample = KeyedUnarchiver::unarchivedObject<Sample>(bytes, {"Sample"}, sampleRegistry());
  ASSERT_TRUE(sample) << sample.error().message();
  EXPECT_EQ((*sample)->label, "root");

  // A root that is a plain string decodes without trouble as a value, so the error can come only
  // from asking for an object. The message has to name the kind that was found.
  Data notAnObject = KeyedArchiver::archivedData(ArchiveValue("text"));
  Expected<std::shared_ptr<Sample>> wrong = KeyedUnarchiver::unarchivedObject<Sample>(notAnObject, {"Sample"}, sampleRegistry());
  ASSERT_FALSE(wrong);
  EXPECT_THAT(wrong.error().message(), HasSubstr("found string"));
}

TEST(KeyedUnarchiver, TypesOutsideTheAllowedListAreErrorsNamingTheirPlace) {
  std::shared_ptr<Sample> parent = makeSample("p", 1, 2);
  parent->child = makeSample("c", 1, 2);
  // The message is matched as a substring, so a case may give just the start of a longer text. The
  // views in the allowed list point at string literals and stay valid for the whole loop.
  struct Case {
    const char* what;
    ArchiveValue root;
    std::vector<std::string_view> allowed;
    const char* message;
  };
  // Indexes in a path count from zero, so the parent after the integer 1 is root[1]. The last case
  // has its name in the allowed list and gets past that check, then fails because the registry has
  // no decoder for it.
  const Case cases[] = {
      {"object not allowed", ArchiveValue::Array{1, parent}, {"Other"},
       "archive root[1]: type \"Sample\" is not allowed here (allowed: Other)"},
      {"record not allowed", ArchiveValue::Dictionary{{"r", pair(1, 2)}}, {"Sample"},
       "archive root.\"r\": record type \"{Pair=dd}\" is not allowed here"},
      {"allowed but unregistered", ArchiveValue(ArchiveValue::Object(std::make_shared<testing::Unregistered>())),
       {"Unregistered"}, "archive root: type \"Unregistered\" is not a known archive type"},
  };
  for (const Case& c : cases) {
    Expected<ArchiveValue> decoded =
        KeyedUnarchiver::unarchivedValue(KeyedArchiver::archivedData(c.root), AllowedTypes(c.allowed), sampleRegistry());
    ASSERT_FALSE(decoded) << c.what;
    EXPECT_THAT(decoded.error().message(), HasSubstr(c.message)) << c.what;
  }
}

TEST(KeyedUnarchiver, MissingKeysAndWrongKindsAreErrorsNamingTheKey) {
  std::shared_ptr<Sample> parent = makeSample("p", 1, 2);
  KeyedArchiver archiver;
  // The string is a digit on purpose: asking for a number must fail on the kind and not parse "7"
  // into 7.
  archiver.encodeString("text", "7");
  archiver.encodeInteger("huge", 1);
  archiver.encodeValue("list", ArchiveValue::Array{parent});
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(archiver.encodedData(), sampleRegistry());
  ASSERT_TRUE(unarchiver);

  // A missing key has its own code, notFound, so callers can tell it from a value of the wrong
  // kind without reading the message.
  Expected<double> missing = unarchiver->decodeDouble("absent");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(Error::Code::notFound));
  EXPECT_EQ(missing.error().message(), "archive \"absent\": the key is missing");

  Expected<double> wrongKind = unarchiver->decodeDouble("text");
  ASSERT_FALSE(wrongKind);
  EXPECT_EQ(wrongKind.error().message(), "archive \"text\": expected a number, found a string");

  // EXPECT_FALSE on these results asks whether a value is present, not whether the decoded bool is
  // false. The integer 1 is not taken as true.
  EXPECT_FALSE(unarchiver->decodeBool("huge"));
  EXPECT_FALSE(unarchiver->decodeUrl("text"));
  EXPECT_FALSE(unarchiver->decodeRecord("text", testing::pairEncoding));
  // The array holds exactly one Sample, and it is still not unwrapped to satisfy the request.
  EXPECT_FALSE(unarchiver->decodeObject<Sample>("list", {"Sample"})) << "an array is not an object";
  EXPECT_FALSE(unarchiver->decodeDouble("$version")) << "reserved keys are not readable";
}

TEST(KeyedUnarchiver, ErrorsOfNestedObjectsNameTheWholePath) {
  // A child that lacks "weight": the parent's decoder passes the child's error on.
  struct Broken final : Archivable {
    // Taking the name "Sample" makes the registry choose Sample::decode for these bytes. Label and
    // position are written, so weight is the one required key that decoder finds missing.
    std::string_view archiveTypeName() const override { return "Sample"; }
    void encodeWithCoder(KeyedArchiver& archiver) const override {
      archiver.encodeString("label", "b");
      archiver.encodeDouble("position", 1);
    }
  };
  // A good sample comes first, so the index in the expected path has to be counted and cannot be a
  // constant zero.
  ArchiveValue::Array array{ArchiveValue(makeSample("ok", 1, 2)),
                            ArchiveValue(ArchiveValue::Object(std::make_shared<Broken>()))};
  Expected<ArchiveValue> decoded = KeyedUnarchiver::unarchivedValue(
      KeyedArchiver::archivedData(ArchiveValue::Dictionary{{"content", array}}), {"Sample"}, sampleRegistry());
  ASSERT_FALSE(decoded);
  // Each level adds its own step to the path: the root, the dictionary key, the array index and
  // last the key inside the object.
  EXPECT_EQ(decoded.error().message(), "archive root.\"content\"[1].\"weight\": the key is missing");
}

// A set at the root is read element by element: the same values as the set read inside a tree,
// and errors that name the element.
TEST(KeyedUnarchiver, RootSetsReadAsSetsInsideATree) {
  std::shared_ptr<Sample> parent = makeSample("p", 1, 2);
  parent->child = makeSample("c", 3, 4);
  // The set mixes objects, one of them with a child, with plain values and a nested array, so
  // reading element by element meets each of these forms.
  const ArchiveSet set{{parent, makeSample("q", 5, 6), "text", 7, Url{"file:///x"}, ArchiveValue::Array{1, 2}}};
  Expected<ArchiveValue> alone =
      KeyedUnarchiver::unarchivedValue(KeyedArchiver::archivedData(set), {"Sample"}, sampleRegistry());
  // Wrapping the same set in an array of one element moves it off the root, which gives the
  // reading to compare against.
  Expected<ArchiveValue> inside = KeyedUnarchiver::unarchivedValue(
      KeyedArchiver::archivedData(ArchiveValue::Array{set}), {"Sample"}, sampleRegistry());
  ASSERT_TRUE(alone) << alone.error().message();
  ASSERT_TRUE(inside) << inside.error().message();
  const ArchiveSet* read = alone->setValue();
  ASSERT_NE(read, nullptr);
  const ArchiveSet* expected = inside->arrayValue()->front().setValue();
  // The loop pairs elements by index, so the sizes must agree first and both readings must give
  // the elements in the same order.
  ASSERT_EQ(read->elements.size(), expected->elements.size());
  for (std::size_t i = 0; i < read->elements.size(); ++i) {
    const std::shared_ptr<Sample> sample = read->elements[i].objectAs<Sample>();
    const std::shared_ptr<Sample> same = expected->elements[i].objectAs<Sample>();
    // Either both elements are samples or neither is. Samples are separate objects in the two
    // results, so they are compared by field, and all other kinds by value.
    ASSERT_EQ(sample == nullptr, same == nullptr) << i;
    if (sample == nullptr) {
      EXPECT_EQ(read->elements[i], expected->elements[i]) << i;
      continue;
    }
    EXPECT_EQ(sample->label, same->label);
    EXPECT_EQ(sample->position, same->position);
    EXPECT_EQ(sample->child != nullptr, same->child != nullptr);
  }

  // The integer at index 0 needs no permission, so the refusal has to name index 1.
  Expected<ArchiveValue> refused = KeyedUnarchiver::unarchivedValue(
      KeyedArchiver::archivedData(ArchiveSet{{1, parent}}), {"Other"}, sampleRegistry());
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().message(), HasSubstr("archive root[1]: type \"Sample\" is not allowed here"));
}

TEST(RecordPacking, ReadsWhatWasPackedAndStopsAtTheEnd) {
  Data bytes;
  appendFloat64(bytes, -2.5);
  appendFloat32(bytes, 0.1f);
  appendUInt8(bytes, 1);
  appendUInt32(bytes, 0xDEADBEEF);
  appendUInt64(bytes, 1ull << 40);
  // The sizes add up as 8 + 4 + 1 + 4 + 8 = 25, with no padding between fields.
  EXPECT_EQ(bytes.size(), 25u);
  // As a 64-bit pattern -2.5 is 0xC004000000000000, so its lowest byte, 0x00, comes first.
  // Big-endian order would start with 0xC0.
  EXPECT_EQ(bytes[0], 0x00) << "little-endian";
  // The bytes carry no type marks, so the reads must follow the order and widths of the appends
  // exactly.
  RecordReader reader(bytes);
  EXPECT_EQ(reader.readFloat64(), -2.5);
  EXPECT_EQ(reader.readFloat32(), 0.1f);
  EXPECT_EQ(reader.readUInt8(), 1);
  EXPECT_EQ(reader.readUInt32(), 0xDEADBEEFu);
  EXPECT_EQ(reader.readUInt64(), 1ull << 40);
  EXPECT_TRUE(reader.atEnd());
  // Reading past the end gives an empty result, which is how a caller learns that a record is too
  // short.
  EXPECT_FALSE(reader.readUInt8());
  EXPECT_EQ(recordTypeName("{Interval=dd}"), "Interval");
  // Without the braces and the equals sign there is no name to take out, and the result is empty
  // rather than the input.
  EXPECT_EQ(recordTypeName("Interval"), "");
}

}  // namespace
}  // namespace tessivane
