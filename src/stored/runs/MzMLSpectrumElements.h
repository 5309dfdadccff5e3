// MzMLSpectrumElements - the mzML 1.1 `spectrum` element of an MS1 or fragment spectrum, the
// `precursor` element of a precursor selection and the `chromatogram` element of a run's total ion
// current, built from plain values.
//
// The export of a run owns the document; it asks for one element at a time, writes it out and
// drops it. The builders keep no state and may run on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/xml/XMLElement.h"

namespace tessivane {

// What a spectrum element says about a spectrum.
struct MzMLSpectrumContent {
  std::span<const XYPoint> points = {};           // in stored order, ascending m/z
  std::optional<bool> polarity = std::nullopt;    // absent: the element names no polarity
  std::optional<bool> centroided = std::nullopt;  // absent: profile spectrum
  std::optional<double> ySum = std::nullopt;      // total ion current as stored
  std::optional<double> startX = std::nullopt;    // scan window, m/z
  std::optional<double> endX = std::nullopt;
  std::optional<double> startX2 = std::nullopt;  // scan start time, minutes
};

// What a precursor element says about a precursor selection.
struct MzMLPrecursorContent {
  std::optional<double> mz = std::nullopt;
  std::optional<std::int32_t> charge = std::nullopt;  // absent: no charge state term
  std::optional<double> intensity = std::nullopt;
};

using XMLAttributeList = std::vector<XMLElement::Attribute>;

// The `spectrum` element of an MS1 spectrum with the given attributes in their order. mzML requires
// "defaultArrayLength": it is appended (the number of points) when the attributes lack it.
XMLElement mzMLMS1SpectrumElement(const MzMLSpectrumContent& content, const XMLAttributeList& attributes);

// The `spectrum` element of a fragment spectrum (ms level 2) with a precursor list holding the
// given precursor elements in their order; without precursors there is no precursor list (mzML
// requires at least one precursor in a list).
XMLElement mzMLFragmentSpectrumElement(const MzMLSpectrumContent& content, const XMLAttributeList& attributes,
                                       std::vector<XMLElement> precursors);

// The `precursor` element of a precursor selection; collisionEnergy absent counts as 0.
XMLElement mzMLPrecursorElement(const MzMLPrecursorContent& content, const XMLAttributeList& attributes,
                                std::optional<double> collisionEnergy);

// The `chromatogram` element of a total ion current chromatogram with the given attributes in their
// order, then "defaultArrayLength" (the number of points): the times (minutes) as 64-bit floats and
// the intensities as 32-bit floats. Requires: as many intensities as times.
XMLElement mzMLTotalIonCurrentChromatogramElement(std::span<const double> times, std::span<const double> intensities,
                                                  const XMLAttributeList& attributes);

}  // namespace tessivane
