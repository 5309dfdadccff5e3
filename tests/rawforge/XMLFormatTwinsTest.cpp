// One generated run written as mzML, mzXML and mzData: the three imports store the same spectra
// and precursor charges, up to the precision in which each format writes its times and precursor
// m/z values, and refuse the same run cut short.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "rawforge/FormatImportTestFixture.h"
#include "rawforge/MZDataImportOperation.h"
#include "rawforge/MZMLImportOperation.h"
#include "rawforge/MZXMLImportOperation.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

using testing::StoredSpectrum;

class XMLFormatTwinsTest : public testing::FormatImportTestFixture {
protected:
  template <typename ImportOperation>
  std::vector<StoredSpectrum> importTwin(std::string_view extension) {
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    std::shared_ptr<ImportOperation> operation =
        importWith<ImportOperation>(testing::testDataPath(fmt::format("massdata/generated-twin.{}", extension)));
    EXPECT_TRUE(importErrors(*operation).empty()) << extension << ": " << firstDescription(importErrors(*operation));
    EXPECT_TRUE(operation->importedChroID().has_value()) << extension;
    return storedSpectra();
  }

  template <typename ImportOperation>
  void expectCutTwinsRefused(std::string_view extension, std::string_view spectrumEnd) {
    std::ifstream in(testing::testDataPath(fmt::format("massdata/generated-twin.{}", extension)), std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t firstSpectrumEnd = whole.find(spectrumEnd) + spectrumEnd.size();
    const std::size_t lastSpectrumEnd = whole.rfind(spectrumEnd) + spectrumEnd.size();
    for (std::size_t bytes : {firstSpectrumEnd, firstSpectrumEnd + 1, whole.size() / 2, lastSpectrumEnd,
                              whole.find_last_not_of(" \r\n")}) {
      SCOPED_TRACE(fmt::format("{} cut after {} of {} bytes", extension, bytes, whole.size()));
      testing::SpectrumStoreFixture::TearDown();
      SetUp();
      const std::filesystem::path file = writeFile(fmt::format("cut-{}.{}", bytes, extension), whole.substr(0, bytes));
      std::shared_ptr<ImportOperation> operation = importWith<ImportOperation>(file);
      EXPECT_FALSE(operation->importedChroID().has_value());
      EXPECT_THAT(firstDescription(operation->errors()),
                  ::testing::AllOf(::testing::HasSubstr(file.string()),
                                   ::testing::HasSubstr(fmt::format("ends at byte {} ", bytes)),
                                   ::testing::HasSubstr("cut short")));
      EXPECT_EQ(count(Chromatogram::entityName), 0u);
      EXPECT_EQ(count(Spectrum::entityName), 0u);
    }
  }
};

// A file cut short anywhere after its first spectrum holds whole spectra up to the cut; it is
// refused, naming the file and where it ends, and nothing of it is stored.
TEST_F(XMLFormatTwinsTest, AFileCutShortAnywhereIsRefused) {
  expectCutTwinsRefused<MZMLImportOperation>("mzML", "</spectrum>");
  expectCutTwinsRefused<MZXMLImportOperation>("mzXML", "</scan>");
  expectCutTwinsRefused<MZDataImportOperation>("mzData", "</spectrum>");
}

TEST_F(XMLFormatTwinsTest, MzXMLAndMzDataStoreWhatTheMzMLTwinStores) {
  const std::vector<StoredSpectrum> mzML = importTwin<MZMLImportOperation>("mzML");
  ASSERT_EQ(mzML.size(), 64u);
  const std::pair<std::string_view, std::vector<StoredSpectrum>> twins[] = {
      {"mzXML", importTwin<MZXMLImportOperation>("mzXML")},
      {"mzData", importTwin<MZDataImportOperation>("mzData")},
  };
  for (const auto& [format, stored] : twins) {
    SCOPED_TRACE(format);
    ASSERT_EQ(stored.size(), mzML.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(stored[i].fragment, mzML[i].fragment);
      // Times: minutes to 9 digits in mzML, seconds to 8 digits in the others.
      EXPECT_NEAR(stored[i].startX2, mzML[i].startX2, 1e-7);
      EXPECT_NEAR(stored[i].endX2, mzML[i].endX2, 1e-6);
      EXPECT_EQ(stored[i].polarity, mzML[i].polarity);
      ASSERT_EQ(stored[i].precursorMZs.size(), mzML[i].precursorMZs.size());
      // mzXML reads the precursor's m/z in single precision.
      for (std::size_t p = 0; p < mzML[i].precursorMZs.size(); ++p)
        EXPECT_NEAR(stored[i].precursorMZs[p], mzML[i].precursorMZs[p], 1e-4 * mzML[i].precursorMZs[p]);
      EXPECT_EQ(stored[i].precursorCharges, mzML[i].precursorCharges);
      ASSERT_EQ(stored[i].points.size(), mzML[i].points.size());
      for (std::size_t p = 0; p < mzML[i].points.size(); ++p) {
        EXPECT_DOUBLE_EQ(stored[i].points[p].x, mzML[i].points[p].x) << p;
        EXPECT_DOUBLE_EQ(stored[i].points[p].y, mzML[i].points[p].y) << p;
      }
    }
  }
}

}  // namespace
}  // namespace tessivane
