// FragmentCharacteristics - one marker fragment characterised in one fragmentation window of a
// run: its noise-filtered chromatogram, the noise level of that chromatogram and the fragment
// spectrum in which it is most intense.
//
// A value record; the context it is read in comes with each call. The chromatogram is
// one contiguous buffer of points, each two little-endian doubles (time, intensity), 16 bytes a
// point, in time order: point i starts at byte 16 i.
//
// Its stored form is one compact JSON object, kept in the chromatogram data caches of its marker
// fragment between the stages of the correlation:
//   "fragmentGroupURI", "precursorURI", "fragSpectrumURIWithMaxInt" (only when present): object URIs
//   "fragmentID": the UUID, upper case
//   "noiseFilteredFragChromData": the buffer in padded Base64 ("" when empty)
//   "fragChromNoiseLevel": the noise level's own object, or null
// Reading turns the URIs back into object IDs through the process's store coordinator; it does not
// look whether the objects still exist.
//
// The characterisation (characterise, noiseFilteredChromatogram) is in FragmentCharacterization.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "operations/ErrorCodes.h"
#include "platform/core/DecodeLimits.h"
#include "platform/core/Error.h"
#include "platform/core/Uuid.h"
#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/runs/NoiseLevel.h"

namespace tessivane {

class Chromatogram;
class ManagedObjectContext;
class PrecursorSelection;
class SpectrumModel;

struct FragmentCharacteristics {
  static constexpr std::size_t bytesPerPoint = 2 * sizeof(double);
  // The code, in "Tessivane_Error", of a stored form that the store cannot resolve.
  static constexpr std::int64_t storeResolutionErrorCode = OperationsErrorCodes::code("storedFormNotResolved");
  static constexpr std::string_view noCoordinatorMessage =
      "Error when trying to retrieve the store coordinator of the application.";
  static constexpr std::string_view unknownFragmentGroupMessage =
      "Error when trying to retrieve the fragment group from the store.";
  static constexpr std::string_view unknownPrecursorMessage =
      "Error when trying to retrieve the chromatogram selection for fragmentation from the store.";
  // What reading the stored form accepts: a flat object whose largest member is the chromatogram.
  static constexpr DecodeLimits storedFormLimits{.maxBytes = std::size_t{1} << 28, .maxDepth = 8};

  // The code, in "Tessivane_Error", of a characterisation that cannot reach its stored objects.
  static constexpr std::int64_t characterisationErrorCode = OperationsErrorCodes::code("fragmentNotCharacterised");
  static constexpr std::string_view noStoreAccessMessage =
      "Error when characterising fragments. The store of the application could not be accessed.";
  static constexpr std::string_view missingFragmentGroupMessage =
      "Error when characterising fragments. The fragment group could not be found in the saved store.";
  static constexpr std::string_view missingPrecursorMessage =
      "Error when characterising fragments. The chromatogram selection for fragmentation could not be accessed.";
  static constexpr std::string_view missingFragmentMessage =
      "Error when characterising fragments. A marker fragment could not be accessed.";
  // Half the m/z window of a fragment when the spectrum model gives no peak extension.
  static constexpr double fallbackMzHalfWidth = 0.025;

  // Not characterised yet: an empty chromatogram, no noise level, no spectrum.
  FragmentCharacteristics(ManagedObjectID fragmentGroupID, Uuid fragmentID, ManagedObjectID precursorID);

  ManagedObjectID fragmentGroupID;
  Uuid fragmentID;
  ManagedObjectID precursorID;
  Data noiseFilteredFragChromData;
  std::optional<NoiseLevel> fragChromNoiseLevel;
  std::optional<ManagedObjectID> fragmentSpectrumIDWithMaxIntensity;

  std::size_t numberOfPoints() const { return noiseFilteredFragChromData.size() / bytesPerPoint; }
  // Point i of the chromatogram; i < numberOfPoints().
  double timeAt(std::size_t i) const;
  double intensityAt(std::size_t i) const;
  // The chromatogram's points, copied (a shorter rest of bytes is ignored).
  std::vector<XYPoint> chromatogramPoints() const;

  // Characterises the fragment in its fragmentation window of chromatogram, working in context (on
  // its queue; the caller's working context): extracts the fragment chromatogram from
  // every fragment spectrum of the window over the whole run, within the m/z window that model
  // gives at the fragment's m/z (mz +- fallbackMzHalfWidth without model or extension), notes the
  // spectrum of the first largest sum, resamples onto startX, startX + deltaX, ... below
  // startX + endValue, filters its noise and estimates its noise level. Leaves the value unchanged
  // when no sum is above 0; a step that makes no grid leaves no points. The errors of code 154
  // (value unchanged): no context, no fragment group, no precursor selection, no fragment of
  // fragmentID in the group.
  [[nodiscard]] Expected<void> characterise(ManagedObjectContext* context, Chromatogram& chromatogram,
                                            const SpectrumModel* model, double startX, double endValue, double deltaX);

  // A fragment chromatogram as extracted from a window's fragment spectra: (start time, summed
  // intensity) per spectrum, the position of the first largest sum above 0 and its spectrum.
  struct ExtractedTrace {
    std::vector<XYPoint> points;
    std::optional<std::size_t> maxIndex;
    std::optional<ManagedObjectID> maxSpectrumID;
  };
  // The trace of an m/z window over the fragment spectra of a window within a time span.
  using TraceExtraction =
      std::function<ExtractedTrace(PrecursorSelection& window, const Interval& mzWindow, const Interval& timeSpan)>;
  // Reads the window's fragment spectra for the one m/z window.
  static ExtractedTrace extractedTrace(PrecursorSelection& window, const Interval& mzWindow, const Interval& timeSpan);
  // The m/z window of a fragment at mz: the model's peak extension, or mz +- fallbackMzHalfWidth.
  static Interval mzWindowOfFragment(const SpectrumModel* model, double mz);
  // characterise, with the trace taken from extraction (which may answer from traces extracted
  // for many fragments at once) in place of extractedTrace.
  [[nodiscard]] Expected<void> characterise(ManagedObjectContext* context, Chromatogram& chromatogram,
                                            const SpectrumModel* model, double startX, double endValue, double deltaX,
                                            const TraceExtraction& extraction);

  // Equidistant chromatogram points (at least two, advancing) without baseline and noise, at the
  // same times: per window of 15 time units the constant and the highest-frequency part removed,
  // the positive rest kept, and what is not above the smaller of the top-tenth threshold and a
  // five-hundredth of the maximum set to 0. Fewer points are returned unchanged.
  static Data noiseFilteredChromatogram(const Data& points);

  // The stored form as a value; an error when the noise level holds a number that is not finite.
  [[nodiscard]] Expected<Value> jsonValue() const;
  // The stored form as compact JSON text.
  [[nodiscard]] Expected<std::string> encodedJSON() const;

  // Reads the stored form. The errors of code 170 come first when there is no store coordinator
  // and when a group or precursor URI names nothing of the store; a missing or mistyped member, a
  // text that is no URL, UUID or Base64, and a chromatogram that is no whole number of points are
  // malformed-input errors. An unusable spectrum URI leaves the spectrum absent.
  [[nodiscard]] static Expected<FragmentCharacteristics> fromJsonValue(const Value& value);
  [[nodiscard]] static Expected<FragmentCharacteristics> decodedJSON(std::string_view text);

private:
  // fromJsonValue, taking the chromatogram's Base64 text from base64 when given.
  static Expected<FragmentCharacteristics> readFromJsonValue(const Value& value, std::optional<std::string_view> base64);
};

}  // namespace tessivane
