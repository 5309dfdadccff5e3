// PrecursorScoringTest - the stores of the tests of stage 4 and its parts: a named run with a named
// marker fragment group and scripted time points on it (PrecursorScoringTest), or the tiny
// generated parallel-fragmentation run (TinyRunCorrelationTest).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "support/stored/ParallelFragmentationRun.h"
#include "operations/correlation/CorrelationStageTest.h"
#include "operations/correlation/CorrelationTimePoint.h"

namespace tessivane::testing {

class PrecursorScoringTest : public CorrelationStageTest {
protected:
  void SetUp() override {
    CorrelationStageTest::SetUp();
    run = newRun();
    run->setChromatogramName("run A");
    fragmentGroup = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    fragmentGroup->setName("heavy");
    save();
  }

  // Time points at times 0, 1, 2, ... each with one fragment peak of a fresh environment.
  std::vector<CorrelationTimePoint> timePoints(std::size_t count) const {
    std::vector<CorrelationTimePoint> made;
    for (std::size_t i = 0; i < count; ++i) {
      CorrelationTimePoint point{static_cast<double>(i), {}};
      point.correlatedFragmentPeaks.push_back(ChromatographicFragmentPeak{
          FragmentCharacteristics(fragmentGroup->objectID(), Uuid::random(), run->objectID()), 0, {}, {0.0, 1.0}});
      made.push_back(std::move(point));
    }
    return made;
  }

  Chromatogram* run = nullptr;
  MarkerFragmentGroup* fragmentGroup = nullptr;
};

class TinyRunCorrelationTest : public CorrelationStageTest {
protected:
  void SetUp() override {
    CorrelationStageTest::SetUp();
    spec = ParallelFragmentationRunSpec::tiny();
    Expected<ParallelFragmentationRun> made = buildParallelFragmentationRun(context(), library(), spec);
    ASSERT_TRUE(made.has_value()) << made.error().description();
    built = *made;
  }

  ParallelFragmentationRunSpec spec;
  ParallelFragmentationRun built;
};

}  // namespace tessivane::testing
