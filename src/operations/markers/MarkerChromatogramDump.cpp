// MarkerCharacterizationOperation - the diagnostic text dump of a marker chromatogram's peaks.
#include <fmt/format.h>

#include <algorithm>

#include "numerics/TextDump.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularMarker.h"
#include "stored/extraction/ExistingObject.h"
#include "operations/markers/MarkerCharacterizationOperation.h"
#include "operations/markers/MarkerExtractionRules.h"

namespace tessivane {
namespace {

// A run's name as part of a file name: no folder separators, no leading dots.
std::string dumpFileNamePart(std::string name) {
  // NUL is replaced along with the separators, since a path handed on as a C string would end
  // there.
  std::ranges::replace_if(
      name, [](char c) { return c == '/' || c == '\\' || c == '\0'; }, '_');
  // For a name of dots only, find_first_not_of answers npos, which min turns into the whole
  // length: "..a.raw" becomes "a.raw" and "..." becomes empty.
  name.erase(0, std::min(name.find_first_not_of('.'), name.size()));
  return name;
}

}  // namespace

std::optional<std::filesystem::path> MarkerCharacterizationOperation::saveCorrelationMarkerChromatogram(
    std::vector<AcceptedMarkerPeak> peaks, const std::optional<ManagedObjectID>& markerID,
    const std::optional<ManagedObjectID>& chromatogramID) {
  if (!markerID || !chromatogramID || !managedObjectContext_) return std::nullopt;
  // The dump lists the peaks by the position of their maximum. The vector was passed by value, so
  // the caller's order is untouched.
  std::ranges::sort(peaks, {}, &AcceptedMarkerPeak::markerPeakMaxIndex);
  std::vector<XYPoint> selected;
  std::string fileName;
  ManagedObjectContext& context = *managedObjectContext_;
  mustSucceed(context.performAndWait([&] {
    auto* marker = existingObject<MolecularMarker>(context, markerID);
    auto* chromatogram = existingObject<Chromatogram>(context, chromatogramID);
    if (marker == nullptr || chromatogram == nullptr || !marker->chromatogramsData()) return;
    // Cached traces are keyed by the chromatogram's URI text, the same key under which
    // cacheMarkerTrace stores them.
    const auto entry = marker->chromatogramsData()->find(chromatogramID->uriRepresentation());
    const Data* bytes = entry != marker->chromatogramsData()->end() ? entry->second.dataValue() : nullptr;
    if (bytes == nullptr) return;
    const std::vector<XYPoint> points = pointsOfPointDataBytes(*bytes);
    // Peak ranges index the cached trace and are cut at its end: of 100 points, a range from 95 to
    // 105 gives points 95 to 99. Overlapping ranges repeat their shared points.
    for (const AcceptedMarkerPeak& peak : peaks)
      for (std::size_t i = peak.markerPeakIndexRange.location;
           i < std::min(peak.markerPeakIndexRange.end(), points.size()); ++i)
        selected.push_back(points[i]);
    // Set only once the trace has been read, and never empty because of its prefix, so the name
    // also tells the code after the block that it succeeded. An m/z of 523.271 in run "a/b" gives
    // "Marker_523.27-a_b".
    fileName = fmt::format("Marker_{:.2f}-{}", marker->mz(),
                           dumpFileNamePart(chromatogram->chromatogramName().value_or(std::string())));
  }));
  if (fileName.empty()) return std::nullopt;
  return saveData(selected, fileName, "temp");
}

}  // namespace tessivane
