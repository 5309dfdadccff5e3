// One generated run written as mzML, mzXML and mzData: the three imports store the same spectra,
// up to the precision in which each format writes its times and precursor m/z values.
#include <gtest/gtest.h>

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
};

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
