// CorrelationStoreTest - a store with a marker fragment group, a run with one fragmentation window
// and a fragment spectrum of it: the objects that the correlation's records name by object ID.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stored/MarkerFragmentGroup.h"
#include "support/stored/RunStoreTest.h"
#include "operations/correlation/FragmentCharacteristics.h"

namespace tessivane::testing {

class CorrelationStoreTest : public RunStoreTest {
protected:
  void SetUp() override {
    RunStoreTest::SetUp();
    group = *context().insertNewObject<MarkerFragmentGroup>("MarkerFragmentGroup");
    run = newRun();
    window = newSelection(run, 612.5);
    spectrum = newFragmentSpectrum(run, 12.0, {window});
    save();
  }

  // A characterised fragment: three points, a noise level of two entries, the spectrum.
  FragmentCharacteristics characterised() const {
    FragmentCharacteristics record(group->objectID(), Uuid::random(), window->objectID());
    record.noiseFilteredFragChromData = chromatogramBytes({{10.0, 0.0}, {10.5, 120.25}, {11.0, 3.5}});
    NoiseLevel noise;
    noise.setNoiseLevels({{10.0, 1.5}, {11.0, 2.5}});
    record.fragChromNoiseLevel = noise;
    record.fragmentSpectrumIDWithMaxIntensity = spectrum->objectID();
    return record;
  }

  static Data chromatogramBytes(const std::vector<std::pair<double, double>>& points) {
    Data bytes(points.size() * FragmentCharacteristics::bytesPerPoint);
    for (std::size_t i = 0; i < points.size(); ++i) {
      std::memcpy(bytes.data() + 16 * i, &points[i].first, 8);
      std::memcpy(bytes.data() + 16 * i + 8, &points[i].second, 8);
    }
    return bytes;
  }

  static void expectSameFields(const FragmentCharacteristics& read, const FragmentCharacteristics& written) {
    EXPECT_EQ(read.fragmentGroupID, written.fragmentGroupID);
    EXPECT_EQ(read.fragmentID, written.fragmentID);
    EXPECT_EQ(read.precursorID, written.precursorID);
    EXPECT_EQ(read.noiseFilteredFragChromData, written.noiseFilteredFragChromData);
    EXPECT_EQ(read.fragChromNoiseLevel, written.fragChromNoiseLevel);
    EXPECT_EQ(read.fragmentSpectrumIDWithMaxIntensity, written.fragmentSpectrumIDWithMaxIntensity);
  }

  MarkerFragmentGroup* group = nullptr;
  Chromatogram* run = nullptr;
  PrecursorSelection* window = nullptr;
  FragmentSpectrum* spectrum = nullptr;
};

}  // namespace tessivane::testing
