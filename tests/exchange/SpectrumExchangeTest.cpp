// Spectra and chromatogram traces in both exchange formats: the documents written, what reading
// them back makes (points, data folder and file, model, name, permanence), the bad documents, and
// the interpolation of one spectrum's intensities at another's m/z values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "SpectrumExchangeTestSupport.h"
#include "numerics/spectrum/SpectrumModelFile.h"
#include "platform/core/Base64.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/IonGroup.h"
#include "stored/Spectrum.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/SpectrumDataBaseName.h"
#include "exchange/SpectrumExchangePoints.h"
#include "exchange/SpectrumIntensityInterpolation.h"
#include "exchange/SpectrumModelChooser.h"
#include "exchange/XMLExportable.h"

namespace tessivane {
namespace {

// The text of the first element of that name in a document; nullopt when there is none.
std::optional<std::string> firstElementText(const std::string& text, std::string_view name) {
  // Only a tag without attributes is found, because the search string closes right after the name.
  // An element written as <name a="1"> counts as absent here.
  const std::string open = "<" + std::string(name) + ">";
  const std::string empty = "<" + std::string(name) + "/>";
  const std::size_t start = text.find(open);
  const std::size_t emptyAt = text.find(empty);
  // When the opening tag is absent, a self-closing <name/> still counts as an empty element and
  // gives "". That keeps "present but empty" apart from "not there", which is nullopt; the tests
  // that expect an empty dataFileRelativePath depend on the difference.
  if (start == std::string::npos) return emptyAt == std::string::npos ? std::nullopt : std::optional<std::string>("");
  // npos is the largest size_t, so this comparison is false when no self-closing tag exists. It
  // holds only if such a tag really comes before the first opening tag.
  if (emptyAt < start) return std::string();
  const std::size_t end = text.find("</" + std::string(name) + ">", start);
  if (end == std::string::npos) return std::nullopt;
  return text.substr(start + open.size(), end - start - open.size());
}

// ---- interpolation -------------------------------------------------------------------------

TEST(InterpolateSpectrumIntensitiesTest, InterpolatesInsideAndCountsNothingOutsideTheOtherSpectrum) {
  // The x values of a cover each position relative to b. 99 and 104 lie outside 100 to 103 and
  // give 0, 101 meets a point of b and gives its 20, 100.5 lies halfway from 10 to 20 and gives
  // 15, and 102 lies halfway from 20 to 40 and gives 30.
  const std::vector<XYPoint> a{{99.0, 1.0}, {100.5, 2.0}, {101.0, 4.0}, {102.0, 8.0}, {104.0, 16.0}};
  const std::vector<XYPoint> b{{100.0, 10.0}, {101.0, 20.0}, {103.0, 40.0}};
  std::vector<double> out(5, -1.0);
  // The sums start at values other than zero to show that the call adds to them and does not reset
  // them. These fractions are exact in binary, so the totals can be compared with EXPECT_EQ.
  double sumA = 0.5;
  double sumB = 0.25;
  interpolateSpectrumIntensities(a, 0, 5, b, out, sumA, sumB);
  EXPECT_EQ(out, (std::vector<double>{0.0, 15.0, 20.0, 30.0, 0.0}));
  // All five intensities of a are summed, including the two outside b: 1 + 2 + 4 + 8 + 16 = 31.
  // The sum for b takes the interpolated values instead: 0 + 15 + 20 + 30 + 0 = 65.
  EXPECT_EQ(sumA, 0.5 + 31.0);
  EXPECT_EQ(sumB, 0.25 + 65.0);
}

TEST(InterpolateSpectrumIntensitiesTest, EmptyRangeAndSelfInterpolation) {
  const std::vector<XYPoint> a{{400.0, 3.0}, {400.25, 5.0}, {401.0, 0.0}, {402.5, 7.0}};
  std::vector<double> out(4, -1.0);
  double sumA = 1.0;
  double sumB = 2.0;
  // The end index is exclusive, so 2 to 2 names no point. Neither out nor the sums may change,
  // which the start values -1, 1 and 2 make visible.
  interpolateSpectrumIntensities(a, 2, 2, a, out, sumA, sumB);
  EXPECT_EQ(out, std::vector<double>(4, -1.0));
  EXPECT_EQ(sumA, 1.0);
  EXPECT_EQ(sumB, 2.0);

  sumA = sumB = 0.0;
  // Interpolated at its own m/z values a spectrum must give back its own intensities, the zero at
  // 401 included, so both sums are 3 + 5 + 0 + 7 = 15.
  interpolateSpectrumIntensities(a, 0, 4, a, out, sumA, sumB);
  EXPECT_EQ(out, (std::vector<double>{3.0, 5.0, 0.0, 7.0}));
  EXPECT_EQ(sumA, 15.0);
  EXPECT_EQ(sumA, sumB);

  // A range inside the points writes from the start of out.
  std::vector<double> part(2, -1.0);
  // Points 1 and 2 of a go to part[0] and part[1]. The vector has room for just these two, so an
  // implementation that wrote at the index of a would run past its end.
  interpolateSpectrumIntensities(a, 1, 3, a, part, sumA, sumB);
  EXPECT_EQ(part, (std::vector<double>{5.0, 0.0}));
}

// ---- base names ------------------------------------------------------------------------------

TEST(SpectrumDataBaseNameTest, NamesFromDocumentsBecomeOneSafePathComponent) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // Slashes, backslashes, colons and control characters turn into underscores, and leading dots
  // are dropped: "../../etc/passwd" gives ".._.._etc_passwd" and then "_.._etc_passwd". If nothing
  // is left, as for "..." or "", the name is "Spectrum". The string with a NUL is built with an
  // explicit length of 6, since a plain literal would end at the NUL.
  const std::vector<Case> cases{
      {"Spectrum (+) 400 - 500 m/z", "Spectrum (+) 400 - 500 m_z"},
      {"a:b\\c", "a_b_c"},
      {std::string("x\0y\ty\x7f", 6), "x_y_y_"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"...", "Spectrum"},
      {"", "Spectrum"},
      {".hidden", "hidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(safeSpectrumDataBaseName(c.name), c.expected) << c.name;

  // A long name is cut at a character boundary.
  std::string longName;
  for (int i = 0; i < 100; ++i) longName += "\xC3\xA9";  // é, two bytes
  const std::string cut = safeSpectrumDataBaseName(longName);
  // The input is 200 bytes long, and each character takes two of them. An odd length after the cut
  // would therefore mean that half a character was left at the end.
  EXPECT_LE(cut.size(), spectrumDataBaseNameBytes);
  EXPECT_EQ(cut.size() % 2, 0u);
}

TEST(SpectrumDataBaseNameTest, RangeNumbersAreClamped) {
  // The number is the middle of the range times 100, cut to an integer: (0.5 + 10) / 2 * 100 =
  // 525. For -3 and 0.01 it is -149.5, which becomes -149 because the fraction is cut off and not
  // rounded. The second hyphen in that name is the minus sign.
  EXPECT_EQ(rangeBaseName("chromatogramSpectrum-", 0.5, 10.0), "chromatogramSpectrum-525");
  EXPECT_EQ(rangeBaseName("spectrum-", -3.0, 0.01), "spectrum--149");
  // Values that are not finite become 0, while finite ones too large for the integer stop at its
  // limits. Converting an out-of-range double to an integer directly is undefined behaviour in
  // C++, so the check must come before the conversion.
  EXPECT_EQ(clampedBaseNameNumber(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(clampedBaseNameNumber(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(clampedBaseNameNumber(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(clampedBaseNameNumber(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(rangeBaseName("spectrum-", 1e308, 1e308), "spectrum-0");  // the sum overflows
}

TEST(SpectrumExchangePointsTest, SixteenLittleEndianBytesPerPoint) {
  const std::vector<XYPoint> points{{1.0, -2.5}, {400.125, 1e-300}};
  const Data bytes = encodedExchangePoints(points);
  // Each point takes two doubles of 8 bytes, x first and then y, so two points make 32 bytes.
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes[7], 0x3F);  // 1.0 = 3FF0 0000 0000 0000, most significant byte last
  EXPECT_EQ(bytes[6], 0xF0);
  Data withRest = bytes;
  // With one byte more there are 33, which is two whole points and a rest. The decoder must drop
  // the rest and not read a third point beyond the end.
  withRest.push_back(0xAB);
  const std::vector<XYPoint> decoded = decodedExchangePoints(withRest);
  ASSERT_EQ(decoded.size(), 2u);
  // The bytes carry the doubles unchanged, so exact comparison is right here, even for 1e-300,
  // which single precision would turn into 0.
  EXPECT_EQ(decoded[0].x, 1.0);
  EXPECT_EQ(decoded[0].y, -2.5);
  EXPECT_EQ(decoded[1].x, 400.125);
  EXPECT_EQ(decoded[1].y, 1e-300);
}

// ---- documents -------------------------------------------------------------------------------

class SpectrumExchangeTest : public testing::SpectrumExchangeTestFixture {
protected:
  // A stored spectrum of entityName with points on the grid of 0.01 (zero intensities included).
  SpectrumSingle& storedSpectrum(std::string_view entityName, std::vector<XYPoint> points,
                                 std::optional<std::string> name = "Lone spectrum") {
    Expected<SpectrumSingle*> made = context().insertNewObject<SpectrumSingle>(entityName);
    EXPECT_TRUE(made.has_value());
    SpectrumSingle& spectrum = **made;
    // The grid is set before the points are imported. Points passed in should be multiples of
    // 0.01, such as 400.01 at grid index 40001, because expectPointsNear allows an m/z to move by
    // no more than 1e-9.
    spectrum.setMySpectrumModel(linearGrid(0.0, 0.01));
    spectrum.setSpectrumName(std::move(name));
    spectrum.setPolarity(true);
    std::vector<double> x;
    std::vector<double> y;
    for (const XYPoint& point : points) {
      x.push_back(point.x);
      y.push_back(point.y);
    }
    // Without points the import is skipped, which gives the document tests a spectrum that has a
    // model and a name but no stored data.
    if (!points.empty()) {
      // The word "source" in this path is a marker: the ruvXML test searches the written document
      // for it to see that no local path got out. Change both places together.
      EXPECT_TRUE(spectrum.importPointsWithXValuesYValuesToRelativeFilePath(x, y, "/source/points").has_value());
    }
    // The save comes last, so the name, polarity, model and imported points set above are all part
    // of it before a test writes the spectrum to a document.
    EXPECT_TRUE(context().save().has_value());
    return spectrum;
  }

  // The first and last m/z fix the file name that ruvTxt import derives: (400 + 500) / 2 * 100 =
  // 45000, hence "spectrum-45000". The single zero intensity at 400.01 shows whether zeros are
  // dropped. Changing these points changes the expectations of several tests.
  static std::vector<XYPoint> somePoints() {
    return {{400.0, 10.0}, {400.01, 0.0}, {400.5, 250.5}, {455.25, 3.0}, {500.0, 1.0}};
  }

  // Spectra come back from their data files and documents without the points of zero intensity, so
  // the expected lists pass through here first: five points of somePoints become four. Traces keep
  // their zeros and must not be compared this way. The vector is taken by value, so the caller's
  // list stays whole.
  static std::vector<XYPoint> withoutZeros(std::vector<XYPoint> points) {
    std::erase_if(points, [](const XYPoint& point) { return point.y == 0.0; });
    return points;
  }

  // Intensities are compared as float because the data file keeps them in single precision, while
  // m/z values are recomputed from the grid and must agree closely. A failed ASSERT leaves this
  // helper only; the calling test goes on.
  static void expectPointsNear(const std::vector<XYPoint>& got, const std::vector<XYPoint>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
      EXPECT_FLOAT_EQ(static_cast<float>(got[i].y), static_cast<float>(want[i].y)) << i;
    }
  }

  // A ruvTxt document of one SpectrumSingle line and the given data lines; the header holds the
  // spectrum's attribute names given, then "m/z" and "intensity".
  std::filesystem::path spectrumRuvTxt(std::string_view entity, std::string_view attributes, std::string_view values,
                                       const std::vector<std::string>& dataRows, std::string_view name) {
    // The attribute names and the values are tab-separated lists that must have the same number of
    // cells in the same order. Lines end with a carriage return, not a newline.
    std::string text = "Object\tContainer\tContainer-Object Relationship\t" + std::string(attributes) + "\tm/z\tintensity\r";
    text += std::string(entity) + "\t\t\t" + std::string(values) + "\r";
    // The m/z stands in the first column after the attributes.
    const std::string padding(static_cast<std::size_t>(std::count(attributes.begin(), attributes.end(), '\t')) + 1, '\t');
    // The padding puts the m/z under its header. With one attribute the header's "m/z" is column
    // 4, counted from 0, and the row has 1 + 2 + 1 = 4 tabs before its first value; each further
    // attribute adds one tab to both.
    for (const std::string& row : dataRows) text += "dataArray\t" + std::string(entity) + "\t\t" + padding + row + "\r";
    // The closing line of three tabs is the one the writer also puts at the end of a document.
    text += "\t\t\t\r";
    return documentOf(text, name);
  }

  std::filesystem::path spectrumModelFile(std::string_view name) {
    SpectrumModel model;
    model.setXAxisModelCoefficients({0.0, 0.02});
    // This is an EXPECT because an ASSERT returns without a value and so cannot stand in a
    // function that answers a path.
    EXPECT_TRUE(SpectrumModelFile::write(path(name), &model, nullptr).has_value());
    return path(name);
  }
};

// Stands in for the user's choice of a model file. It gives the same answer at each call and
// counts the calls, so a test can check that one import asks just once.
class FixedSpectrumModelChooser final : public SpectrumModelChooser {
public:
  explicit FixedSpectrumModelChooser(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}
  std::optional<std::filesystem::path> chooseSpectrumModelFile() override {
    ++calls;
    return file_;
  }
  int calls = 0;

private:
  std::optional<std::filesystem::path> file_;
};

TEST_F(SpectrumExchangeTest, RuvXMLDocumentCarriesThePointsAndNoLocalPath) {
  SpectrumSingle& spectrum = storedSpectrum(SpectrumSingle::entityName, somePoints());
  ASSERT_TRUE(writeRuvXMLDocument(spectrum, path("spectrum.ruvXML")).has_value());
  const std::string text = fileText(path("spectrum.ruvXML"));
  // The element must be there and be empty. If it were missing, firstElementText would answer
  // nullopt, which does not equal "".
  EXPECT_EQ(firstElementText(text, "dataFileRelativePath"), "") << text;
  EXPECT_EQ(text.find("source"), std::string::npos);
  const std::optional<std::string> arrayText = firstElementText(text, "dataArray");
  ASSERT_TRUE(arrayText.has_value());
  Expected<Data> bytes = decodeBase64(*arrayText);
  ASSERT_TRUE(bytes.has_value());
  // The text is Base64 of the 16-byte points. The four points with an intensity are expected; the
  // zero at 400.01 is not written.
  expectPointsNear(decodedExchangePoints(*bytes), withoutZeros(somePoints()));

  // The exportable is looked up for the spectrum and takes the object again in each call, so the
  // name and kind it answers must be those of the object passed.
  const XMLExportable* exportable = xmlExportable(spectrum);
  ASSERT_NE(exportable, nullptr);
  EXPECT_EQ(exportable->objectName(spectrum), "Lone spectrum");
  EXPECT_EQ(exportable->kindOfObject(spectrum), spectrum.kindOfObject());
}

// Lone spectra of every kind come back with their points in a new folder, permanent and named;
// a Spectrum and a FragmentSpectrum, which have no run in a document of their own, included.
TEST_F(SpectrumExchangeTest, RuvXMLSpectraOfEachKindComeBackWithTheirPoints) {
  for (std::string_view entity : {SpectrumSingle::entityName, Spectrum::entityName, FragmentSpectrum::entityName}) {
    SCOPED_TRACE(entity);
    SpectrumSingle& spectrum = storedSpectrum(entity, somePoints());
    // Each kind gets a document named after its entity, so no round overwrites the file of
    // another.
    const std::filesystem::path document = path(std::string(entity) + ".ruvXML");
    ASSERT_TRUE(writeRuvXMLDocument(spectrum, document).has_value());
    ASSERT_TRUE(readRuvXML(document).has_value());
    std::vector<SpectrumSingle*> read = secondSpectra(entity);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0]->isPermanent());
    EXPECT_EQ(read[0]->spectrumName(), "Lone spectrum");
    EXPECT_EQ(read[0]->polarity(), true);
    expectFileInNewFolder(*read[0], ".specData");
    // The copy must have a data file of its own. If both spectra named one path, a change to one
    // could reach the data of the other.
    EXPECT_NE(read[0]->dataFileRelativePath(), spectrum.dataFileRelativePath());
    expectPointsNear(read[0]->dataArray(), withoutZeros(somePoints()));
  }
}

TEST_F(SpectrumExchangeTest, RuvXMLSpectrumWithoutUsablePointsIsNamedAndPermanentWithoutFile) {
  // The head names a path that leads out of the library. Reading must ignore it, which the check
  // for an absent dataFileRelativePath shows below. It has no spectrumName either, so the name has
  // to come from descriptiveName.
  const std::string head =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><ruvXML documentType="Tessivane XML">)"
      R"(<SpectrumSingle startX="400.00000000" endX="500.00000000" polarity="true">)"
      R"(<dataFileRelativePath>../../outside/file</dataFileRelativePath>)";
  const std::string tail = "</SpectrumSingle></ruvXML>";
  // Three ways of having no usable point: no dataArray element, one that is too short, and an
  // empty one. Twelve Base64 characters with one "=" stand for 8 bytes, which is half of a 16-byte
  // point.
  const std::vector<std::string> dataArrays{"", "<dataArray>AAAAAAAA8D8=</dataArray>", "<dataArray></dataArray>"};
  std::set<ManagedObjectID> seen;
  for (const std::string& dataArray : dataArrays) {
    SCOPED_TRACE(dataArray);
    ASSERT_TRUE(readRuvXML(documentOf(head + dataArray + tail, "short.ruvXML")).has_value());
    SpectrumSingle* spectrum = nullptr;
    // The second store keeps the spectra of earlier rounds, so this round's spectrum is the one
    // whose ID was not yet in the set.
    for (SpectrumSingle* candidate : secondSpectra(SpectrumSingle::entityName))
      if (seen.insert(candidate->objectID()).second) spectrum = candidate;
    ASSERT_NE(spectrum, nullptr);
    EXPECT_TRUE(spectrum->isPermanent());
    EXPECT_EQ(spectrum->spectrumName(), spectrum->descriptiveName());
    EXPECT_FALSE(spectrum->dataFileRelativePath().has_value());
    EXPECT_TRUE(spectrum->dataArray().empty());
  }
  // No folder is left behind for points that were not stored.
  std::size_t folders = 0;
  // This form of directory_iterator throws if the folder does not exist, so the Spectra folder
  // must be there even though no points were stored.
  for (const auto& entry : std::filesystem::directory_iterator(inLibrary("/MassSpectrometry Data/Spectra")))
    folders += entry.path().extension() == ".specData" ? 1 : 0;
  EXPECT_EQ(folders, 0u);
}

// A time or m/z that is not finite or is negative, or an intensity that is not finite, refuses the
// document with a message that names the spectrum and the value; nothing of it is kept.
TEST_F(SpectrumExchangeTest, RuvXMLSpectrumWithValuesNotFiniteOrNegativeIsRefused) {
  // The first point is always good and the given one comes second, so a refusal that names "point
  // 2" shows that points are checked one by one and counted from 1.
  const auto points = [](double mz, double intensity) {
    const XYPoint stored[] = {{100.0, 1.0}, {mz, intensity}};
    return "<dataArray>" + encodeBase64(encodedExchangePoints(stored)) + "</dataArray>";
  };
  // Each row holds exactly one bad value, so the expected message can come from that value alone.
  // The limits and times in the attributes are checked as well as the points: in the rows that say
  // "lowest m/z" or "end time" both stored points are good.
  const struct {
    const char* entity;
    std::string attributes;
    std::string dataArray;
    const char* refusal;
  } cases[] = {
      {"SpectrumSingle", R"(startX="100" endX="400")", points(-1e308, 5.0), "m/z value -1e+308 of point 2"},
      {"SpectrumSingle", R"(startX="-1e308" endX="400")", points(400.0, 5.0), "lowest m/z is -1e+308"},
      {"SpectrumSingle", R"(startX="100" endX="inf")", points(400.0, 5.0), "highest m/z is inf"},
      {"SpectrumSingle", R"(startX="100" endX="400")", points(400.0, INFINITY), "intensity inf of point 2"},
      {"Spectrum", R"(startX="100" endX="400" startX2="nan" endX2="1")", points(400.0, 5.0), "start time is nan"},
      {"FragmentSpectrum", R"(startX="100" endX="400" startX2="1" endX2="-2")", points(400.0, 5.0),
       "end time is -2"},
  };
  for (const auto& [entity, attributes, dataArray, refusal] : cases) {
    SCOPED_TRACE(refusal);
    // The leading std::string makes the whole chain a string concatenation. Without it the first +
    // would try to add a raw literal and a char pointer, which does not compile.
    const std::string document = std::string(R"(<?xml version="1.0" encoding="UTF-8"?><ruvXML><)") + entity + " " +
                                 attributes + "><spectrumName>Broken</spectrumName>" + dataArray + "</" + entity +
                                 "></ruvXML>";
    Expected<void> read = readRuvXML(documentOf(document, "broken.ruvXML"));
    ASSERT_FALSE(read.has_value());
    EXPECT_NE(read.error().description().find("spectrum \"Broken\""), std::string::npos) << read.error().description();
    EXPECT_NE(read.error().description().find(refusal), std::string::npos) << read.error().description();
    // Refusal must come before anything is kept, or undo it: after the failed read the second
    // store holds no spectrum of this kind.
    EXPECT_TRUE(secondSpectra(entity).empty());
  }
  std::error_code error;
  // The folder may be absent here, so the error_code form is used, which does not throw. is_empty
  // answers false on an error, and since || evaluates its left side first, error is already set
  // when the right side reads it.
  EXPECT_TRUE(std::filesystem::is_empty(inLibrary("/MassSpectrometry Data/Spectra"), error) || error)
      << "no folder is left for points that were refused";
}

TEST_F(SpectrumExchangeTest, RuvXMLSpectrumWithoutNameIsStoredUnderItsDescriptiveName) {
  SpectrumSingle& spectrum = storedSpectrum(SpectrumSingle::entityName, somePoints(), std::nullopt);
  const std::string descriptive = spectrum.descriptiveName();
  // The descriptive name must contain the slash of "m/z", or the file name check below would prove
  // nothing about replacing it.
  ASSERT_NE(descriptive.find("m/z"), std::string::npos) << descriptive;
  ASSERT_TRUE(writeRuvXMLDocument(spectrum, path("unnamed.ruvXML")).has_value());
  ASSERT_TRUE(readRuvXML(path("unnamed.ruvXML")).has_value());
  std::vector<SpectrumSingle*> read = secondSpectra(SpectrumSingle::entityName);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->spectrumName(), descriptive);
  expectFileInNewFolder(*read[0], ".specData");
  // The stored name keeps its slash, but in the file name it becomes an underscore. Left in the
  // path, the slash would split the name and filename() would answer only what follows it.
  EXPECT_EQ(std::filesystem::path(*read[0]->dataFileRelativePath()).filename(), safeSpectrumDataBaseName(descriptive));
  expectPointsNear(read[0]->dataArray(), withoutZeros(somePoints()));
}

TEST_F(SpectrumExchangeTest, RuvTxtDocumentHasOneLinePerPointAndTheDataColumnsLast) {
  SpectrumSingle& spectrum = storedSpectrum(SpectrumSingle::entityName, somePoints());
  ASSERT_TRUE(writeRuvTxtDocument(spectrum, path("spectrum.ruvTxt")).has_value());
  const std::string text = fileText(path("spectrum.ruvTxt"));
  std::vector<std::string> lines;
  // Splits at carriage returns. Text after the last one would not become a line, so the count
  // below also needs the closing line to be terminated.
  for (std::size_t start = 0, end; (end = text.find('\r', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  const std::size_t points = withoutZeros(somePoints()).size();
  // Four points are left once the zero is dropped, so there are 7 lines: the header, the spectrum,
  // the points and the closing line.
  ASSERT_EQ(lines.size(), points + 3);
  EXPECT_TRUE(lines[0].ends_with("\tm/z\tintensity")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("SpectrumSingle\t\t\t"));
  EXPECT_TRUE(lines[2].starts_with("dataArray\tSpectrumSingle\t\t"));
  EXPECT_TRUE(lines[2].ends_with("\t400\t10")) << lines[2];
  EXPECT_EQ(lines.back(), "\t\t\t");
  // The m/z stands under the header's "m/z".
  const std::size_t mzColumn = static_cast<std::size_t>(std::count(lines[0].begin(), lines[0].end(), '\t')) - 1;
  // The m/z is the last column but one, so its index is the header's tab count less one. A data
  // line must have the same number of tabs as the header, with the intensity in the last cell.
  EXPECT_EQ(static_cast<std::size_t>(std::count(lines[2].begin(), lines[2].end(), '\t')), mzColumn + 1);

  // Even without points the header must name both data columns, although no dataArray line
  // follows.
  SpectrumSingle& empty = storedSpectrum(SpectrumSingle::entityName, {});
  ASSERT_TRUE(writeRuvTxtDocument(empty, path("empty.ruvTxt")).has_value());
  const std::string emptyText = fileText(path("empty.ruvTxt"));
  EXPECT_NE(emptyText.find("\tm/z\tintensity\r"), std::string::npos);
}

TEST_F(SpectrumExchangeTest, RuvTxtSpectrumComesBackWithModelFolderNameAndPermanence) {
  SpectrumSingle& spectrum = storedSpectrum(Spectrum::entityName, somePoints(), std::nullopt);
  ASSERT_TRUE(writeRuvTxtDocument(spectrum, path("spectrum.ruvTxt")).has_value());
  ASSERT_TRUE(readRuvTxt(path("spectrum.ruvTxt")).has_value());
  std::vector<SpectrumSingle*> read = secondSpectra(Spectrum::entityName);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0]->isPermanent());
  // With no name in the document, ruvTxt import builds one from the short object description,
  // unlike ruvXML import, which takes the descriptive name.
  EXPECT_EQ(read[0]->spectrumName(), "Spectrum " + read[0]->shortObjectDescription());
  ASSERT_NE(read[0]->mySpectrumModel(), nullptr);
  // The document holds points but no model, so the coefficients found here were derived from the
  // points during import.
  EXPECT_FALSE(read[0]->mySpectrumModel()->xAxisModelCoefficients().empty());
  expectFileInNewFolder(*read[0], ".specData");
  EXPECT_EQ(std::filesystem::path(*read[0]->dataFileRelativePath()).filename(), "spectrum-45000");
  const std::vector<XYPoint> want = withoutZeros(somePoints());
  const std::vector<XYPoint>& got = read[0]->dataArray();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The tolerance is half of the original grid step of 0.01, far wider than the 1e-9 used for
    // ruvXML, because the m/z values now lie on a grid fitted to the points. The number of points
    // must still agree.
    EXPECT_NEAR(got[i].x, want[i].x, 0.005) << i;
    EXPECT_FLOAT_EQ(static_cast<float>(got[i].y), static_cast<float>(want[i].y)) << i;
  }
}

TEST_F(SpectrumExchangeTest, RuvTxtDataLinesThatAreNoPointsAndTooFewPoints) {
  // Letters in an m/z cell, a missing intensity and "nan" skip their lines only.
  ASSERT_TRUE(readRuvTxt(spectrumRuvTxt("SpectrumSingle", "spectrumName", "letters",
                                        {"400.5\t10", "4o1\t20", "402", "nan\t5", "403.25\t30"}, "letters.ruvTxt"))
                  .has_value());
  // Exactly one data line: no model and no file, but named and permanent.
  ASSERT_TRUE(readRuvTxt(spectrumRuvTxt("SpectrumSingle", "polarity", "true", {"400.5\t10"}, "one.ruvTxt")).has_value());
  std::vector<SpectrumSingle*> read = secondSpectra(SpectrumSingle::entityName);
  ASSERT_EQ(read.size(), 2u);
  // The order in which the two spectra are fetched is not relied on, so they are told apart by
  // name. The other document has only a polarity column, and its spectrum therefore gets a made-up
  // name.
  SpectrumSingle* letters = read[0]->spectrumName() == "letters" ? read[0] : read[1];
  SpectrumSingle* one = letters == read[0] ? read[1] : read[0];
  // Of five data lines just 400.5 and 403.25 are points. "4o1" has a letter in it and must not be
  // read as 4.
  ASSERT_EQ(letters->dataArray().size(), 2u);
  EXPECT_NEAR(letters->dataArray()[0].x, 400.5, 0.01);
  EXPECT_NEAR(letters->dataArray()[1].x, 403.25, 0.01);
  EXPECT_TRUE(one->isPermanent());
  EXPECT_EQ(one->spectrumName(), "Spectrum " + one->shortObjectDescription());
  EXPECT_EQ(one->mySpectrumModel(), nullptr);
  EXPECT_FALSE(one->dataFileRelativePath().has_value());
}

TEST_F(SpectrumExchangeTest, RuvTxtWithoutMzColumnReadsNoDataAndRaisesNothing) {
  // The column is called "mass", so the numbers in the data lines belong to no m/z and are not
  // read, though they look like points.
  const std::string text =
      "Object\tContainer\tContainer-Object Relationship\tspectrumName\tmass\tintensity\r"
      "SpectrumSingle\t\t\tno columns\t\t\r"
      "dataArray\tSpectrumSingle\t\t\t400\t10\r"
      "dataArray\tSpectrumSingle\t\t\t401\t10\r\t\t\t\r";
  ASSERT_TRUE(readRuvTxt(documentOf(text, "nomz.ruvTxt")).has_value());
  std::vector<SpectrumSingle*> read = secondSpectra(SpectrumSingle::entityName);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]->spectrumName(), "no columns");
  // Here the spectrum stays non-permanent, whereas one with an m/z column and a single data line
  // becomes permanent.
  EXPECT_FALSE(read[0]->isPermanent());
  EXPECT_FALSE(read[0]->dataFileRelativePath().has_value());
}

TEST_F(SpectrumExchangeTest, RuvTxtSpectraWithTheSameRangeSumGetFoldersOfTheirOwn) {
  // Both ranges have the same middle: (400 + 500) / 2 and (300 + 600) / 2 are 450, so both files
  // are called "spectrum-45000". Only the folder can keep them apart, and the second import must
  // not write into the first one's.
  ASSERT_TRUE(readRuvTxt(spectrumRuvTxt("SpectrumSingle", "spectrumName", "a", {"400\t1", "500\t2"}, "a.ruvTxt")).has_value());
  ASSERT_TRUE(readRuvTxt(spectrumRuvTxt("SpectrumSingle", "spectrumName", "b", {"300\t1", "450\t2", "600\t3"}, "b.ruvTxt"))
                  .has_value());
  std::vector<SpectrumSingle*> read = secondSpectra(SpectrumSingle::entityName);
  ASSERT_EQ(read.size(), 2u);
  const std::filesystem::path first(*read[0]->dataFileRelativePath());
  const std::filesystem::path second(*read[1]->dataFileRelativePath());
  EXPECT_EQ(first.filename(), "spectrum-45000");
  EXPECT_EQ(second.filename(), "spectrum-45000");
  EXPECT_NE(first.parent_path(), second.parent_path());
  // Adding the sizes, 2 + 3, makes the check independent of which spectrum is fetched first. An
  // overwritten file would give 4 or 6.
  EXPECT_EQ(read[0]->dataArray().size() + read[1]->dataArray().size(), 5u);
}

TEST_F(SpectrumExchangeTest, RuvTxtWithoutDataLibraryFailsWith162AndTheReason) {
  // The replacement library is created before the delegate loses its own, so a failure here ends
  // the test with the delegate still intact.
  Expected<std::shared_ptr<DataLibrary>> kept = DataLibrary::create();
  ASSERT_TRUE(kept.has_value());
  delegate.setDataLibrary(nullptr);
  // Two points are needed to get as far as the library, because a spectrum with a single data line
  // has no file to store.
  Expected<void> read = readRuvTxt(spectrumRuvTxt("SpectrumSingle", "spectrumName", "a", {"400\t1", "500\t2"}, "a.ruvTxt"));
  // The library goes back before the first ASSERT that could end the test, so the fixture is not
  // left without one.
  delegate.setDataLibrary(*kept);
  ASSERT_FALSE(read.has_value());
  // The error that readRuvTxt returns wraps the real cause. Code 162 and its text are found on the
  // underlying error, not on the outer one.
  const Error* reason = RuvTxtImporterError::underlyingError(read.error());
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->code(), 162);
  EXPECT_TRUE(reason->message().starts_with("Error when importing data points for a spectrum.\rReason: ")) << reason->message();
}

TEST_F(SpectrumExchangeTest, CentroidedRuvTxtSpectrumNeedsAModelFile) {
  // Each document differs only in its name, which is also its file name. The value "true" in the
  // centroided column is what makes the import ask for a model file and not fit a grid to the
  // points.
  const auto centroided = [&](std::string_view name) {
    return spectrumRuvTxt("SpectrumSingle", "centroided\tspectrumName", std::string("true\t") + std::string(name),
                          {"400\t1", "400.5\t2", "401\t3"}, std::string(name) + ".ruvTxt");
  };
  // Headless: no chooser, no model, the file cannot be read.
  Expected<void> headless = readRuvTxt(centroided("headless"));
  ASSERT_FALSE(headless.has_value());
  EXPECT_EQ(RuvTxtImporterError::caseOf(headless.error()), RuvTxtImporterError::Case::ruvTxtFileNotReadable);
  // Without a chooser the failure is passed back as an error alone and nothing is reported to the
  // user.
  EXPECT_TRUE(delegate.recordingSink().reports().empty());

  // Files that hold no model: each is reported, and the read fails.
  std::ofstream(path("empty.dataModel"), std::ios::binary) << "";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // import opens the file.
  std::ofstream(path("text.dataModel"), std::ios::binary) << "no archive at all";
  // This file is properly written but has no model in it, so it must be refused for its content,
  // with the same message as plain text.
  ASSERT_TRUE(SpectrumModelFile::write(path("fragment.dataModel"), nullptr, nullptr).has_value());
  const std::vector<std::pair<std::filesystem::path, std::string>> bad{
      {path("empty.dataModel"), "The file empty.dataModel is empty."},
      {path("text.dataModel"), "The opened file does not contain a spectrum model."},
      {path("fragment.dataModel"), "The opened file does not contain a spectrum model."},
      {path("missing.dataModel"), "The spectrum model file missing.dataModel could not be read."},
  };
  for (const auto& [file, message] : bad) {
    SCOPED_TRACE(file);
    // Reports add up in the sink. Clearing it each round lets the count of one below refer to this
    // file alone.
    delegate.recordingSink().clear();
    SpectrumModelChooser::install(delegate.services(), std::make_shared<FixedSpectrumModelChooser>(file));
    Expected<void> read = readRuvTxt(centroided("bad"));
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(RuvTxtImporterError::caseOf(read.error()), RuvTxtImporterError::Case::ruvTxtFileNotReadable);
    ASSERT_EQ(delegate.recordingSink().reports().size(), 1u);
    EXPECT_EQ(delegate.recordingSink().reports()[0].messageText, message);
    EXPECT_EQ(delegate.recordingSink().reports()[0].style, ReportStyle::critical);
  }

  // A model file our spectrum model archive wrote: the spectrum is read on it.
  auto chooser = std::make_shared<FixedSpectrumModelChooser>(spectrumModelFile("good.dataModel"));
  // Installing replaces the chooser of the last bad round, so the next read asks this one. The
  // call count then shows that one spectrum leads to one question.
  SpectrumModelChooser::install(delegate.services(), chooser);
  ASSERT_TRUE(readRuvTxt(centroided("good")).has_value());
  EXPECT_EQ(chooser->calls, 1);
  SpectrumSingle* good = nullptr;
  // The spectrum is picked by name, so the result does not depend on what else the second store
  // may hold.
  for (SpectrumSingle* spectrum : secondSpectra(SpectrumSingle::entityName))
    if (spectrum->spectrumName() == "good") good = spectrum;
  ASSERT_NE(good, nullptr);
  EXPECT_TRUE(good->isPermanent());
  EXPECT_EQ(good->dataArray().size(), 3u);
  ASSERT_NE(good->mySpectrumModel(), nullptr);
}

// ---- chromatogram traces ----------------------------------------------------------------------

TEST_F(SpectrumExchangeTest, TraceElementCarriesItsModelAndNoLocalPath) {
  auto* trace = *context().insertNewObject<ChromatogramSpectrum>("ChromatogramSpectrum");
  trace->setSpectrumName("TIC");
  // The times 0.5, 1.0 and 1.5 are multiples of the grid step 0.5, so they fit the grid without
  // being moved.
  trace->setMySpectrumModel(linearGrid(0.0, 0.5));
  ASSERT_TRUE(trace->importPointsWithXValuesYValuesToRelativeFilePath(std::vector<double>{0.5, 1.0, 1.5},
                                                                      std::vector<double>{0.0, 5.0, 2.0}, "/trace/points")
                  .has_value());
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(writeRuvXMLDocument(*trace, path("trace.ruvXML")).has_value());
  const std::string text = fileText(path("trace.ruvXML"));
  EXPECT_EQ(firstElementText(text, "dataFileRelativePath"), "");
  const std::optional<std::string> model = firstElementText(text, "mySpectrumModelData");
  ASSERT_TRUE(model.has_value());
  Expected<Data> archive = decodeBase64(*model);
  ASSERT_TRUE(archive.has_value());
  // It is not enough that the element has content: the decoded bytes must build a model again,
  // since a reader needs it to place the points.
  EXPECT_TRUE(SpectrumModel::modelWithArchivedData(*archive).has_value());

  ASSERT_TRUE(readRuvXML(path("trace.ruvXML")).has_value());
  std::vector<SpectrumSingle*> read = secondSpectra("ChromatogramSpectrum");
  ASSERT_EQ(read.size(), 1u);
  expectFileInNewFolder(*read[0], ".chromSpecData");
  ASSERT_EQ(read[0]->dataArray().size(), 3u);  // a trace keeps its zero intensities
  // 5.0 is exact in single precision, so it can be compared directly. It stands at index 1 because
  // the zero at 0.5 before it was kept.
  EXPECT_EQ(read[0]->dataArray()[1].y, 5.0);
}

TEST_F(SpectrumExchangeTest, RuvTxtTraceGetsFolderInsideAndReadingGoesOn) {
  const std::string header =
      "Object\tContainer\tContainer-Object Relationship\tselectionInfo\tspectrumName\tm/z\tintensity\r";
  // One document with three traces shows that reading goes on after each: the first has two
  // points, one of them zero; the second has an unreadable line between two good ones; the third
  // has a single point.
  const std::string text = header +
                           "ChromatogramSpectrum\t\t\tfirst\t\t\t\r"
                           "dataArray\tChromatogramSpectrum\t\t\t\t0.5\t1\r"
                           "dataArray\tChromatogramSpectrum\t\t\t\t10\t0\r"
                           "ChromatogramSpectrum\t\t\tsecond\tnamed\t\t\r"
                           "dataArray\tChromatogramSpectrum\t\t\t\t2\t1\r"
                           "dataArray\tChromatogramSpectrum\t\t\t\tx\t1\r"
                           "dataArray\tChromatogramSpectrum\t\t\t\t3\t2\r"
                           "ChromatogramSpectrum\t\t\tthird\t\t\t\r"
                           "dataArray\tChromatogramSpectrum\t\t\t\t2\t1\r"
                           "\t\t\t\r";
  ASSERT_TRUE(readRuvTxt(documentOf(text, "traces.ruvTxt")).has_value());
  std::vector<SpectrumSingle*> read = secondSpectra("ChromatogramSpectrum");
  ASSERT_EQ(read.size(), 3u);
  // The traces are found by their selectionInfo and not by fetch order. A trace that is missing
  // makes at() throw, which fails the test.
  std::map<std::string, ChromatogramSpectrum*> bySelection;
  for (SpectrumSingle* spectrum : read) {
    auto* trace = static_cast<ChromatogramSpectrum*>(spectrum);
    bySelection[trace->selectionInfo().value_or("")] = trace;
  }
  ChromatogramSpectrum& first = *bySelection.at("first");
  expectFileInNewFolder(first, ".chromSpecData");
  // The range includes the point with zero intensity at 10: (0.5 + 10) / 2 * 100 = 525. Without
  // that point the number would be 50.
  EXPECT_EQ(std::filesystem::path(*first.dataFileRelativePath()).filename(), "chromatogramSpectrum-525");
  EXPECT_EQ(first.spectrumName(), "Chromatogram Spectrum " + first.shortObjectDescription());
  EXPECT_TRUE(first.isPermanent());
  ASSERT_NE(first.mySpectrumModel(), nullptr);
  EXPECT_EQ(first.dataArray().size(), 2u);

  ChromatogramSpectrum& second = *bySelection.at("second");
  EXPECT_EQ(second.spectrumName(), "named");
  EXPECT_TRUE(second.isPermanent());
  ASSERT_TRUE(second.dataFileRelativePath().has_value());
  // The line with "x" is skipped and the one after it still read, so the range is 2 to 3 and the
  // number (2 + 3) / 2 * 100 = 250.
  EXPECT_EQ(std::filesystem::path(*second.dataFileRelativePath()).filename(), "chromatogramSpectrum-250");
  EXPECT_EQ(second.dataArray().size(), 2u);

  // One data line: no model and no file, but named and permanent.
  ChromatogramSpectrum& third = *bySelection.at("third");
  EXPECT_TRUE(third.isPermanent());
  EXPECT_EQ(third.mySpectrumModel(), nullptr);
  EXPECT_FALSE(third.dataFileRelativePath().has_value());
}

TEST_F(SpectrumExchangeTest, RuvTxtTraceLinkedByARelationshipThatNamesNothingFails160) {
  // The trace line names IonGroup as its container and "nothing" as the relationship. The group
  // itself is read without trouble, so the link is the only cause of failure.
  const std::string text =
      "Object\tContainer\tContainer-Object Relationship\tionGroupName\tselectionInfo\tm/z\tintensity\r"
      "IonGroup\t\t\tgroup\t\t\t\r"
      "ChromatogramSpectrum\tIonGroup\tnothing\t\ttrace\t\t\r"
      "dataArray\tChromatogramSpectrum\t\t\t\t1\t1\r"
      "\t\t\t\r";
  // A link that cannot be made fails the read as a whole; the trace is not simply kept without its
  // container. As with 162, the code stands on the underlying error.
  Expected<void> read = readRuvTxt(documentOf(text, "link.ruvTxt"));
  ASSERT_FALSE(read.has_value());
  const Error* reason = RuvTxtImporterError::underlyingError(read.error());
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->code(), 160);
}

}  // namespace
}  // namespace tessivane
