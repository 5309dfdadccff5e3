// A precursor selection's fragment spectrum index: lookups by time, neighbours, time windows, its
// smallest time step, its text, and its mzML precursor elements through a fragment spectrum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "support/stored/RunStoreTest.h"

namespace tessivane {
namespace {

// Checks how a precursor selection finds its fragment spectra through a time index, and how it is
// described, archived and written to mzML. SetUp saves three spectra of the selection plus two
// decoys, one of another selection and one of another run, which the index must leave out.
// Lookups, neighbours and time windows all answer from this index, which can also be taken over
// from outside or filled by a wide window read. The later tests reuse the same saved objects.
class PrecursorSelectionTest : public testing::RunStoreTest {
protected:
  // A selection with fragment spectra at 1.0, 2.0 and 3.0 min, and a spectrum of another selection
  // and one of another run in between.
  void SetUp() override {
    // Opens the store that every helper call below inserts into, so it has to come first.
    RunStoreTest::SetUp();
    run_ = newRun();
    selection_ = newSelection(run_);
    other_ = newSelection(run_, 700.0);
    for (double start : {1.0, 2.0, 3.0}) spectra_.push_back(newFragmentSpectrum(run_, start, {selection_}));
    foreign_ = newFragmentSpectrum(run_, 1.5, {other_});
    // Linked to the same selection but to a second run, so only the check on the run can keep 2.5
    // out of the index.
    newFragmentSpectrum(newRun(), 2.5, {selection_});
    save();
  }

  // The start times of the window's spectra.
  std::vector<double> windowTimes(std::optional<double> t1, std::optional<double> t2) {
    std::vector<double> times;
    const std::optional<std::vector<FragmentSpectrum*>> spectra = selection_->fragmentSpectraBetweenTimeAndTime(t1, t2);
    // An answer of nullopt turns into an empty list here, so the checks for a missing bound call
    // the selection directly.
    for (FragmentSpectrum* spectrum : spectra.value_or(std::vector<FragmentSpectrum*>{}))
      times.push_back(*spectrum->startX2());
    return times;
  }

  Chromatogram* run_ = nullptr;
  PrecursorSelection* selection_ = nullptr;
  PrecursorSelection* other_ = nullptr;
  std::vector<FragmentSpectrum*> spectra_;
  FragmentSpectrum* foreign_ = nullptr;
};

TEST_F(PrecursorSelectionTest, IndexHoldsOnlyTheSelectionsSpectraOfItsRun) {
  EXPECT_EQ(selection_->fragmentSpectrumIndex()->timeIndex, (std::vector<double>{1.0, 2.0, 3.0}));
  // The smallest gap between neighbouring starts; a decoy at 1.5 or 2.5 in the index would make it
  // 0.5.
  EXPECT_EQ(selection_->fragmentChromatogramDeltaTimeMin(), 1.0);
  // One spectrum has no gap to measure, and the answer is then a huge number rather than zero.
  EXPECT_EQ(other_->fragmentChromatogramDeltaTimeMin(), 3.4028234663852886e38) << "a single fragment spectrum";
  // Without a run the index exists but is empty, a lookup gives null, and a window gives an empty
  // list rather than nullopt.
  PrecursorSelection* withoutRun = newSelection(nullptr);
  EXPECT_TRUE(withoutRun->fragmentSpectrumIndex()->empty());
  EXPECT_EQ(withoutRun->fragmentSpectrumAtTimePoint(1.0), nullptr);
  EXPECT_EQ(withoutRun->fragmentSpectrumIDsBetweenTimeAndTime(1.0, 2.0)->size(), 0u);
}

// An index taken over (as one read in another context) answers the windows and sets the step.
TEST_F(PrecursorSelectionTest, AnAdoptedIndexAnswersTheWindowsAndItsStep) {
  // The two lists run in parallel: the ID and the time at the same position belong to the same
  // spectrum. This index leaves out the one at 3.0.
  SpectrumTimeIndex firstTwo;
  for (std::size_t i = 0; i < 2; ++i) {
    firstTwo.spectrumIDs.push_back(spectra_[i]->objectID());
    firstTwo.timeIndex.push_back(1.0 + static_cast<double>(i));
  }
  selection_->adoptFragmentSpectrumIndex(std::make_shared<const SpectrumTimeIndex>(firstTwo));
  EXPECT_EQ(windowTimes(0.5, 9.0), (std::vector<double>{1.0, 2.0})) << "the adopted index, not the stored spectra";
  EXPECT_EQ(selection_->fragmentChromatogramDeltaTimeMin(), 1.0);
  // Adopting null is ignored; the index of two set above stays in use, not a fresh one of three.
  selection_->adoptFragmentSpectrumIndex(nullptr);
  EXPECT_EQ(selection_->fragmentSpectrumIndex()->size(), 2u) << "no index leaves the held one";
}

TEST_F(PrecursorSelectionTest, TimeLookupAnswersTheFirstStartingAtOrAfter) {
  // Pairs of a time and the expected position. 1.2 gives the spectrum at 2.0 although 1.0 is
  // nearer, and 7.0, later than every start, falls back to the last one.
  const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 1}, {2.0, 1}, {2.5, 2}, {7.0, 2}, {1.0, 0}, {1.2, 1}};
  for (auto [t, expected] : cases) EXPECT_EQ(selection_->fragmentSpectrumAtTimePoint(t), spectra_[expected]) << t;
}

