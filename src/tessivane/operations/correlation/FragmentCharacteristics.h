// FragmentCharacteristics - one marker fragment characterised in one fragmentation window of a
// run: its noise-filtered chromatogram, the noise level of that chromatogram and the fragment
// spectrum in which it is most intense.
//
// A value record: copies share the ObjectContextEnvironment and nothing else. The chromatogram is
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
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundations/ObjectContextEnvironment.h"
#include "platform/core/DecodeLimits.h"
#include "platform/core/Error.h"
#include "platform/core/Uuid.h"
#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/runs/NoiseLevel.h"

namespace tessivane {

struct FragmentCharacteristics {
  static constexpr std::size_t bytesPerPoint = 2 * sizeof(double);
  // The code, in "Tessivane_Error", of a stored form that the store cannot resolve.
  static constexpr std::int64_t storeResolutionErrorCode = 170;
  static constexpr std::string_view noCoordinatorMessage =
      "Error when trying to retrieve the store coordinator of the application.";
  static constexpr std::string_view unknownFragmentGroupMessage =
      "Error when trying to retrieve the fragment group from the store.";
  static constexpr std::string_view unknownPrecursorMessage =
      "Error when trying to retrieve the chromatogram selection for fragmentation from the store.";
  // What reading the stored form accepts: a flat object whose largest member is the chromatogram.
  static constexpr DecodeLimits storedFormLimits{.maxBytes = std::size_t{1} << 28, .maxDepth = 8};

  // Not characterised yet: a new environment, an empty chromatogram, no noise level, no spectrum.
  FragmentCharacteristics(ManagedObjectID fragmentGroupID, Uuid fragmentID, ManagedObjectID precursorID);

  std::shared_ptr<ObjectContextEnvironment> objectContextEnvironment;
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
