// The fragment spectrum entity: precursors, times, models, intensity above the precursor, texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundations/DataLibrary.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/PrecursorSelection.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane {
namespace {

// Each test gets a fresh store with the Tessivane model and a data library, and checks what a
// fragment spectrum derives from its own attributes and related objects. SetUp has to open the
// store first, because insert works on the delegate's context. withPrecursors builds on insert to
// make a spectrum with any number of linked precursor selections. No test saves, so the answers
// come from objects that exist only in the context.
class FragmentSpectrumEntity : public ::testing::Test {
protected:
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the library is dereferenced
    // below only when it was created.
    ASSERT_TRUE(library.has_value()) << library.error().message();
    delegate_.setDataLibrary(*library);
  }

  // A failed insertion is recorded and answered with nullptr. ASSERT cannot be used here, since it
  // needs a function returning void.
  template <typename T> T* insert(std::string_view entity) {
    Expected<T*> object = delegate_.managedObjectContext().insertNewObject<T>(entity);
    EXPECT_TRUE(object.has_value()) << object.error().message();
    return object.value_or(nullptr);
  }

  // Links one new selection per pair of m/z and intensity; an empty list gives a spectrum without
  // precursors.
  FragmentSpectrum* withPrecursors(std::vector<std::pair<double, double>> mzAndIntensity) {
    auto* spectrum = insert<FragmentSpectrum>("FragmentSpectrum");
    for (auto [mz, intensity] : mzAndIntensity) {
      auto* selection = insert<PrecursorSelection>("PrecursorSelection");
      selection->setMz(mz);
      selection->setIntensity(intensity);
      EXPECT_TRUE(spectrum->mutablePrecursorSelections().insert(selection).has_value());
    }
    return spectrum;
  }

  testing::TestProcessDelegate delegate_;
};

// The lowest precursor decides: low counts as 400.1 and comes before 500.2, although its other
// precursor, 900.0, is the highest of all. A spectrum without precursors sorts first.
TEST_F(FragmentSpectrumEntity, SortsByLowestPrecursorMZ) {
  FragmentSpectrum* high = withPrecursors({{500.2, 1.0}});
  FragmentSpectrum* low = withPrecursors({{400.1, 1.0}, {900.0, 1.0}});
  FragmentSpectrum* none = withPrecursors({});
  // The starting order is the reverse of the expected one, so a comparator that moves nothing
  // cannot pass.
  std::vector<FragmentSpectrum*> spectra{high, low, none};
  std::sort(spectra.begin(), spectra.end(), FragmentSpectrum::precursorComparator());
  EXPECT_EQ(spectra, (std::vector<FragmentSpectrum*>{none, low, high}));
}

TEST_F(FragmentSpectrumEntity, PrecursorTextsAndIntensities) {
  FragmentSpectrum* spectrum = withPrecursors({{700.0, 5.0}, {350.0, 9.0}});
  std::vector<PrecursorSelection*> selections = spectrum->precursorSelections();
  // Finds a selection by its m/z, so the test does not rely on the order of the relationship.
  // Exact comparison works because the same literals were set above.
  auto byMZ = [&](double mz) {
    return *std::find_if(selections.begin(), selections.end(), [mz](auto* s) { return s->mz() == mz; });
  };
  // The text lists the selections by ascending m/z, joined by "; ", although 700.0 was inserted
  // first.
  EXPECT_EQ(spectrum->precursorSelection(), byMZ(350.0)->description() + "; " + byMZ(700.0)->description());
  EXPECT_EQ(spectrum->maxIntensityOfPrecursors(), 9.0);
  // Without precursors the largest intensity is 0.0 and the text is empty, not an error.
  EXPECT_EQ(withPrecursors({})->maxIntensityOfPrecursors(), 0.0);
  EXPECT_EQ(withPrecursors({})->precursorSelection(), "");
}

TEST_F(FragmentSpectrumEntity, IntensityAbovePrecursorCountsFromTwoAboveIt) {
  FragmentSpectrum* single = withPrecursors({{600.0, 1.0}});
  single->setStartX(601.0);
  single->setEndX(604.0);
  // Counting starts at 600.0 + 2 = 602.0, so the points at 601.0 and 601.9 drop out and 5 + 7 = 12
  // remains. Counting from the precursor itself would give 162.
  single->setDataArray({{601.0, 100.0}, {601.9, 50.0}, {602.5, 5.0}, {604.0, 7.0}});
  EXPECT_TRUE(single->intensityBeyondPrecursorIsSmallerThan(12.5)) << "5 + 7 from 602.0 on";
  // The sum is exactly 12, so this limit tells a strict comparison from one that includes
  // equality.
  EXPECT_FALSE(single->intensityBeyondPrecursorIsSmallerThan(12.0));
  EXPECT_TRUE(single->intensityBeyondPrecursorIsEqualOrLargerThan(12.0));

  // With two precursors the answer no longer follows from the sum: even the whole signal of 100 is
  // far below 1e9, yet "smaller" is false and "equal or larger" is true.
  FragmentSpectrum* two = withPrecursors({{600.0, 1.0}, {300.0, 1.0}});
  two->setDataArray({{601.0, 100.0}});
  EXPECT_FALSE(two->intensityBeyondPrecursorIsSmallerThan(1e9));
  EXPECT_TRUE(two->intensityBeyondPrecursorIsEqualOrLargerThan(0.0));
}

