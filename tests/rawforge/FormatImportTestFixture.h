// FormatImportTestFixture - a store, a data library and a queue for the tests of the imports of
// the XML formats, with what the tests read back: the stored spectra in a form that compares across
// imports and formats, counts of entities, and a progress window that records what it hears.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundations/protocols/ImportManager.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "rawforge/MzMLTestRun.h"
#include "rawforge/SlicedFormatImportOperation.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "support/TemporaryFolder.h"
#include "support/stored/SpectrumStoreFixture.h"
#include "support/operations/RegisteredRunOperations.h"

namespace tessivane::testing {

inline constexpr std::int64_t separationNotCharacterizedCode = 27;
inline constexpr std::int64_t spectraLeftOutCode = 31;
inline constexpr std::int64_t firstMapNotMadeCode = 30;

// What a stored spectrum holds, in a form that compares across imports.
struct StoredSpectrum {
  bool fragment = false;
  double startX2 = 0;
  double endX2 = 0;
  std::optional<bool> polarity;
  std::optional<bool> centroided;
  std::string fileName;
  std::vector<XYPoint> points;
  std::vector<double> precursorMZs;
  std::vector<std::optional<std::int32_t>> precursorCharges;  // of the selections in the order of their m/z
};

class FormatImportTestFixture : public SpectrumStoreFixture {
protected:
  void SetUp() override {
    SpectrumStoreFixture::SetUp();
    runOperations_.emplace(delegate.services());
    service_ = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::privateQueue);
    service_->setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
    service_->setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  }

