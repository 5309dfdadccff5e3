// The fragment traces of stage 1 read once per window for all fragments: each trace as the window's
// own extraction gives it, whether one thread takes them all or many take them at once (the later
// ones summing the window's spectra beside the first), and with spectrum files that are missing
// or cannot be decoded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/markers/ExistingObjectLookups.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "operations/OperationContext.h"
#include "operations/correlation/CorrelationStageTest.h"
#include "operations/correlation/FragmentCharacteristics.h"
#include "operations/correlation/WindowFragmentTraces.h"

namespace tessivane {
namespace {

class WindowFragmentTracesTest : public testing::CorrelationStageTest {
protected:
  void SetUp() override {
    CorrelationStageTest::SetUp();
    const testing::ParallelFragmentationRunSpec spec = testing::ParallelFragmentationRunSpec::tiny();
    Expected<testing::ParallelFragmentationRun> built = testing::buildParallelFragmentationRun(context(), library(), spec);
    ASSERT_TRUE(built.has_value()) << built.error().description();
    run_ = *built;
    Expected<MarkerFragmentGroup*> group = testing::makeParallelFragmentationMarkers(context(), spec, {0, 1}, 2);
    ASSERT_TRUE(group.has_value()) << group.error().description();
    save();
    const std::shared_ptr<const SpectrumModel> model = run_.run->fragmentSpectrumModel();
    for (const std::shared_ptr<MarkerFragment>& fragment : (*group)->fragmentList())
      fragments_.push_back({fragment->id(), FragmentCharacteristics::mzWindowOfFragment(model.get(), fragment->mzValue())});
    timeSpan_ = run_.run->timeSpan();
    for (const PrecursorSelection* window : run_.windows) windowIDs_.push_back(window->objectID());
  }

  // The file of the spectrum at index of the window at position.
  std::filesystem::path fileOf(std::size_t position, std::size_t index) {
    const std::optional<std::string> path = run_.fragmentSpectra[position][index]->dataFileRelativePath();
    EXPECT_TRUE(path.has_value());
    Expected<std::filesystem::path> file = library().URLForRelativePath(path.value_or(""));
    EXPECT_TRUE(file.has_value());
    return file.value_or(std::filesystem::path());
  }

  // work(window, fragment) for every pair, in a working context of the calling thread.
  template <typename Work> void eachPair(std::size_t fragment, Work work) {
    std::unique_ptr<ManagedObjectContext> own = newOperationContext(context());
    (void)own->performAndWait([&] {
      for (const ManagedObjectID& windowID : windowIDs_) {
        PrecursorSelection* window = existingPrecursorSelection(*own, windowID);
        ASSERT_NE(window, nullptr);
        work(*window, fragment);
        own->reset();
      }
    });
  }

  // Every fragment's trace in every window as the window's own extraction gives it, by fragment.
  std::vector<std::vector<FragmentCharacteristics::ExtractedTrace>> tracesAlone() {
    std::vector<std::vector<FragmentCharacteristics::ExtractedTrace>> alone(fragments_.size());
    for (std::size_t fragment = 0; fragment < fragments_.size(); ++fragment)
      eachPair(fragment, [&](PrecursorSelection& window, std::size_t f) {
        alone[f].push_back(FragmentCharacteristics::extractedTrace(window, fragments_[f].mzWindow, timeSpan_));
      });
    return alone;
  }

  void expectTracesAlone(const std::vector<std::vector<FragmentCharacteristics::ExtractedTrace>>& taken,
                         const std::vector<std::vector<FragmentCharacteristics::ExtractedTrace>>& alone) {
    ASSERT_EQ(taken.size(), alone.size());
    for (std::size_t fragment = 0; fragment < alone.size(); ++fragment) {
      ASSERT_EQ(taken[fragment].size(), alone[fragment].size());
      for (std::size_t window = 0; window < alone[fragment].size(); ++window) {
        SCOPED_TRACE(::testing::Message() << "fragment " << fragment << ", window " << window);
        EXPECT_EQ(taken[fragment][window].points, alone[fragment][window].points);
        EXPECT_EQ(taken[fragment][window].maxIndex, alone[fragment][window].maxIndex);
        EXPECT_EQ(taken[fragment][window].maxSpectrumID, alone[fragment][window].maxSpectrumID);
      }
    }
  }

