// FragmentCharacteristics: its stored JSON form, read back through the store coordinator, and
// what reading does with stored forms that are damaged or name nothing of the store.
#include "operations/correlation/FragmentCharacteristics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "foundations/ErrorDomains.h"
#include "platform/core/ValueCodec.h"
#include "operations/correlation/CorrelationStoreTest.h"

namespace tessivane {
namespace {

// Checks the stored form from both sides: what a record writes, and what reading makes of that
// text after one member has been changed. The base fixture supplies the group, the window, the
// spectrum and a fully characterised record.
class FragmentCharacteristicsTest : public testing::CorrelationStoreTest {
protected:
  // The stored form of record with member key replaced (or, without value, removed).
  static std::string storedWith(const FragmentCharacteristics& record, std::string_view key, std::optional<Value> value) {
    // Goes through the decoded form, so the result is well-formed JSON whatever is put in. No
    // value removes the member, while an empty Value writes null; the two are different kinds of
    // damage. The record itself must be encodable, since its text is used without a check.
    Value members = *decodeJsonText(*record.encodedJSON());
    if (value) members.dictionaryValue()->insert_or_assign(std::string(key), *value);
    else members.dictionaryValue()->erase(std::string(key));
    return encodeJsonText(members);
  }
  static void expectStoreError(const Expected<FragmentCharacteristics>& read, std::string_view message) {
    ASSERT_FALSE(read.has_value());
    // Several failures share this code, so the exact message is compared as well to tell a missing
    // group from a missing window.
    EXPECT_TRUE(read.error().is(tessivaneErrorDomain, FragmentCharacteristics::storeResolutionErrorCode))
        << read.error().description();
    EXPECT_EQ(read.error().message(), message);
  }
};

TEST_F(FragmentCharacteristicsTest, TheStoredFormHoldsSixCompactMembersAndReadsBackTheSameFields) {
  const FragmentCharacteristics written = characterised();
  Expected<std::string> text = written.encodedJSON();
  ASSERT_TRUE(text.has_value());
  // Compact means no blanks and no line breaks anywhere in the text.
  EXPECT_EQ(text->find_first_of(" \n"), std::string::npos) << *text;

  Expected<Value> members = decodeJsonText(*text);
  ASSERT_TRUE(members.has_value());
  EXPECT_EQ(members->dictionaryValue()->size(), 6u);
  EXPECT_EQ(*members->find("fragmentGroupURI")->stringValue(), group->objectID().uriRepresentation());
  EXPECT_EQ(*members->find("precursorURI")->stringValue(), window->objectID().uriRepresentation());
  EXPECT_EQ(*members->find("fragSpectrumURIWithMaxInt")->stringValue(), spectrum->objectID().uriRepresentation());
  const std::string uuid = *members->find("fragmentID")->stringValue();
  EXPECT_EQ(uuid.size(), 36u);
  // The hexadecimal letters of the UUID are written in upper case.
  EXPECT_EQ(uuid.find_first_of("abcdef"), std::string::npos) << uuid;
  const std::string base64 = *members->find("noiseFilteredFragChromData")->stringValue();
  // Three points of 16 bytes make 48 bytes, and Base64 turns each 3 bytes into 4 characters: 48 /
  // 3 * 4 = 64, without padding.
  EXPECT_EQ(base64.size(), 64u) << "48 bytes";
  EXPECT_EQ(*members->find("fragChromNoiseLevel"), written.fragChromNoiseLevel->encoded());
  Expected<Value> sameMembers = written.jsonValue();
  ASSERT_TRUE(sameMembers.has_value());
  EXPECT_EQ(*sameMembers, *members) << "the value and the text say the same";

  // Read twice from the same text, so a read that changed something a later one depends on would
  // show up.
  Expected<FragmentCharacteristics> first = FragmentCharacteristics::decodedJSON(*text);
  Expected<FragmentCharacteristics> second = FragmentCharacteristics::decodedJSON(*text);
  ASSERT_TRUE(first.has_value()) << first.error().description();
  ASSERT_TRUE(second.has_value());
  expectSameFields(*first, written);
  expectSameFields(*second, written);
  ASSERT_EQ(first->numberOfPoints(), 3u);
  // Both numbers have exact binary forms, and the data is stored as bytes, so an exact comparison
  // is right.
  EXPECT_EQ(first->timeAt(1), 10.5);
  EXPECT_EQ(first->intensityAt(1), 120.25);
}

TEST_F(FragmentCharacteristicsTest, AnyJSONTextOfTheStoredFormReadsTheSame) {
  FragmentCharacteristics written = characterised();
  // Bytes of 0xFF fill six-bit groups with ones, which Base64 writes as a slash. 32 bytes are two
  // whole points, so the length stays valid.
  written.noiseFilteredFragChromData.assign(32, 0xFF);  // Base64 "////..."
  const Value members = *written.jsonValue();
  std::string escaped = encodeJsonText(members);
  // JSON allows a slash to be written with a backslash before it. After the insertion the slash
  // stands at at + 1, so the search resumes at at + 2; from at + 1 it would find the same slash
  // for ever.
  for (std::size_t at = escaped.find('/'); at != std::string::npos; at = escaped.find('/', at + 2))
    escaped.insert(at, "\\");
  std::string twice = encodeJsonText(members);
  // Inserted just before the closing brace, which gives the text a second, empty member of the
  // same name at its end.
  twice.insert(twice.size() - 1, ",\"noiseFilteredFragChromData\":\"\"");
  for (const std::string& text : {encodeJsonText(members, 2), escaped, twice}) {
    Expected<FragmentCharacteristics> read = FragmentCharacteristics::decodedJSON(text);
    ASSERT_TRUE(read.has_value()) << text << ": " << read.error().description();
    if (text == twice) EXPECT_EQ(read->numberOfPoints(), 0u) << "the later member wins, as in any JSON";
    else expectSameFields(*read, written);
  }
}

TEST_F(FragmentCharacteristicsTest, ARecordNotYetCharacterisedWritesItsAbsencesAndReadsThemBack) {
  const FragmentCharacteristics fresh(group->objectID(), Uuid::random(), window->objectID());
  Expected<std::string> text = fresh.encodedJSON();
  ASSERT_TRUE(text.has_value());
  Value members = *decodeJsonText(*text);
  // Three kinds of absence: the spectrum's member is left out, the data is an empty text and the
  // noise level is null. Reading must accept each in its place, although a missing data or noise
  // member is an error.
  EXPECT_EQ(members.find("fragSpectrumURIWithMaxInt"), nullptr);
  EXPECT_EQ(*members.find("noiseFilteredFragChromData"), Value(""));
  EXPECT_TRUE(members.find("fragChromNoiseLevel")->isNull());

  Expected<FragmentCharacteristics> read = FragmentCharacteristics::decodedJSON(*text);
  ASSERT_TRUE(read.has_value()) << read.error().description();
  expectSameFields(*read, fresh);
  EXPECT_EQ(read->numberOfPoints(), 0u);
}

TEST_F(FragmentCharacteristicsTest, ANoiseLevelThatIsNotFiniteCannotBeWritten) {
  // JSON has no number for either value. One bad level behind a good one is enough to refuse the
  // whole record, as text and as value alike.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    FragmentCharacteristics record = characterised();
    NoiseLevel noise;
    noise.setNoiseLevels({{10.0, 1.0}, {11.0, bad}});
    record.fragChromNoiseLevel = noise;
    EXPECT_FALSE(record.encodedJSON().has_value()) << bad;
    EXPECT_FALSE(record.jsonValue().has_value()) << bad;
  }
}

TEST_F(FragmentCharacteristicsTest, AURIThatNamesNothingLeavesTheSpectrumAbsentButFailsAsGroupOrWindow) {
  const FragmentCharacteristics written = characterised();
  // An entity this store does not have, and an object of another store. (An object of this store
  // that was never made has an ID all the same: reading does not look whether objects exist.)
  std::string unknown = group->objectID().uriRepresentation();
  // Everything from the entity on is replaced and the store part is kept, so only the entity is
  // unknown.
  unknown.replace(unknown.find("/MarkerFragmentGroup/"), std::string::npos, "/NoSuchEntity/p1");
  const std::string otherStore = "tessivane-store://00000000-0000-0000-0000-000000000000/FragmentSpectrum/p1";
  // The same URI is tried in three members. The spectrum is optional and simply comes back absent;
  // group and window are required, and each fails with a message of its own.
  for (const std::string& uri : {unknown, otherStore}) {
    SCOPED_TRACE(uri);
    Expected<FragmentCharacteristics> withoutSpectrum =
        FragmentCharacteristics::decodedJSON(storedWith(written, "fragSpectrumURIWithMaxInt", Value(uri)));
    ASSERT_TRUE(withoutSpectrum.has_value()) << withoutSpectrum.error().description();
    EXPECT_FALSE(withoutSpectrum->fragmentSpectrumIDWithMaxIntensity.has_value());
    expectStoreError(FragmentCharacteristics::decodedJSON(storedWith(written, "fragmentGroupURI", Value(uri))),
                     FragmentCharacteristics::unknownFragmentGroupMessage);
    expectStoreError(FragmentCharacteristics::decodedJSON(storedWith(written, "precursorURI", Value(uri))),
                     FragmentCharacteristics::unknownPrecursorMessage);
  }
  // A number, a text that is no URL and null are all treated as no spectrum, not as damage.
  for (const Value& unusable : {Value(3), Value("no url"), Value()}) {
    Expected<FragmentCharacteristics> read =
        FragmentCharacteristics::decodedJSON(storedWith(written, "fragSpectrumURIWithMaxInt", unusable));
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->fragmentSpectrumIDWithMaxIntensity.has_value());
  }
}

