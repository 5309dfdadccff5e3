// The restorer on texts that do not come from our own writers: other number forms, bad input,
// foreign archives, names that are no attributes, and the store's own paths.
#include "exchange/AttributeRestorer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExchangeTestModel.h"
#include "platform/core/Base64.h"
#include "platform/core/ValueCodec.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/ArchivedBytes.h"
#include "stored/Chromatogram.h"
#include "stored/ProteinID.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "support/store/TestModel.h"

namespace tessivane {
namespace {

using testing::describeExchangeValue;
using testing::sameExchangeValue;

// Checks which texts become attribute values and what stays on the object when a text or a name is
// refused. The fixture's restoredFrom puts a known value on a Specimen, restores a single text and
// reads the attribute back, so the table tests compare the result with an expected value or with
// the one set before. Further tests hand over whole lists of names, to restoreAttributes or to one
// CachedAttributeRestorer kept for several objects. The last test leaves the fixture and works on
// the stored model with its real entities.
class AttributeRestorer : public testing::ExchangeStoreTest {
protected:
  // Restores one text on a specimen whose attribute holds before; answers the attribute afterwards.
  PropertyValue restoredFrom(std::string_view key, const PropertyValue& before, std::string_view text) {
    // A new object for each call, so no case can see what an earlier one restored.
    ManagedObject& specimen = insert("Specimen");
    set(specimen, key, before);
    const AttributeText entry{key, text};
    restoreAttributes(specimen, std::span(&entry, 1));
    return get(specimen, key);
  }
};

TEST_F(AttributeRestorer, AcceptsOtherFormsOfValidTexts) {
  struct Case {
    const char* what;
    std::string_view key;
    std::string_view text;
    PropertyValue expected;
  };
  // Each expected value has the width of its attribute: 0.1f for ratio, since the double 0.1 is a
  // different number. The Base64 case shows that blanks and line ends are dropped first: "QU
  // JD\r\nRA==\n" becomes "QUJDRA==", the four letters ABCD.
  const Case cases[] = {
      {"integer with a plus sign", "count32", "+5", std::int32_t{5}},
      {"integer with leading zeros", "count64", "-007", std::int64_t{-7}},
      {"eight decimals", "intensity", "1.50000000", 1.5},
      {"exponent", "intensity", "-3e-7", -3e-7},
      {"capital exponent", "intensity", "2.5E+3", 2500.0},
      {"integer text for a double", "intensity", "42", 42.0},
      {"four-decimal date", "measuredAt", "1.2346", Date{1.2346}},
      {"float narrowed to single precision", "ratio", "0.1", 0.1f},
      {"Base64 with blanks and line breaks", "payload", "QU JD\r\nRA==\n", Data{'A', 'B', 'C', 'D'}},
      {"empty Base64 is empty data, not nil", "payload", "", Data{}},
      {"UUID in lower case", "identifier", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
       *Uuid::fromString("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9")},
      {"IPv6 host and port", "link", "http://[::1]:8080/a", Url{"http://[::1]:8080/a"}},
  };
  for (const Case& c : cases) {
    // Starts from nil, so a text that was wrongly refused shows up as nil. This is also what lets
    // the empty Base64 case tell empty data from no data.
    PropertyValue restored = restoredFrom(c.key, PropertyValue(), c.text);
    EXPECT_TRUE(sameExchangeValue(restored, c.expected)) << c.what << ": " << describeExchangeValue(restored);
  }
}

TEST_F(AttributeRestorer, TextsThatDoNotConvertLeaveTheAttributeAsItWas) {
  struct Case {
    const char* what;
    std::string_view key;
    PropertyValue before;
    std::string_view text;
  };
  // The starting values differ from what a more lenient parser would give: 9 where 5 or 1 could
  // come out, false where "yes" could pass for true. The number limits are crossed narrowly: 32768
  // is one more than 16 signed bits hold, 9223372036854775808 one more than 64 bits hold, and 1e39
  // fits a double but not a float, which ends near 3.4e38.
  const Case cases[] = {
      {"leading blank", "count32", std::int32_t{9}, " 5"},
      {"trailing blank", "count32", std::int32_t{9}, "5 "},
      {"decimal point", "count32", std::int32_t{9}, "1.5"},
      {"empty integer", "count32", std::int32_t{9}, ""},
      {"sign alone", "count32", std::int32_t{9}, "-"},
      {"beyond 16 bits", "count16", std::int16_t{9}, "32768"},
      {"beyond 64 bits", "count64", std::int64_t{9}, "9223372036854775808"},
      {"capitals", "accepted", false, "TRUE"},
      {"yes", "accepted", false, "yes"},
      {"digit", "accepted", false, "1"},
      {"empty boolean", "accepted", false, ""},
      {"decimal comma", "intensity", 2.0, "1,5"},
      {"number and unit", "intensity", 2.0, "1.5s"},
      {"spelled infinity", "intensity", 2.0, "Infinity"},
      {"beyond doubles", "intensity", 2.0, "1e999"},
      {"beyond single precision", "ratio", 2.0f, "1e39"},
      {"date as words", "measuredAt", Date{7.0}, "yesterday"},
      {"truncated Base64", "payload", Data{1}, "QUJ"},
      {"text after Base64 padding", "payload", Data{1}, "QQ==QQ=="},
      {"short UUID", "identifier", Uuid{}, "0a1b2c3d"},
      {"UUID in braces", "identifier", Uuid{}, "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"},
      {"UUID with a letter beyond f", "identifier", Uuid{}, "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8fg"},
      {"URI with a blank", "link", Url{"a"}, "file:///a b"},
      {"URI with a bad escape", "link", Url{"a"}, "file:///a%zz"},
      {"URI whose scheme starts with a digit", "link", Url{"a"}, "1http://x"},
      {"URI with a port that is no number", "link", Url{"a"}, "http://host:port/"},
      {"empty URI", "link", Url{"a"}, ""},
      {"transformable of invalid Base64", "peaks", std::any(testing::PeakList{{1.0}}), "QUJ"},
  };
  for (const Case& c : cases) {
    PropertyValue restored = restoredFrom(c.key, c.before, c.text);
    // Compared with the earlier value and not with nil: a failed conversion must neither overwrite
    // the attribute nor clear it.
    EXPECT_TRUE(sameExchangeValue(restored, c.before)) << c.what << ": " << describeExchangeValue(restored);
  }
}

// The bytes of a transformable are decoded by the attribute's own transformer before they are set.
TEST_F(AttributeRestorer, TransformableBytesItsTransformerRefusesSetNil) {
  // A list is in place before each restore, so a nil afterwards can only come from the restore.
  const PropertyValue peaks = std::any(testing::PeakList{{1.0}});
  // The Base64 itself is valid here, so the transformer decides, and its refusal clears the
  // attribute. Invalid Base64 such as "QUJ" in the test above never gets that far and leaves the
  // old list standing.
  EXPECT_TRUE(sameExchangeValue(restoredFrom("peaks", peaks, encodeBase64(Data{1, 2, 3})), PropertyValue()))
      << "three bytes are no list of doubles";
  // Eight bytes are the size of one double, so the length is no reason for refusal; here the
  // missing transformer gives the nil.
  EXPECT_TRUE(sameExchangeValue(restoredFrom("legacy", peaks, encodeBase64(Data(8, 0))), PropertyValue()))
      << "an attribute whose transformer is not registered";
}

TEST_F(AttributeRestorer, NamesThatAreNoAttributesAreIgnored) {
  ManagedObject& specimen = insert("Specimen");
  set(specimen, "count32", std::int32_t{1});
  // Count32 differs from the real name only in its capital, so the 1 set above has to survive the
  // text "2". The two alpha entries are applied in list order, which leaves 4.
  const AttributeText texts[] = {
      {"parts", "x"}, {"noSuchAttribute", "1"}, {"Count32", "2"}, {"alpha", "3"}, {"alpha", "4"},
  };
  restoreAttributes(specimen, texts);
  EXPECT_TRUE(sameExchangeValue(get(specimen, "count32"), std::int32_t{1})) << "names match exactly";
  EXPECT_TRUE(sameExchangeValue(get(specimen, "alpha"), std::int32_t{4})) << "a later entry wins";
  EXPECT_TRUE(sameExchangeValue(get(specimen, "intensity"), 0.5)) << "an attribute not named keeps its default";
}

// The cached restorer tries the name that followed last time first: objects whose names come in
// another order, twice or among names that are no attributes get their own values all the same.
TEST_F(AttributeRestorer, CachedRestorerTakesNamesInAnyOrder) {
  struct Object {
    std::vector<AttributeText> texts;
    std::vector<std::pair<std::string_view, PropertyValue>> expected;
  };
  // The first two objects share an order, so the guess about the next name can hit. The third
  // swaps names, with parts in between, and leaves out intensity: it must show the default 0.5 and
  // not the 0.75 of the object before. The fourth names alpha twice, so 8 wins over 7, and the
  // fifth returns to the first order after these detours.
  const Object objects[] = {
      {{{"alpha", "1"}, {"count32", "2"}, {"intensity", "0.25"}},
       {{"alpha", std::int32_t{1}}, {"count32", std::int32_t{2}}, {"intensity", 0.25}}},
      {{{"alpha", "3"}, {"count32", "4"}, {"intensity", "0.75"}},
       {{"alpha", std::int32_t{3}}, {"count32", std::int32_t{4}}, {"intensity", 0.75}}},
      {{{"count32", "5"}, {"parts", "x"}, {"alpha", "6"}},
       {{"alpha", std::int32_t{6}}, {"count32", std::int32_t{5}}, {"intensity", 0.5}}},
      {{{"intensity", "1.5"}, {"alpha", "7"}, {"alpha", "8"}, {"noSuchAttribute", "9"}},
       {{"alpha", std::int32_t{8}}, {"intensity", 1.5}}},
      {{{"alpha", "10"}, {"count32", "11"}, {"intensity", "2.5"}},
       {{"alpha", std::int32_t{10}}, {"count32", std::int32_t{11}}, {"intensity", 2.5}}},
  };
  // Has to live outside the loop: what it remembers from one object is what the next one puts to
  // the test.
  CachedAttributeRestorer restorer;
  for (std::size_t i = 0; i < std::size(objects); ++i) {
    ManagedObject& specimen = insert("Specimen");
    restorer.restore(specimen, objects[i].texts);
    for (const auto& [key, value] : objects[i].expected)
      EXPECT_TRUE(sameExchangeValue(get(specimen, key), value))
          << "object " << i << ", " << key << ": " << describeExchangeValue(get(specimen, key));
  }
}

TEST_F(AttributeRestorer, StoreLocalPathsAreNeverRestored) {
  ManagedObject& specimen = insert("Specimen");
  ManagedObject& part = insert("Part");
  // The label follows the path in the same list, so its arrival shows that the refused entry is
  // skipped and does not end the restore.
  const AttributeText specimenTexts[] = {{"dataFileRelativePath", "../../x"}, {"label", "restored"}};
  const AttributeText partTexts[] = {{"dataFolderRelativePath", "/etc"}};
  restoreAttributes(specimen, specimenTexts);
  set(part, "dataFolderRelativePath", std::string("own folder"));
  // The part already has a path, while the specimen above has none. Together they show that a
  // refused path neither fills an empty attribute nor replaces or clears a set one.
  restoreAttributes(part, partTexts);
  EXPECT_TRUE(sameExchangeValue(get(specimen, "dataFileRelativePath"), PropertyValue()));
  EXPECT_TRUE(sameExchangeValue(get(part, "dataFolderRelativePath"), std::string("own folder")));
  EXPECT_TRUE(sameExchangeValue(get(specimen, "label"), std::string("restored")));
}

// The system's archived attributes accept only the envelope their transformer writes.
TEST(AttributeRestorerOnStoredModel, ArchivesOfAnotherKindSetNilAndTheStorePathsStay) {
  testing::TestProcessDelegate delegate;
  delegate.openStore(tessivaneModel());
  ManagedObjectContext& context = delegate.managedObjectContext();
  ProteinID* protein = *context.insertNewObject<ProteinID>("ProteinID");
  const Data inner{0xA1, 0x61, 0x6B, 0x01};
  // Gives the attribute a value to lose; without it the nil expected below would prove nothing.
  protein->setQuantity(ArchivedBytes{inner});

  // Built like the accepted envelope, an array of a kind name, the number 1 and bytes, but with
  // another kind name and no bytes. Both the Base64 and the CBOR are well formed, so the refusal
  // has to come from the transformer.
  const std::string foreign = encodeBase64(encodeCbor(Value(Value::Array{Value("Residue"), Value(1), Value(Data{})})));
  const AttributeText wrongKind{"quantity", foreign};
  restoreAttributes(*protein, std::span(&wrongKind, 1));
  EXPECT_FALSE(protein->quantity().has_value()) << "Base64 of the wrong archive type gives nil";

  // Since the quantity is nil by now, the bytes found afterwards must come from this envelope and
  // not from the setter above.
  const std::string envelope =
      encodeBase64(encodeCbor(Value(Value::Array{Value("ArchivedBytes"), Value(1), Value(inner)})));
  const AttributeText rightKind{"quantity", envelope};
  restoreAttributes(*protein, std::span(&rightKind, 1));
  // Stops the test here on nil, because the next line reads through the optional.
  ASSERT_TRUE(protein->quantity().has_value());
  EXPECT_EQ(protein->quantity()->bytes, inner);

  Chromatogram* chromatogram = *context.insertNewObject<Chromatogram>("Chromatogram");
  chromatogram->setDataFolderRelativePath("MassSpectrometry Data/Chromatograms/run.chromData");
  // The rule for store paths has to hold for the real entity as well as for the test model's Part.
  const AttributeText path{"dataFolderRelativePath", "../../../home"};
  restoreAttributes(*chromatogram, std::span(&path, 1));
  EXPECT_EQ(chromatogram->dataFolderRelativePath(), "MassSpectrometry Data/Chromatograms/run.chromData");
}

}  // namespace
}  // namespace tessivane
