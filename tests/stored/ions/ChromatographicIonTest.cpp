// ChromatographicIon as a value: effective values, copies, its archive, its pasteboard data and text
// line, and the archive decoded from a pasteboard any program may write.
#include "stored/ions/ChromatographicIon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/archive/KeyedArchiver.h"
#include "platform/core/ValueCodec.h"
#include "stored/ions/ChromatographicIonArchive.h"

namespace tessivane {
namespace {

// Pasteboard contents are plain bytes, so text is turned into Data and back byte by byte, without
// a terminating zero. The tests can then write pasted lines as string literals, including bytes
// outside ASCII.
Data bytesOf(std::string_view text) { return Data(text.begin(), text.end()); }
std::string textOf(const Data& data) { return std::string(data.begin(), data.end()); }

// A measured value of 0 means not measured, and mz() and retentionTime() then answer the plain
// value. Any other measured value takes precedence over it.
TEST(ChromatographicIon, MeasuredValuesWinUntilAValueIsSetByHand) {
  ChromatographicIon ion(412.0, 2, 30.0);
  EXPECT_EQ(ion.mz(), 412.0);
  EXPECT_EQ(ion.retentionTime(), 30.0);
  ion.setMzMeasured(412.2);
  ion.setElutionTimeMeasured(31.5);
  EXPECT_EQ(ion.mz(), 412.2);
  EXPECT_EQ(ion.retentionTime(), 31.5);
  // Setting a value by hand also resets the measured one to 0. If it did not, mz() would go on
  // answering 412.2 and the 500.0 would have no visible effect.
  ion.setMz(500.0);
  ion.setRetentionTime(40.0);
  EXPECT_EQ(ion.mz(), 500.0);
  EXPECT_EQ(ion.mzMeasured(), 0.0);
  EXPECT_EQ(ion.retentionTime(), 40.0);
  EXPECT_EQ(ion.elutionTimeMeasured(), 0.0);
  // NaN is not equal to 0, so it is taken for a measurement and hides the 500.0 set before.
  ion.setMzMeasured(std::nan(""));
  EXPECT_TRUE(std::isnan(ion.mz())) << "a measurement that is no number counts as set";
}

TEST(ChromatographicIon, ACopyHasANewIdAndNoGroup) {
  ChromatographicIon ion(445.2, 3, 32.5);
  ion.setMzMeasured(445.21);
  ion.setElutionTimeMeasured(32.7);
  std::shared_ptr<ChromatographicIon> copy = ion.copy();
  EXPECT_NE(copy->id(), ion.id());
  // The plain and the measured value are checked separately, since mz() would answer 445.21 alone
  // and hide a lost 445.2.
  EXPECT_EQ(copy->mzValue(), 445.2);
  EXPECT_EQ(copy->chargeState(), 3);
  EXPECT_EQ(copy->elutionTime(), 32.5);
  EXPECT_EQ(copy->mzMeasured(), 445.21);
  EXPECT_EQ(copy->elutionTimeMeasured(), 32.7);
  EXPECT_FALSE(copy->ionGroupID().has_value());
  EXPECT_FALSE(copy->peptideID().has_value());
}

TEST(ChromatographicIon, ArchiveKeepsIdAndNumbers) {
  auto ion = std::make_shared<ChromatographicIon>(512.25, 2, 31.5);
  ion->setMzMeasured(512.3);
  // Reading a set back keeps the id, unlike copying or pasting, which give a new one.
  Expected<ChromatographicIonSet> read = unarchivedIonSet(archivedIonSet({ion}));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  ASSERT_EQ(read->size(), 1u);
  const ChromatographicIon& back = *read->front();
  EXPECT_EQ(back.id(), ion->id());
  EXPECT_EQ(back.mzValue(), 512.25);
  EXPECT_EQ(back.mzMeasured(), 512.3);
  EXPECT_EQ(back.chargeState(), 2);
  EXPECT_EQ(back.elutionTime(), 31.5);
  EXPECT_FALSE(back.ionGroupID().has_value());
  EXPECT_FALSE(back.peptideID().has_value());
}

// Rewrites the "id" of the archived root object.
Data archiveWithId(const ChromatographicIon& ion, std::optional<Value> id) {
  // Decodes the archive into a value tree, changes one entry and encodes it again, so everything
  // except the id stays as the archiver wrote it.
  Value archive = decodeCbor(KeyedArchiver::archivedDataWithRootObject(ion)).value();
  // A reference into the tree, not a copy; the change would otherwise be missing from the encoded
  // result.
  Value::Dictionary& root = *archive.dictionaryValue()->at("$root").dictionaryValue();
  // insert_or_assign replaces the id already there, which a plain insert would leave untouched. No
  // id given means the entry is removed.
  if (id) root.insert_or_assign("id", *id);
  else root.erase("id");
  return encodeCbor(archive);
}

TEST(ChromatographicIon, AnArchiveWithoutAUuidGivesNoIon) {
  ChromatographicIon ion(400.0, 2, 10.0);
  // The id is missing, then text that is no UUID, then a number. The last case puts the ion's own
  // id back and must succeed, which shows that the rewriting itself does not spoil the archive.
  EXPECT_EQ(pastedIonArchive(archiveWithId(ion, std::nullopt)), nullptr);
  EXPECT_EQ(pastedIonArchive(archiveWithId(ion, Value("not a uuid"))), nullptr);
  EXPECT_EQ(pastedIonArchive(archiveWithId(ion, Value(12))), nullptr);
  EXPECT_NE(pastedIonArchive(archiveWithId(ion, Value(ion.id().string()))), nullptr);
}

TEST(ChromatographicIon, PasteboardTypesDependOnThePasteboard) {
  // The order counts in this comparison: the archive comes before the text. A drag offers the
  // archive alone, and the find pasteboard gets nothing.
  EXPECT_EQ(ChromatographicIon::writableTypesForPasteboard("general"),
            (std::vector<std::string_view>{ChromatographicIon::fileContentsType, ChromatographicIon::stringType}));
  EXPECT_EQ(ChromatographicIon::writableTypesForPasteboard("drag"),
            (std::vector<std::string_view>{ChromatographicIon::fileContentsType}));
  EXPECT_TRUE(ChromatographicIon::writableTypesForPasteboard("find").empty());
  EXPECT_FALSE(ChromatographicIon(1, 1, 1).pasteboardPropertyListForType("public.html").has_value());
}

TEST(ChromatographicIon, TextLineIsPlainAndReadsBack) {
  ChromatographicIon ion(1234.567891, 2, 32.5);
  std::optional<Data> line = ion.pasteboardPropertyListForType(ChromatographicIon::stringType);
  ASSERT_TRUE(line.has_value());
  // The fields are m/z, time and charge, whereas the constructor takes m/z, charge and time. The
  // sixth fraction digit of 1234.567891 is dropped, and the line ends in a carriage return.
  EXPECT_EQ(textOf(*line), "1234.56789\t32.5\t2\r") << "no grouping, a point, at most five fraction digits";
  auto pasted = ChromatographicIon::initWithPasteboardPropertyList(*line, ChromatographicIon::stringType);
  // The text holds the rounded number, so pasting gives 1234.56789 and not the original value.
  EXPECT_DOUBLE_EQ(pasted->mzValue(), 1234.56789);
  EXPECT_EQ(pasted->elutionTime(), 32.5);
  EXPECT_EQ(pasted->chargeState(), 2);
  EXPECT_NE(pasted->id(), ion.id());
}

TEST(ChromatographicIon, PastedTextFields) {
  struct Case {
    std::string text;
    double mz;
    double time;
    std::int64_t charge;
  };
  // Each field is read on its own, and one that is no number gives 0 without spoiling the others.
  // A comma may be the decimal sign, but grouped numbers such as "1 234.5" or "1,234.5" are
  // refused, and so are a blank before the time and a charge of "2.0". A fourth field is ignored.
  // The last case differs: a character outside ASCII voids the whole line, even its valid 445.2.
  const Case cases[] = {
      {"445.2\t32.5\t2", 445.2, 32.5, 2},
      {"445.2", 445.2, 0, 0},
      {"445.2\t32.5\t2\r", 445.2, 32.5, 2},
      {"445.2\t32.5\t2\r\n", 445.2, 32.5, 2},
      {"445,2\t32,5\t-1", 445.2, 32.5, -1},
      {"1 234.5\t32.5\t2", 0, 32.5, 2},
      {"1,234.5\t32.5\t2", 0, 32.5, 2},
      {"4.452e2\t 32.5\t2\textra", 445.2, 0, 2},
      {"445.2\t32.5\t2.0", 445.2, 32.5, 0},
      {"m/z\tRT\tz", 0, 0, 0},
      {"", 0, 0, 0},
      {"445.2\t32.5\t2 \xc3\xa9", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // An ion comes back even for empty text, with zeros for what could not be read, so the result
    // is used without a null check.
    auto ion = ChromatographicIon::initWithPasteboardPropertyList(bytesOf(c.text), ChromatographicIon::stringType);
    EXPECT_DOUBLE_EQ(ion->mzValue(), c.mz) << c.text;
    EXPECT_DOUBLE_EQ(ion->elutionTime(), c.time) << c.text;
    EXPECT_EQ(ion->chargeState(), c.charge) << c.text;
    EXPECT_EQ(ion->mzMeasured(), 0.0);
  }
}

TEST(ChromatographicIon, PastedArchiveGivesTheNumbersWithANewId) {
  ChromatographicIon ion(600.5, 4, 12.25);
  ion.setMzMeasured(600.51);
  std::optional<Data> archive = ion.pasteboardPropertyListForType(ChromatographicIon::fileContentsType);
  ASSERT_TRUE(archive.has_value());
  auto pasted = ChromatographicIon::initWithPasteboardPropertyList(*archive, ChromatographicIon::fileContentsType);
  // The id is new although the archive contains one, so a pasted ion is not mistaken for the one
  // it was copied from. Unlike the text line, the archive also carries the measured m/z.
  EXPECT_NE(pasted->id(), ion.id());
  EXPECT_EQ(pasted->mzValue(), 600.5);
  EXPECT_EQ(pasted->mzMeasured(), 600.51);
  EXPECT_EQ(pasted->chargeState(), 4);
  EXPECT_EQ(pasted->elutionTime(), 12.25);
}

// Pasted file contents come from any program: other archives, damaged or huge bytes give an empty
// ion and never decode anything but an ion.
TEST(ChromatographicIon, PastedArchivesAreDecodedByTypeWithinLimits) {
  ChromatographicIon ion(600.5, 4, 12.25);
  Data valid = *ion.pasteboardPropertyListForType(ChromatographicIon::fileContentsType);
  // A well-formed archive whose root is a text and not an ion.
  Data other = KeyedArchiver::archivedData(ArchiveValue(std::string("text")));
  Data truncated(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2));
  Value padded = decodeCbor(valid).value();
  // Apart from the extra entry this is still a valid ion. It is refused for its size: the padding
  // adds 100,000 bytes.
  padded.dictionaryValue()->at("$root").dictionaryValue()->emplace("padding", Value(std::string(100'000, 'x')));
  for (const Data& bytes : {other, truncated, encodeCbor(padded), bytesOf("445.2\t32.5\t2")}) {
    auto pasted = ChromatographicIon::initWithPasteboardPropertyList(bytes, ChromatographicIon::fileContentsType);
    // The source had 600.5 and 4, so zeros show that no part of the refused bytes was taken over.
    EXPECT_EQ(pasted->mzValue(), 0.0);
    EXPECT_EQ(pasted->chargeState(), 0);
  }
}

TEST(ChromatographicIon, AttributeLists) {
  const std::span<const std::string_view> keys = ChromatographicIon::attributesKeys();
  // The order is fixed and puts mzValue before mzMeasured. The text rows put those two the other
  // way round, so a column position must not be derived from this list.
  EXPECT_EQ(std::vector<std::string_view>(keys.begin(), keys.end()),
            (std::vector<std::string_view>{"chargeState", "elutionTime", "elutionTimeMeasured", "mzValue", "mzMeasured"}));
  const std::map<std::string, std::int64_t> types = ChromatographicIon::attributeTypes();
  EXPECT_EQ(types.at("chargeState"), 200);
  EXPECT_EQ(types.at("mzMeasured"), 500);
  EXPECT_EQ(types.size(), 5u);
}

TEST(ChromatographicIon, RuvTxtRowsInTheShortestNumberFormAndBack) {
  ChromatographicIon ion(500.25, 2, 12.5);
  // A third has no finite decimal form, so it shows how many digits are written: as many as are
  // needed to read the same double back.
  ion.setMzMeasured(1.0 / 3.0);
  ChromatographicIon::TextRows rows = ion.attributesAsTxt();
  EXPECT_EQ(rows.entityName, "ChromatographicIon");
  EXPECT_EQ(rows.headerRow, "chargeState\telutionTime\telutionTimeMeasured\tmzMeasured\tmzValue");
  // The values follow the header's order. An unmeasured time is written as "0", without a
  // fraction.
  EXPECT_EQ(rows.valueRow, "2\t12.5\t0\t0.3333333333333333\t500.25");
  EXPECT_EQ(rows.numberOfColumns, 5);

  // "1,5" is refused here, although pasted text takes a decimal comma, so the measured time stays
  // 0 and the row equals the first one. The unknown key is ignored.
  auto read = ChromatographicIon::initWithRuvTxtValues(
      {{"chargeState", "2"}, {"elutionTime", "12.5"}, {"mzMeasured", "0.3333333333333333"}, {"mzValue", "500.25"},
       {"elutionTimeMeasured", "1,5"}, {"peptideObjectURI", "x"}});
  EXPECT_NE(read->id(), ion.id());
  EXPECT_EQ(read->attributesAsTxt().valueRow, rows.valueRow);
  // The charge must be a whole number in its text as well: "2.0" gives 0, not 2.
  EXPECT_EQ(ChromatographicIon::initWithRuvTxtValues({{"chargeState", "2.0"}, {"mzValue", "5e"}})->chargeState(), 0);
}

}  // namespace
}  // namespace tessivane