TEST_F(FragmentCharacteristicsTest, DamagedStoredFormsFailWithTheDecodersErrorAndNoRecord) {
  const FragmentCharacteristics written = characterised();
  struct Case {
    std::string_view key;
    std::optional<Value> value;
    std::string_view why;
  };
  // Each case damages one member of an otherwise valid record, so the failure can come from that
  // member only. The 20 bytes are one point of 16 and 4 left over.
  const Case cases[] = {
      {"fragmentGroupURI", std::nullopt, "missing"},
      {"fragmentGroupURI", Value(12), "a number for a URL"},
      {"fragmentGroupURI", Value("not a url"), "a text that is no URL"},
      {"fragmentGroupURI", Value(""), "an empty URL"},
      {"fragmentID", std::nullopt, "missing"},
      {"fragmentID", Value("1234"), "no UUID"},
      {"precursorURI", Value(Value::Array{}), "an array for a URL"},
      {"noiseFilteredFragChromData", std::nullopt, "missing"},
      {"noiseFilteredFragChromData", Value("AAAA*AAA"), "no Base64"},
      {"noiseFilteredFragChromData", Value("AAAAAAAAAAAAAAAAAAAAAAAAAAA="), "20 bytes: no whole number of points"},
      {"noiseFilteredFragChromData", Value(Value::Array{Value(1.0)}), "numbers for Base64"},
      {"fragChromNoiseLevel", std::nullopt, "missing"},
      {"fragChromNoiseLevel", Value("low"), "a text for a noise level"},
      {"fragChromNoiseLevel", Value(Value::Dictionary{{"times", Value(Value::Array{Value("1")})},
                                                      {"intensities", Value(Value::Array{Value(1)})}}),
       "a noise level with a text for a time"},
  };
  for (const Case& c : cases) {
    Expected<FragmentCharacteristics> read = FragmentCharacteristics::decodedJSON(storedWith(written, c.key, c.value));
    ASSERT_FALSE(read.has_value()) << c.key << ": " << c.why;
    // The store resolution code is kept for URIs that are well formed but name nothing here.
    // Damage to the form itself must carry another error, so that callers can tell the two apart.
    EXPECT_FALSE(read.error().is(tessivaneErrorDomain, FragmentCharacteristics::storeResolutionErrorCode))
        << c.key << ": " << c.why;
  }
  // Valid JSON of the wrong shape, a text cut off in the middle, and 400 nested arrays: all must
  // come back as errors, the last without exhausting the stack.
  EXPECT_FALSE(FragmentCharacteristics::decodedJSON("[1, 2]").has_value());
  EXPECT_FALSE(FragmentCharacteristics::decodedJSON("{\"fragmentGroupURI\": ").has_value());
  EXPECT_FALSE(FragmentCharacteristics::decodedJSON(std::string(400, '[') + std::string(400, ']')).has_value())
      << "nesting beyond any stored form";
}

// A plain test without the fixture, so no store has been opened for it.
TEST(FragmentCharacteristicsWithoutStore, ReadingWithoutAStoreCoordinatorFailsWithCode170First) {
  // This text is damaged too: the group's URI is a number and the other members are missing.
  // Getting the coordinator's error all the same shows that the coordinator is looked for before
  // any member is read.
  const std::string text = "{\"fragmentGroupURI\": 1}";
  Expected<FragmentCharacteristics> read = FragmentCharacteristics::decodedJSON(text);
  ASSERT_FALSE(read.has_value());
  EXPECT_TRUE(read.error().is(tessivaneErrorDomain, FragmentCharacteristics::storeResolutionErrorCode));
  EXPECT_EQ(read.error().message(), FragmentCharacteristics::noCoordinatorMessage);
  EXPECT_FALSE(FragmentCharacteristics::fromJsonValue(Value()).has_value());
}

}  // namespace
}  // namespace tessivane