TEST_F(FragmentSpectrumEntity, MissingTimeIsAnsweredFromTheAcquisitionRange) {
  auto* spectrum = insert<FragmentSpectrum>("FragmentSpectrum");
  spectrum->setStartX2(10.0);
  spectrum->setEndX2(10.5);
  // A stored time of 0.0 counts as missing, so the middle of the range answers: (10.0 + 10.5) / 2
  // = 10.25. Any use of the stored value would give 0.0.
  spectrum->setTime(0.0);
  EXPECT_DOUBLE_EQ(spectrum->acquisitionTime(), 10.25);
  EXPECT_EQ(spectrum->time(), std::optional<double>(0.0)) << "a read stores nothing";
  // A time other than zero wins, even though 3.0 lies outside the acquisition range.
  spectrum->setTime(3.0);
  EXPECT_DOUBLE_EQ(spectrum->acquisitionTime(), 3.0);
}

TEST_F(FragmentSpectrumEntity, OwnModelComesBeforeTheRunsFragmentModel) {
  auto* run = insert<Chromatogram>("Chromatogram");
  auto fragmentModel = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  run->setFragmentSpectrumModel(fragmentModel);
  run->setParallelFragmentation(true);
  auto* spectrum = insert<FragmentSpectrum>("FragmentSpectrum");
  // Without any run the answer is false; it turns true only once the run with the flag is linked.
  EXPECT_FALSE(spectrum->parallelFragmentation());
  // A second, different run is linked here so that the checks below show the precursor
  // chromatogram taking precedence over it.
  spectrum->setChromatogramDerived(insert<Chromatogram>("Chromatogram"));
  spectrum->setPrecursorChromatogram(run);
  EXPECT_EQ(spectrum->chromatogram(), run);
  EXPECT_TRUE(spectrum->parallelFragmentation());
  EXPECT_EQ(spectrum->spectrumModel(), fragmentModel);
  // Both models have the same standard content, so only the comparison of pointers shows which one
  // was returned.
  auto own = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  spectrum->setMySpectrumModel(own);
  EXPECT_EQ(spectrum->spectrumModel(), own);
}

TEST_F(FragmentSpectrumEntity, PeptideIdentificationsAndTheirColour) {
  auto* spectrum = insert<FragmentSpectrum>("FragmentSpectrum");
  auto* peptide = insert<PeptideID>("PeptideID");
  EXPECT_EQ(spectrum->colorOfPrecursorMZ(), std::nullopt);
  // Adding null is ignored and adding the same identification twice keeps one, hence the size of 1
  // below.
  spectrum->addPeptideIDsObject(nullptr);
  spectrum->addPeptideIDsObject(peptide);
  spectrum->addPeptideIDsObject(peptide);
  EXPECT_EQ(spectrum->peptideIDs().size(), 1u);
  EXPECT_EQ(spectrum->colorOfPrecursorMZ(), std::optional(FragmentSpectrum::systemBlue));
  // Removing an identification the spectrum does not hold leaves the others in place.
  spectrum->removePeptideIDsObject(insert<PeptideID>("PeptideID"));
  EXPECT_EQ(spectrum->peptideIDs().size(), 1u);
  spectrum->removePeptideIDsObject(peptide);
  EXPECT_TRUE(spectrum->peptideIDs().empty());
}

TEST_F(FragmentSpectrumEntity, NameAndPropertyRows) {
  FragmentSpectrum* spectrum = withPrecursors({{500.25, 1.0}});
  spectrum->setPolarity(true);
  spectrum->setStartX2(10.0);
  spectrum->setEndX2(10.0);
  // Taken from the spectrum rather than spelled out, so a change to the selection's text format
  // does not break this test.
  const std::string precursor = spectrum->precursorSelection();
  EXPECT_EQ(spectrum->descriptiveName(), "Frag. Spec. (+) Prec. Selection: " + precursor + ", Time [min]: 10.0");
  EXPECT_EQ(spectrum->kindOfObject(), "Fragment Spectrum");

  auto* peptide = insert<PeptideID>("PeptideID");
  peptide->setSequence("PEPTIDE");
  spectrum->addPeptideIDsObject(peptide);
  spectrum->setPrecursorChromatogram(insert<Chromatogram>("Chromatogram"));
  std::vector<PropertyDescriptor> rows = spectrum->propertiesDescription();
  std::vector<std::string> names;
  for (const PropertyDescriptor& row : rows) names.push_back(row.propertyName());
  // Answers the position of a row, or the number of rows if the name is missing. The ASSERT_LT
  // checks rely on this to stop before rows is indexed out of range.
  auto at = [&](std::string_view name) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  ASSERT_LT(at("Type of Spectrum: "), rows.size());
  EXPECT_EQ(std::any_cast<std::string>(rows[at("Type of Spectrum: ")].attributeContent()), "Fragment Spectrum");
  ASSERT_LT(at("Underlying Chrom.: "), rows.size());
  EXPECT_EQ(at("Precursor Selection: ") + 1, at("Underlying Chrom.: "));
  EXPECT_EQ(std::any_cast<std::string>(rows[at("Precursor Selection: ")].attributeContent()), precursor);
  // The peptide row has to be last, because the next check reads rows.back() and a wrong content
  // type would make any_cast throw.
  ASSERT_EQ(names.back(), "Peptides: ");
  EXPECT_EQ(std::any_cast<std::vector<std::string>>(rows.back().relationshipContent()),
            std::vector<std::string>{"PEPTIDE"});
}

}  // namespace
}  // namespace tessivane