TEST_F(PrecursorSelectionTest, NeighboursInTheIndex) {
  EXPECT_EQ(selection_->nextFragmentSpectrumTo(spectra_[0]), spectra_[1]);
  EXPECT_EQ(selection_->formerFragmentSpectrumTo(spectra_[2]), spectra_[1]);
  EXPECT_EQ(selection_->nextFragmentSpectrumTo(spectra_[2]), nullptr);
  EXPECT_EQ(selection_->formerFragmentSpectrumTo(spectra_[0]), nullptr);
  // The foreign spectrum starts at 1.5, between two spectra of the index, yet gets no neighbours
  // because it is not in the index itself.
  EXPECT_EQ(selection_->nextFragmentSpectrumTo(foreign_), nullptr);
  EXPECT_EQ(selection_->formerFragmentSpectrumTo(foreign_), nullptr);
  EXPECT_EQ(selection_->nextFragmentSpectrumTo(nullptr), nullptr);
}

TEST_F(PrecursorSelectionTest, TimeWindows) {
  struct Case {
    const char* what;
    std::optional<double> t1, t2;
    std::vector<double> starts;
  };
  // A window begins with the last spectrum that starts at or before the earlier bound and ends
  // before the later one. So 1.5 to 2.5 takes in 1.0, which is still running at 1.5, and 2.0,
  // while 1.0 to 2.0 holds only 1.0.
  const Case cases[] = {
      {"from before a start to after the next", 1.5, 2.5, {1.0, 2.0}},
      {"a spectrum starting at the later time is left out", 1.0, 2.0, {1.0}},
      {"the last spectrum starting inside the window belongs to it", 1.5, 9.0, {1.0, 2.0, 3.0}},
      {"within one spectrum's time", 2.5, 2.6, {2.0}},
      {"bounds in either order", 2.6, 2.5, {2.0}},
      {"an empty window answers the spectrum at its middle", 2.0, 2.0, {2.0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowTimes(c.t1, c.t2), c.starts) << c.what;
    // Read in one request, without an index held before: the same spectra, and the same index.
    ASSERT_TRUE(context().refreshObject(selection_));
    std::vector<double> wide;
    for (FragmentSpectrum* spectrum : selection_->fragmentSpectraOfWideTimeWindow(c.t1, c.t2).value_or(std::vector<FragmentSpectrum*>{}))
      wide.push_back(*spectrum->startX2());
    EXPECT_EQ(wide, c.starts) << c.what << ", in one request";
    // The wide read leaves the complete index of three behind, even when the window itself
    // answered a single spectrum.
    EXPECT_EQ(selection_->fragmentSpectrumIndex()->spectrumIDs,
              (std::vector<ManagedObjectID>{spectra_[0]->objectID(), spectra_[1]->objectID(), spectra_[2]->objectID()}))
        << c.what;
    EXPECT_EQ(selection_->fragmentChromatogramDeltaTimeMin(), 1.0) << c.what;
  }
  // For an empty window the ID query answers no spectrum, unlike the spectrum query above, which
  // falls back to the one at the middle.
  EXPECT_EQ(selection_->fragmentSpectrumIDsBetweenTimeAndTime(2.0, 2.0)->size(), 0u);
  EXPECT_EQ(selection_->fragmentSpectrumIDsBetweenTimeAndTime(1.5, 9.0)->size(), 3u);
  // A missing bound gives nullopt, which callers can tell from a window without spectra.
  EXPECT_EQ(selection_->fragmentSpectrumIDsBetweenTimeAndTime(std::nullopt, 2.0), std::nullopt);
  EXPECT_EQ(selection_->fragmentSpectraBetweenTimeAndTime(1.0, std::nullopt), std::nullopt);
  EXPECT_EQ(selection_->fragmentSpectraOfWideTimeWindow(1.0, std::nullopt), std::nullopt);
}

TEST_F(PrecursorSelectionTest, DescriptionShowsTheIsolationOffsets) {
  struct Case {
    std::optional<double> lower, upper;
    std::string text;
  };
  // Equal offsets are written once with a plus-minus sign, unequal ones as lower and upper with a
  // comma at the end. When both are zero or missing nothing is added, and a single missing one
  // counts as 0. The m/z is rounded to two decimals, 1234.5678 becoming 1 234.57.
  const Case cases[] = {
      {0.5, 0.5, "1 234.57\u00B10.5"},          {0.5, 1.5, "1 234.57-0.5+1.5,"},      {0.0, 0.0, "1 234.57"},
      {std::nullopt, std::nullopt, "1 234.57"}, {std::nullopt, 2.0, "1 234.57-0+2,"},
  };
  for (const Case& c : cases) {
    selection_->setMz(1234.5678);
    selection_->setSelectionLowerOffset(c.lower);
    selection_->setSelectionUpperOffset(c.upper);
    EXPECT_EQ(selection_->description(), c.text);
  }
}

TEST_F(PrecursorSelectionTest, ArchivedByReference) {
  KeyedArchiver archiver;
  // Only a reference is stored, so decoding in the same context gives back the very same object,
  // not a copy.
  selection_->encodeWithCoder(archiver);
  const Data bytes = archiver.encodedData();
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(bytes);
  ASSERT_TRUE(unarchiver.has_value()) << unarchiver.error().description();
  EXPECT_EQ(PrecursorSelection::initWithCoder(*unarchiver, context()), selection_);

  // The archive stays as it was; once the deletion is saved, its reference leads to nothing and
  // decoding answers null.
  ASSERT_TRUE(context().deleteObject(selection_).has_value());
  save();
  EXPECT_EQ(PrecursorSelection::initWithCoder(*unarchiver, context()), nullptr) << "a deleted selection";
  KeyedArchiver foreign;
  // Written by hand under the key the decoder reads, with a store identifier of its own, so the
  // reference is well formed but belongs to no object here.
  foreign.encodeUrl(PrecursorSelection::precursorURIKey,
                    Url{"tessivane-store://00000000-0000-0000-0000-000000000000/PrecursorSelection/p1"});
  const Data foreignBytes = foreign.encodedData();
  Expected<KeyedUnarchiver> foreignArchive = KeyedUnarchiver::create(foreignBytes);
  ASSERT_TRUE(foreignArchive.has_value());
  EXPECT_EQ(PrecursorSelection::initWithCoder(*foreignArchive, context()), nullptr) << "another store";
}

TEST_F(PrecursorSelectionTest, FragmentSpectrumElementCarriesOnePrecursorPerSelection) {
  FragmentSpectrum* spectrum = spectra_[1];
  // The spectrum now has two selections, hence two precursor elements below.
  ASSERT_TRUE(spectrum->mutablePrecursorSelections().insert(other_).has_value());
  spectrum->setCollisionEnergy(27.5);
  // Set to 3 on purpose: the element must still state level 2.
  spectrum->setFragmentationLevel(3);
  const XMLElement element = spectrum->mzMLElementWithAttributesPrecursorAttributes({{"index", "4"}, {"id", "scan=4"}},
                                                                                    {{"spectrumRef", "scan=3"}});
  EXPECT_EQ(element.children()[1].attribute("value"), "2") << "every fragment spectrum is ms level 2";
  const XMLElement* list = element.firstChild("precursorList");
  // Stops the test here if the list is missing, since the next lines dereference it.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->attribute("count"), "2");
  ASSERT_EQ(list->children().size(), 2u);
  for (const XMLElement& precursor : list->children()) {
    // The second argument's attributes are repeated on each precursor; the shorter call further
    // down passes none, so there they stay empty.
    EXPECT_EQ(precursor.attributes(), (std::vector<XMLElement::Attribute>{{"spectrumRef", "scan=3"}}));
    EXPECT_EQ(precursor.firstChild("activation")->children()[1].attribute("value"), "27.5");
  }
  const XMLElement plain = spectrum->mzMLElementWithAttributes({});
  for (const XMLElement& precursor : plain.firstChild("precursorList")->children())
    EXPECT_TRUE(precursor.attributes().empty());
  // A spectrum without selections gets no list element at all, rather than one with a count of 0.
  FragmentSpectrum* lone = newFragmentSpectrum(run_, 4.0, {});
  EXPECT_EQ(lone->mzMLElementWithAttributes({}).firstChild("precursorList"), nullptr)
      << "mzML has no empty precursor list";
}

}  // namespace
}  // namespace tessivane
