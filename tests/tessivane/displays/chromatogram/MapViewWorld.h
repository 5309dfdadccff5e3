// MapViewWorld - what the map display tests share: a store with the system's model, a synthetic
// run of three ions at known m/z and time, the registered pane kinds, a small injected screen, and
// a fill of map data that counts what it is asked and can be held back until released.
#pragma once

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundations/FoundationsArchiveTypes.h"
#include "platform/settings/UserDefaults.h"
#include "stored/ChromatogramMap.h"
#include "stored/StoredArchiveTypes.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/gui/GuiTestSupport.h"
#include "support/gui/ScopedPaneKinds.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/stored/RunStoreTest.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/application/RegisteredDefaults.h"
#include "tessivane/displays/chromatogram/ChromatogramPaneKinds.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/ui/Appearance.h"

namespace tessivane::testing {

// A fill that makes the map of its job with every cell at cellValue, once its gate opens.
class ScriptedFill final : public MapDataFilling {
public:
  // rising: the cells rise from cellValue / columns in the first column to cellValue in the last.
  // empty: the fill delivers no map.
  ScriptedFill(MapDataFillJob job, float cellValue, bool rising, std::shared_future<void> gate, bool empty = false)
      : job_(std::move(job)), cellValue_(cellValue), rising_(rising), empty_(empty), gate_(std::move(gate)) {}
  const std::optional<ChromatogramMapData>& filledMapData() const override { return map_; }
  const MapDataFillJob& job() const { return job_; }

protected:
  void main() override {
    if (gate_.valid()) gate_.wait();
    if (empty_) return;
    const MapSize size = job_.mapSizeOfInterest;
    std::vector<float> cells;
    for (std::uint64_t row = 0; row < size.height; ++row) {
      for (std::uint64_t column = 0; column < size.width; ++column)
        cells.push_back(rising_ ? cellValue_ * static_cast<float>(column + 1) / static_cast<float>(size.width)
                                : cellValue_);
      cells.push_back(-3.4028234663852886e38f);
    }
    map_ = ChromatogramMapData{job_.dataRangeOfInterest, size, std::move(cells)};
  }

private:
  MapDataFillJob job_;
  float cellValue_;
  bool rising_;
  bool empty_;
  std::shared_future<void> gate_;
  std::optional<ChromatogramMapData> map_;
};

class MapViewWorld : public RunStoreTest {
protected:
  static constexpr MapView_DisplayManager::ScreenPixels screen{100.0, 200.0};

  void SetUp() override {
    RunStoreTest::SetUp();
    registerFoundationsArchiveTypes();
    registerStoredArchiveTypes();
    UserDefaults::standard().registerDefaults(RegisteredDefaults::dictionary());
    paneEnvironment = testPaneEnvironment(&context());
    registerChromatogramPaneKinds(paneKinds_.registry());
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
  }

  void TearDown() override {
    openGate();
    QTest::qWait(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate_.terminationActivityCounter().isIdle(); }, guiWaitLimitMs));
    delegate_.services().registry<RunOperationRegistry>().registerMapDataFiller(nullptr);
    QApplication::processEvents();
  }

  // Three ions of height 1000: m/z 402 at 5 min, 405 at 10 min, 408 at 15 min, over 400 to 410 m/z
  // and 0.1 to 20 min, in a run of 20 minutes.
  Chromatogram* threePeakRun() {
    SyntheticRunSpec spec;
    spec.startTimes = evenStartTimes(200, 0.1, 0.1);
    spec.grid = MzGrid{400.0, 0.01, 1000};
    spec.ions = {SyntheticIon{.mz = 402.0, .apexTime = 5.0, .timeSigma = 0.5},
                 SyntheticIon{.mz = 405.0, .apexTime = 10.0, .timeSigma = 0.5},
                 SyntheticIon{.mz = 408.0, .apexTime = 15.0, .timeSigma = 0.5}};
    Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
    EXPECT_TRUE(built.has_value()) << built.error().description();
    if (!built) return nullptr;
    built->run->setDuration(20.0);
    // Acquired spectra, as an import marks them: a pane that stops showing one keeps it.
    for (Spectrum* spectrum : built->spectra) spectrum->setIsPermanent(true);
    save();
    return built->run;
  }

  // Fills in place of the operations layer: every job is kept; with a closed gate they wait.
  void useScriptedFills(float cellValue = 100.0f, bool rising = false) {
    delegate_.services().registry<RunOperationRegistry>().registerMapDataFiller(
        [this, cellValue, rising](MapDataFillJob job) -> std::shared_ptr<MapDataFilling> {
          std::lock_guard lock(jobsLock_);
          jobs_.push_back(job);
          auto fill = std::make_shared<ScriptedFill>(std::move(job), cellValue, rising, gate_);
          fills_.push_back(fill);
          return fill;
        });
  }
  void closeGate() {
    gatePromise_ = std::make_unique<std::promise<void>>();
    gate_ = gatePromise_->get_future().share();
  }
  void openGate() {
    if (gatePromise_) gatePromise_->set_value();
    gatePromise_.reset();
    gate_ = {};
  }
  std::size_t fillCount() {
    std::lock_guard lock(jobsLock_);
    return jobs_.size();
  }
  MapDataFillJob job(std::size_t index) {
    std::lock_guard lock(jobsLock_);
    return jobs_.at(index);
  }
  std::shared_ptr<ScriptedFill> fill(std::size_t index) {
    std::lock_guard lock(jobsLock_);
    return fills_.at(index);
  }

  std::shared_ptr<MapView_DisplayManager> newManager(Chromatogram* run) {
    auto manager =
        makeManager<MapView_DisplayManager>(paneEnvironment, std::string(MapView_DisplayManager::mapViewNib), run);
    manager->setScreenPixelsSource([] { return screen; });
    return manager;
  }

  static bool extractionsDone(const MapView_DisplayManager& manager) {
    return QTest::qWaitFor([&] { return manager.currentDataExtractionOperation() == nullptr; }, guiWaitLimitMs);
  }

  // What the test's panes get.
  PaneEnvironment paneEnvironment;

private:
  // The hooks this test sets, put back as they were before it (its kinds too).
  ScopedPaneKinds paneKinds_;
  std::mutex jobsLock_;
  std::vector<MapDataFillJob> jobs_;
  std::vector<std::shared_ptr<ScriptedFill>> fills_;
  std::unique_ptr<std::promise<void>> gatePromise_;
  std::shared_future<void> gate_;
};

}  // namespace tessivane::testing
