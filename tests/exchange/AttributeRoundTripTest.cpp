// Every attribute type written by the ruvXML element builder and the ruvTxt row builder, and read
// back by the restorer.
#include <cfloat>
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExchangeTestModel.h"
#include "support/store/TestModel.h"
#include "exchange/AttributeRestorer.h"
#include "exchange/RuvTxtAttributeRows.h"
#include "exchange/RuvXMLElementBuilder.h"

namespace tessivane {
namespace {

using testing::describeExchangeValue;
using testing::PeakList;
using testing::sameExchangeValue;

// Sends one value at a time through each exchange format and back, and compares what arrives with
// what was set. Each case is put on a Specimen, written by the builders and restored onto fresh
// objects whose attribute was first set to nil; rowTexts stands in for the ruvTxt readers between
// the row builder and the restorer. The later tests fix the exact texts, column order and empty
// cells, which a round trip alone cannot show, since a writer and a reader could agree on a wrong
// form.
struct RoundTripCase {
  const char* what;
  std::string_view key;
  PropertyValue value;
};

std::vector<RoundTripCase> roundTripCases() {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  // Several numbers are chosen to fail if a writer kept a fixed count of digits: with eight
  // decimals 4.2e-12 would become 0 and 1234.567890123 would lose its last digit. The extremes of
  // the integer and float types are there for the same reason.
  return {
      {"negative 16-bit integer", "count16", std::int16_t{-32768}},
      {"32-bit integer", "count32", std::int32_t{-7}},
      {"smallest 64-bit integer", "count64", std::numeric_limits<std::int64_t>::min()},
      {"largest 64-bit integer", "count64", std::numeric_limits<std::int64_t>::max()},
      {"one and a half", "intensity", 1.5},
      {"e-value below what eight decimals keep", "intensity", 4.2e-12},
      {"digits beyond eight decimals", "intensity", 1234.567890123},
      {"large double", "intensity", 6.02214076e23},
      {"negative zero", "intensity", -0.0},
      {"infinity", "intensity", infinity},
      {"negative infinity", "intensity", -infinity},
      {"not a number", "intensity", std::numeric_limits<double>::quiet_NaN()},
      {"float", "ratio", 0.1f},
      {"largest float", "ratio", FLT_MAX},
      {"smallest float", "ratio", std::numeric_limits<float>::denorm_min()},
      {"true", "accepted", true},
      {"false", "accepted", false},
      {"date at 1970", "measuredAt", Date{0.0}},
      {"date 1.23456 s after 1970", "measuredAt", Date{1.23456}},
      {"date before 1970", "measuredAt", Date{-86400.25}},
      {"string with < and &", "label", std::string("a<b & c>d")},
      {"string with a line feed and quotes", "label", std::string("first \"line\"\nsecond 'line'")},
      {"non-ASCII string", "label", std::string("\xC3\xA9\xC2\xB1 ion")},
      {"empty string", "label", std::string()},
      {"upper-case name", "Zeta", std::string("last")},
      {"empty binary data", "payload", Data{}},
      {"binary data", "payload", Data{0, 1, 2, 253, 254, 255, 10, 13}},
      {"UUID", "identifier", Uuid::random()},
      {"absolute URI", "link", Url{"file:///tmp/a%20b.ruvXML"}},
      {"relative URI", "link", Url{"../spectra/x?scan=3#top"}},
      {"transformable", "peaks", std::any(PeakList{{400.25, 1e-9, -3.5}})},
      {"transient attribute", "scratch", std::int32_t{12}},
  };
}

// Binary and transformable attributes have no column in ruvTxt, so for these two keys only the
// ruvXML half of the round trip applies.
bool hasRuvTxtColumn(std::string_view key) { return key != "payload" && key != "peaks"; }

// The cells of a row pair as the ruvTxt readers hand them to the restorer.
std::vector<AttributeText> rowTexts(const RuvTxtAttributeRows& rows) {
  // Walks both rows cell by cell, led by the header. The header "a\tb\tc" with the values "1\t\t3"
  // gives a=1 and c=3; b is missing from the list altogether, so the restorer never hears of it.
  std::vector<AttributeText> texts;
  std::string_view header = rows.headerRow;
  std::string_view values = rows.valueRow;
  while (!header.empty()) {
    std::size_t nameEnd = header.find('\t');
    std::size_t valueEnd = values.find('\t');
    std::string_view text = values.substr(0, valueEnd);
    if (!text.empty()) texts.push_back({header.substr(0, nameEnd), text});  // empty cells are skipped
    // The last column has no tab after it. Without this break, npos + 1 would wrap to 0, nothing
    // would be removed from the header and the loop would not end.
    if (nameEnd == std::string_view::npos) break;
    header.remove_prefix(nameEnd + 1);
    // When the value row runs out before the header, the remaining cells count as empty and are
    // skipped.
    values = valueEnd == std::string_view::npos ? std::string_view() : values.substr(valueEnd + 1);
  }
  return texts;
}

class AttributeRoundTrip : public testing::ExchangeStoreTest {};

TEST_F(AttributeRoundTrip, EveryTypeReadsBackEqualFromBothFormats) {
  for (const RoundTripCase& c : roundTripCases()) {
    SCOPED_TRACE(c.what);
    ManagedObject& original = insert("Specimen");
    set(original, c.key, c.value);

    Expected<XMLElement> element = testing::parseElementTree(testing::ruvXMLDocumentText(original));
    ASSERT_TRUE(element.has_value()) << element.error().message();
    // The document holds a single exported object; the check also guards the call of front()
    // below.
    ASSERT_EQ(element->children().size(), 1u);
    // The attribute is set to nil on the new object because a default, such as 0.5 for intensity,
    // could otherwise hide a value that was never restored.
    ManagedObject& fromXML = insert("Specimen");
    set(fromXML, c.key, PropertyValue());
    testing::restoreFromElement(fromXML, element->children().front());
    PropertyValue restored = get(fromXML, c.key);
    // A helper compares the values because the not-a-number case would fail with ==, where NaN is
    // unequal to itself.
    EXPECT_TRUE(sameExchangeValue(restored, c.value)) << "ruvXML gave " << describeExchangeValue(restored);

    RuvTxtAttributeRows rows = ruvTxtAttributeRows(original);
    // The column depends on the attribute's type and not on its value, so the header is checked
    // for keys without a column too.
    EXPECT_EQ(rows.headerRow.find(c.key) != std::string::npos, hasRuvTxtColumn(c.key)) << rows.headerRow;
    if (!hasRuvTxtColumn(c.key)) continue;
    ManagedObject& fromText = insert("Specimen");
    set(fromText, c.key, PropertyValue());
    restoreAttributes(fromText, rowTexts(rows));
    restored = get(fromText, c.key);
    // An empty string gives an empty cell, which the readers skip: it cannot travel in ruvTxt.
    PropertyValue expected = sameExchangeValue(c.value, std::string()) ? PropertyValue() : c.value;
    EXPECT_TRUE(sameExchangeValue(restored, expected)) << "ruvTxt gave " << describeExchangeValue(restored);
  }
}

TEST_F(AttributeRoundTrip, TextsOfEachType) {
  ManagedObject& specimen = insert("Specimen");
  // Read from lower case; the expected texts below show that it is written in capitals.
  const Uuid uuid = *Uuid::fromString("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
  set(specimen, "count32", std::int32_t{-3});
  set(specimen, "intensity", 1.5);
  set(specimen, "ratio", 0.5f);
  set(specimen, "accepted", true);
  set(specimen, "measuredAt", Date{1.23456});
  set(specimen, "identifier", uuid);
  set(specimen, "link", Url{"https://example.org/a?b=c&d"});
  set(specimen, "label", std::string("<&>"));
  set(specimen, "payload", Data{'A', 'B', 'C', 'D'});
  set(specimen, "peaks", std::any(PeakList{{1.0}}));

  // Strings, binary data and transformables become child elements, the other types XML attributes.
  // The tree holds plain text, so & and < stand unescaped in the expected values.
  XMLElement element = ruvXMLElement(specimen);
  EXPECT_EQ(element.name(), "Specimen");
  const std::vector<XMLElement::Attribute> expectedAttributes{
      {"count32", "-3"},
      {"intensity", "1.5"},
      {"ratio", "0.5"},
      {"accepted", "true"},
      {"measuredAt", "1.23456"},
      {"identifier", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
      {"link", "https://example.org/a?b=c&d"},
  };
  EXPECT_EQ(element.attributes(), expectedAttributes) << "XML attributes in declaration order, nil ones left out";
  const std::vector<XMLElement> expectedChildren{
      XMLElement("label", "<&>"),
      XMLElement("payload", "QUJDRA=="),
      XMLElement("peaks", "AAAAAAAA8D8="),  // the transformer's eight bytes of 1.0
  };
  EXPECT_EQ(element.children(), expectedChildren);

  RuvTxtAttributeRows rows = ruvTxtAttributeRows(specimen);
  EXPECT_EQ(rows.entityName, "Specimen");
  EXPECT_EQ(rows.headerRow,
            "Zeta\taccepted\talpha\tcount16\tcount32\tcount64\tdataFileRelativePath\tidentifier\tintensity\tlabel\tlink\t"
            "measuredAt\tratio\tscratch")
      << "sorted by code point: upper case first; binary and transformable attributes have no column";
  // Fourteen columns need thirteen tabs: the first one closes the empty Zeta cell, and the last
  // one is followed by the empty scratch cell. Nil attributes keep their place this way, and the
  // label goes in without XML escaping.
  EXPECT_EQ(rows.valueRow,
            "\ttrue\t\t\t-3\t\t\t0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\t1.5\t<&>\thttps://example.org/a?b=c&d\t1.23456\t0.5\t");
  EXPECT_EQ(rows.attributeCount, 14);
}

TEST_F(AttributeRoundTrip, ObjectWithoutValuesGivesBareElementAndEmptyCells) {
  ManagedObject& fragment = insert("Fragment");
  XMLElement element = ruvXMLElement(fragment);
  EXPECT_EQ(element, XMLElement("Fragment"));
  RuvTxtAttributeRows rows = ruvTxtAttributeRows(fragment);
  EXPECT_EQ(rows.headerRow, "charge");
  // A single column needs no tab, so its empty cell makes an empty row; the three columns of Part
  // below give two tabs.
  EXPECT_EQ(rows.valueRow, "");
  ManagedObject& part = insert("Part");
  rows = ruvTxtAttributeRows(part);
  EXPECT_EQ(rows.headerRow, "dataFolderRelativePath\tmass\tname") << "the same header as with values";
  EXPECT_EQ(rows.valueRow, "\t\t");
}

}  // namespace
}  // namespace tessivane