  // Every fragment's traces taken from traces, each fragment on a thread of its own when asked.
  std::vector<std::vector<FragmentCharacteristics::ExtractedTrace>> tracesTaken(WindowFragmentTraces& traces,
                                                                                 bool threadPerFragment) {
    std::vector<std::vector<FragmentCharacteristics::ExtractedTrace>> taken(fragments_.size());
    const auto take = [&](std::size_t fragment) {
      eachPair(fragment, [&](PrecursorSelection& window, std::size_t f) {
        taken[f].push_back(traces.takeTrace(window, fragments_[f].fragmentID, fragments_[f].mzWindow, timeSpan_));
      });
    };
    if (!threadPerFragment) {
      for (std::size_t fragment = 0; fragment < fragments_.size(); ++fragment) take(fragment);
      return taken;
    }
    std::vector<std::thread> threads;
    for (std::size_t fragment = 0; fragment < fragments_.size(); ++fragment) threads.emplace_back(take, fragment);
    for (std::thread& thread : threads) thread.join();
    return taken;
  }

  testing::ParallelFragmentationRun run_;
  std::vector<WindowFragmentTraces::FragmentMzWindow> fragments_;
  std::vector<ManagedObjectID> windowIDs_;
  Interval timeSpan_;
};

TEST_F(WindowFragmentTracesTest, EveryTraceIsTheWindowsOwnExtractionTakenByOneThreadOrMany) {
  ASSERT_GE(fragments_.size(), 6u);
  const auto alone = tracesAlone();
  for (const bool threadPerFragment : {false, true}) {
    SCOPED_TRACE(threadPerFragment ? "a thread per fragment" : "one thread");
    WindowFragmentTraces traces(delegate_.services(), fragments_, timeSpan_);
    expectTracesAlone(tracesTaken(traces, threadPerFragment), alone);
  }
}

TEST_F(WindowFragmentTracesTest, SpectraWhoseFilesAreMissingOrDamagedAreReadAsOnTheirOwn) {
  std::filesystem::remove(fileOf(0, 3));
  std::ofstream(fileOf(0, 5), std::ios::binary | std::ios::trunc) << "not points";
  std::ofstream(fileOf(1, 7), std::ios::binary | std::ios::trunc).flush();
  const auto alone = tracesAlone();
  for (const bool threadPerFragment : {false, true}) {
    SCOPED_TRACE(threadPerFragment ? "a thread per fragment" : "one thread");
    WindowFragmentTraces traces(delegate_.services(), fragments_, timeSpan_);
    expectTracesAlone(tracesTaken(traces, threadPerFragment), alone);
  }
}

// A spectrum described by a model of its own is read by that model, not the run's; a window that
// holds its time index already reads its spectra as loaded objects. Both as on their own.
TEST_F(WindowFragmentTracesTest, SpectraWithAModelOfTheirOwnAndIndexedWindowsAreReadAsOnTheirOwn) {
  const auto runModelAlone = tracesAlone();
  auto own = std::make_shared<SpectrumModel>(*run_.run->fragmentSpectrumModel());
  std::vector<double> coefficients = own->xAxisModelCoefficients();
  ASSERT_FALSE(coefficients.empty());
  for (double& coefficient : coefficients) coefficient *= 1.001;
  own->setXAxisModelCoefficients(std::move(coefficients));
  const std::vector<FragmentSpectrum*>& spectra = run_.fragmentSpectra[0];
  for (std::size_t index = spectra.size() / 3; index < 2 * spectra.size() / 3; index += 2)
    spectra[index]->setMySpectrumModel(own);
  save();
  const auto alone = tracesAlone();
  bool changed = false;
  for (std::size_t fragment = 0; fragment < alone.size(); ++fragment)
    changed = changed || alone[fragment][0].points != runModelAlone[fragment][0].points;
  ASSERT_TRUE(changed) << "the own model changes nothing in the fixture";

  WindowFragmentTraces traces(delegate_.services(), fragments_, timeSpan_);
  expectTracesAlone(tracesTaken(traces, false), alone);

  WindowFragmentTraces indexed(delegate_.services(), fragments_, timeSpan_);
  std::vector<std::vector<FragmentCharacteristics::ExtractedTrace>> taken(fragments_.size());
  for (std::size_t fragment = 0; fragment < fragments_.size(); ++fragment)
    eachPair(fragment, [&](PrecursorSelection& window, std::size_t f) {
      ASSERT_NE(window.fragmentSpectrumIndex(), nullptr);
      taken[f].push_back(indexed.takeTrace(window, fragments_[f].fragmentID, fragments_[f].mzWindow, timeSpan_));
    });
  expectTracesAlone(taken, alone);
}

// A spectrum deleted between the fetch of the window's spectra and the read of its points gives no
// point, as one deleted before the fetch. Named pipes in place of two spectra's files hold the read:
// the first shows that the fetch is done, the second holds the reading while the first spectrum goes.
TEST_F(WindowFragmentTracesTest, ASpectrumDeletedAfterTheFetchIsSkipped) {
  const std::filesystem::path deletedFile = fileOf(0, 2);
  const std::filesystem::path holdingFile = fileOf(0, 5);
  const ManagedObjectID deletedID = run_.fragmentSpectra[0][2]->objectID();
  for (const std::filesystem::path& file : {deletedFile, holdingFile}) {
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
  }
  // Lets a reader that waits on the pipe go on (it then finds no regular file); false without one.
  const auto releaseReaderOf = [](const std::filesystem::path& pipe) {
    const int descriptor = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    ::close(descriptor);
    return true;
  };
  std::atomic<bool> released = false;
  std::atomic<bool> finished = false;
  std::thread releaser([&] {
    while (!finished) {
      if (released) {
        releaseReaderOf(deletedFile);
        releaseReaderOf(holdingFile);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  WindowFragmentTraces traces(delegate_.services(), fragments_, timeSpan_);
  FragmentCharacteristics::ExtractedTrace taken;
  std::atomic<bool> read = false;
  std::thread reader([&] {
    eachPair(0, [&](PrecursorSelection& window, std::size_t f) {
      if (window.objectID() == windowIDs_[0])
        taken = traces.takeTrace(window, fragments_[f].fragmentID, fragments_[f].mzWindow, timeSpan_);
    });
    read = true;
  });
  const std::chrono::seconds limit{60};
  const auto readerWaitsOnTheFirstPipe = [&] { return releaseReaderOf(deletedFile); };
  EXPECT_TRUE(MainQueue::shared().runUntil(readerWaitsOnTheFirstPipe, limit, std::chrono::milliseconds(1)));
  std::unique_ptr<ManagedObjectContext> deleting = newStoreOperationContext(context());
  ASSERT_NE(deleting, nullptr);
  Expected<void> deleted = deleting->performAndWait([&] {
    Expected<ManagedObject*> spectrum = deleting->existingObjectWithID(deletedID);
    ASSERT_TRUE(spectrum.has_value());
    ASSERT_TRUE(deleting->deleteObject(*spectrum).has_value());
    ASSERT_TRUE(deleting->save().has_value());
  });
  EXPECT_TRUE(deleted.has_value());
  released = true;
  EXPECT_TRUE(MainQueue::shared().runUntil([&] { return read.load(); }, limit));
  reader.join();

  const auto alone = tracesAlone();
  finished = true;
  releaser.join();
  EXPECT_EQ(taken.points, alone[0][0].points);
  EXPECT_EQ(taken.maxIndex, alone[0][0].maxIndex);
  EXPECT_EQ(taken.maxSpectrumID, alone[0][0].maxSpectrumID);
}

}  // namespace
}  // namespace tessivane
