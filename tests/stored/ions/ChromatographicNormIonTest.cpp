// ChromatographicNormIon as a value: its norm quantity through copies, archives, the pasteboard,
// attribute values and the text rows of the exchange format.
#include "stored/ions/ChromatographicNormIon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/archive/KeyedArchiver.h"
#include "platform/core/ValueCodec.h"
#include "stored/ions/ChromatographicIonArchive.h"
#include "stored/ions/RuvTxtWriterServices.h"

namespace tessivane {
namespace {

// Converts between text and pasteboard bytes without adding or dropping any, so the carriage
// return at the end of a line is compared too.
Data normLineBytes(std::string_view text) { return Data(text.begin(), text.end()); }
std::string normLineText(const Data& data) { return std::string(data.begin(), data.end()); }

TEST(ChromatographicNormIon, NormQuantityTravelsWithCopiesAndArchives) {
  auto ion = std::make_shared<ChromatographicNormIon>(512.25, 2, 31.5);
  EXPECT_EQ(ion->normQuantity(), 0.0);
  ion->setNormQuantity(1000.0);
  // copy() is asked for a norm ion again. If it made only a plain ion, the cast would give null
  // and the quantity would be lost.
  auto copy = std::dynamic_pointer_cast<ChromatographicNormIon>(ion->copy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->normQuantity(), 1000.0);
  EXPECT_NE(copy->id(), ion->id());

  // A plain ion is put in the same set, so the archive has to record the type of each member and
  // not one type for all.
  Expected<ChromatographicIonSet> read = unarchivedIonSet(archivedIonSet({ion, std::make_shared<ChromatographicIon>(1, 1, 1)}));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  // The order of the members is not assumed, so the norm ion is found by its type. The count is
  // needed because a norm ion read back as a plain one would skip the checks inside the loop
  // unnoticed.
  int normIons = 0;
  for (const auto& member : *read) {
    if (auto* norm = dynamic_cast<ChromatographicNormIon*>(member.get())) {
      ++normIons;
      EXPECT_EQ(norm->normQuantity(), 1000.0);
      EXPECT_EQ(norm->id(), ion->id());
    }
  }
  EXPECT_EQ(normIons, 1);
}

TEST(ChromatographicNormIon, AnArchiveWithoutNormQuantityReadsZero) {
  ChromatographicNormIon ion(400, 2, 10);
  // Set to 5 so that the 0 read later can only come from the missing entry.
  ion.setNormQuantity(5);
  Value archive = decodeCbor(KeyedArchiver::archivedDataWithRootObject(ion)).value();
  // Removes this one entry from the archived ion. The archive stays readable, and the m/z of 400
  // still arrives.
  archive.dictionaryValue()->at("$root").dictionaryValue()->erase("normQuantity");
  auto pasted = ChromatographicNormIon::initWithPasteboardPropertyList(encodeCbor(archive),
                                                                       ChromatographicIon::fileContentsType);
  EXPECT_EQ(pasted->normQuantity(), 0.0);
  EXPECT_EQ(pasted->mzValue(), 400.0);
}

TEST(ChromatographicNormIon, TextLineCarriesTheNormQuantity) {
  ChromatographicNormIon ion(1500.5, 3, 20.0);
  ion.setNormQuantity(12345.678);
  std::optional<Data> line = ion.pasteboardPropertyListForType(ChromatographicIon::stringType);
  ASSERT_TRUE(line.has_value());
  // The norm quantity is a fourth field after the three of the plain ion, without grouping. The
  // time of 20 keeps one fraction digit here, as "20.0", which the rows of the exchange format do
  // not do.
  EXPECT_EQ(normLineText(*line), "1500.5\t20.0\t3\t12345.678\r");
  auto pasted = ChromatographicNormIon::initWithPasteboardPropertyList(*line, ChromatographicIon::stringType);
  EXPECT_EQ(pasted->normQuantity(), 12345.678);
  EXPECT_EQ(pasted->mzValue(), 1500.5);
  EXPECT_EQ(pasted->chargeState(), 3);

  struct Case {
    std::string text;
    double norm;
  };
  // A line with three fields, as a plain ion writes it, gives 0. The fourth field follows the
  // rules of the others: a decimal comma is read, a grouped "10 000" or a trailing letter gives 0.
  // The line end, with or without a line feed, is not part of the number.
  const Case cases[] = {{"445.2\t32.5\t2", 0},           {"445.2\t32.5\t2\t10 000", 0},
                        {"445.2\t32.5\t2\t1000,5\r", 1000.5}, {"445.2\t32.5\t2\t1000.5\r\n", 1000.5},
                        {"445.2\t32.5\t2\t1000.5x", 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ChromatographicNormIon::initWithPasteboardPropertyList(normLineBytes(c.text), ChromatographicIon::stringType)
                  ->normQuantity(),
              c.norm)
        << c.text;
}

TEST(ChromatographicNormIon, PlainIonArchivesGiveNoNormQuantity) {
  ChromatographicIon plain(445.2, 2, 32.5);
  // The bytes hold a plain ion, not a norm ion. The paste still succeeds, with the quantity left
  // at 0.
  auto pasted = ChromatographicNormIon::initWithPasteboardPropertyList(
      *plain.pasteboardPropertyListForType(ChromatographicIon::fileContentsType), ChromatographicIon::fileContentsType);
  EXPECT_EQ(pasted->normQuantity(), 0.0);
  EXPECT_EQ(pasted->mzValue(), 445.2) << "the ion's own reading still takes the plain ion";
}

TEST(ChromatographicNormIon, AttributeValues) {
  // The values arrive as text by attribute name. "two" and "1 000" are no numbers and leave 0
  // without affecting the rest, and the unknown "colour" is ignored.
  auto ion = ChromatographicNormIon::initWithAttributeValues({{"mzValue", "512.25"},
                                                              {"chargeState", "two"},
                                                              {"elutionTime", "31.5"},
                                                              {"normQuantity", "1000"},
                                                              {"mzMeasured", "1 000"},
                                                              {"colour", "red"}});
  EXPECT_EQ(ion->mzValue(), 512.25);
  EXPECT_EQ(ion->chargeState(), 0);
  EXPECT_EQ(ion->elutionTime(), 31.5);
  EXPECT_EQ(ion->normQuantity(), 1000.0);
  EXPECT_EQ(ion->mzMeasured(), 0.0);
  EXPECT_FALSE(ion->ionGroupID().has_value());
  const std::span<const std::string_view> keys = ChromatographicNormIon::attributesKeys();
  // The added attribute comes last, after those of the plain ion.
  EXPECT_EQ(keys.back(), "normQuantity");
  EXPECT_EQ(ChromatographicNormIon::attributeTypes().at("normQuantity"), 500);
}

// Keeps what an ion tells its writer, in call order, so that a test can compare both the arguments
// and the number of calls.
class RecordingRuvTxtWriter : public RuvTxtWriterServices {
public:
  void registerHeaderRow(std::string_view headerRow, std::string_view entityName) override {
    // The entity name is put first here, although the call passes the header row first.
    headers.push_back(std::string(entityName) + ":" + std::string(headerRow));
  }
  void appendSectionLines(std::string_view object, std::string_view container, std::string_view relationship) override {
    lines.push_back(std::string(object) + "|" + std::string(container) + "|" + std::string(relationship));
  }
  std::vector<std::string> headers;
  std::vector<std::string> lines;
};

TEST(ChromatographicNormIon, TextRowsOfTheExchangeFormat) {
  ChromatographicNormIon ion(512.25, 2, 31.5);
  ion.setNormQuantity(1000);
  ChromatographicNormIon::TextRows rows = ion.attributesAsTxt();
  EXPECT_EQ(rows.entityName, "ChromatographicNormIon");
  // The same columns as for a plain ion with normQuantity added at the end, which makes six.
  EXPECT_EQ(rows.headerRow, "chargeState\telutionTime\telutionTimeMeasured\tmzMeasured\tmzValue\tnormQuantity");
  EXPECT_EQ(rows.valueRow, "2\t31.5\t0\t0\t512.25\t1000");
  EXPECT_EQ(rows.numberOfColumns, 6);

  RecordingRuvTxtWriter writer;
  // The ion returns its row ended by a carriage return and, in the same call, reports its header
  // and its place in the file to the writer.
  EXPECT_EQ(ion.ruvTxtRow(writer), rows.valueRow + "\r");
  // Comparing with a list of one entry also checks that the header was registered exactly once.
  EXPECT_EQ(writer.headers, std::vector<std::string>{"ChromatographicNormIon:" + rows.headerRow});
  // The ion names itself as the object, NormIonGroup as its container and "ions" as the
  // relationship between them, again in a single call.
  EXPECT_EQ(writer.lines, std::vector<std::string>{"ChromatographicNormIon|NormIonGroup|ions"});
}

}  // namespace
}  // namespace tessivane