  std::filesystem::path writeFile(const std::string& name, const std::string& text) {
    std::filesystem::path path = folder_.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Imports file with a new operation of the type (or the one given), in one slice unless the
  // sizes say otherwise, and waits for it.
  template <typename ImportOperation>
  std::shared_ptr<ImportOperation> importWith(const std::filesystem::path& file, SlicedFormatImportOperation::Sizes sizes = {},
                                              std::shared_ptr<ImportOperation> operation = nullptr) {
    Expected<std::string> folder = library().createDataFolderForChromatogramWithBaseName(file.stem().string());
    EXPECT_TRUE(folder.has_value());
    lastFolder_ = folder.value_or("");
    if (!operation) operation = std::make_shared<ImportOperation>();
    if (!sizes.numberOfSlices) sizes.numberOfSlices = 1;
    operation->setSizes(sizes);
    operation->setFileURL(file);
    operation->setRelativeDataFolderPath(*folder);
    operation->setDataStore(delegate.persistentStoreCoordinator());
    operation->setServiceContext(service_.get());
    // The main queue is served meanwhile: the deletion of a given-up import tells the main context.
    operation->setCompletionBlock([] { MainQueue::shared().post([] {}); });
    EXPECT_TRUE(queue_.addOperation(operation).has_value());
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::minutes(10)));
    return operation;
  }

  // Every spectrum of the store, in time order (fragments after MS1 spectra of the same time).
  std::vector<StoredSpectrum> storedSpectra() {
    std::vector<StoredSpectrum> spectra;
    (void)context().performAndWait([&] {
      context().reset();
      Expected<ObjectList> found = context().executeFetchRequest(FetchRequest{.entityName = std::string(Spectrum::entityName)});
      ASSERT_TRUE(found.has_value());
      for (ManagedObject* object : *found) {
        auto* spectrum = static_cast<Spectrum*>(object);
        StoredSpectrum stored;
        stored.fragment = dynamic_cast<FragmentSpectrum*>(spectrum) != nullptr;
        stored.startX2 = spectrum->startX2().value_or(-1);
        stored.endX2 = spectrum->endX2().value_or(-1);
        stored.polarity = spectrum->polarity();
        stored.centroided = spectrum->centroided();
        stored.fileName = std::filesystem::path(spectrum->dataFileRelativePath().value_or("")).filename().string();
        stored.points = spectrum->dataArray();
        if (stored.fragment) {
          std::vector<std::pair<double, std::optional<std::int32_t>>> selections;
          for (PrecursorSelection* selection : static_cast<FragmentSpectrum*>(spectrum)->precursorSelections())
            selections.emplace_back(selection->mz().value_or(0), selection->charge());
          std::sort(selections.begin(), selections.end());
          for (const auto& [mz, charge] : selections) {
            stored.precursorMZs.push_back(mz);
            stored.precursorCharges.push_back(charge);
          }
        }
        spectra.push_back(std::move(stored));
      }
    });
    std::sort(spectra.begin(), spectra.end(), [](const StoredSpectrum& a, const StoredSpectrum& b) {
      return std::tie(a.startX2, a.fragment) < std::tie(b.startX2, b.fragment);
    });
    return spectra;
  }

  // The errors of an import but the characterisation's and the first map's, which the small runs of
  // the tests fail (each is recorded and the import goes on), and the count of the spectra left
  // out, which the runs of MS3 spectra hold on purpose: the tests of those look at errors() and
  // errorsOfCode().
  static std::vector<Error> importErrors(const Operation& operation) {
    std::vector<Error> errors = operation.errors();
    std::erase_if(errors, [](const Error& error) {
      return error.code() == separationNotCharacterizedCode || error.code() == firstMapNotMadeCode ||
             error.code() == spectraLeftOutCode;
    });
    return errors;
  }
  static std::vector<Error> errorsOfCode(const Operation& operation, std::int64_t code) {
    std::vector<Error> errors = operation.errors();
    std::erase_if(errors, [code](const Error& error) { return error.code() != code; });
    return errors;
  }
  static std::string firstDescription(const std::vector<Error>& errors) {
    return errors.empty() ? std::string() : errors.front().description();
  }

  std::size_t count(std::string_view entity) {
    std::size_t number = 0;
    (void)context().performAndWait([&] {
      FetchRequest request{.entityName = std::string(entity)};
      request.resultType = FetchRequest::ResultType::count;
      Expected<std::size_t> counted = context().countForFetchRequest(request);
      number = counted.value_or(999);
    });
    return number;
  }

  std::optional<bool> parallelFragmentation() {
    std::optional<bool> flag;
    (void)context().performAndWait([&] {
      context().reset();
      Expected<ObjectList> found = context().executeFetchRequest(FetchRequest{.entityName = std::string(Chromatogram::entityName)});
      if (found && found->size() == 1) flag = static_cast<Chromatogram*>(found->front())->parallelFragmentation();
    });
    return flag;
  }

  // Compares the spectra of a run imported in one slice (whole) and in many (parts): they differ only
  // in their file names and in the end times of the spectra that end a slice, which come from the
  // text after it in single precision. Answers the number of slices the parts came from.
  static std::size_t expectSameRunFromSlices(const std::vector<StoredSpectrum>& whole,
                                             const std::vector<StoredSpectrum>& parts) {
    EXPECT_EQ(parts.size(), whole.size());
    std::set<std::string> slicesSeen;
    for (std::size_t i = 0; i < std::min(whole.size(), parts.size()); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(parts[i].fragment, whole[i].fragment);
      EXPECT_EQ(parts[i].startX2, whole[i].startX2);
      EXPECT_FLOAT_EQ(static_cast<float>(parts[i].endX2), static_cast<float>(whole[i].endX2));
      EXPECT_EQ(parts[i].precursorMZs, whole[i].precursorMZs);
      EXPECT_EQ(parts[i].points.size(), whole[i].points.size());
      for (std::size_t p = 0; p < std::min(whole[i].points.size(), parts[i].points.size()); ++p) {
        EXPECT_DOUBLE_EQ(parts[i].points[p].x, whole[i].points[p].x);
        EXPECT_DOUBLE_EQ(parts[i].points[p].y, whole[i].points[p].y);
      }
      slicesSeen.insert(parts[i].fileName.substr(0, parts[i].fileName.rfind('-')));
    }
    return slicesSeen.size();
  }

  // No chromatogram, spectrum or precursor selection in the store, and no folder of the last import.
  void expectNothingStored() {
    EXPECT_EQ(count(Chromatogram::entityName), 0u);
    EXPECT_EQ(count(Spectrum::entityName), 0u);
    EXPECT_EQ(count("PrecursorSelection"), 0u);
    EXPECT_FALSE(std::filesystem::exists(inLibrary(lastFolder_)));
  }

  // The points expected of arrays on a grid of 0.01: the zero intensities dropped, m/z values on
  // the grid, intensities in single precision.
  static void expectPoints(const StoredSpectrum& stored, const MzMLTestSpectrum& written) {
    std::vector<std::pair<double, double>> expected;
    for (std::size_t i = 0; i < written.mz.size(); ++i)
      if (written.intensity[i] != 0) expected.emplace_back(written.mz[i], written.intensity[i]);
    ASSERT_EQ(stored.points.size(), expected.size()) << "at time " << stored.startX2;
    // Single precision: a point after a gap is stored offset by twice the largest intensity.
    double largest = 0;
    for (const auto& point : expected) largest = std::max(largest, point.second);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(stored.points[i].x, expected[i].first, 0.005) << i;
      EXPECT_NEAR(stored.points[i].y, expected[i].second, 3 * largest * 1.2e-7) << i;
    }
  }

  TemporaryFolder folder_{"format-import"};
  std::unique_ptr<ManagedObjectContext> service_;
  OperationQueue queue_;
  std::string lastFolder_;
  std::optional<testing::RegisteredRunOperations> runOperations_;
};

// Records what the import reports, and cancels the import when a report matches cancelWhen.
class RecordingImportManager final : public ImportManager {
public:
  void openProgressManager() override {}
  void closeProgressManager() override {}
  void updateProgressManager(Value::Dictionary values) override {
    std::lock_guard lock(mutex);
    if (cancelWhen && operation != nullptr && cancelWhen(values)) operation->cancel();
    reports.push_back(std::move(values));
  }
  // The "info" texts in the order they came.
  std::vector<std::string> infos() {
    std::lock_guard lock(mutex);
    std::vector<std::string> texts;
    for (const Value::Dictionary& report : reports)
      if (auto info = report.find("info"); info != report.end() && info->second.stringValue() != nullptr)
        texts.push_back(*info->second.stringValue());
    return texts;
  }
  std::mutex mutex;
  std::vector<Value::Dictionary> reports;
  std::function<bool(const Value::Dictionary&)> cancelWhen;
  Operation* operation = nullptr;
};

inline bool reportsInfo(const Value::Dictionary& values, std::string_view text) {
  auto info = values.find("info");
  return info != values.end() && info->second.stringValue() != nullptr && *info->second.stringValue() == text;
}

}  // namespace tessivane::testing
