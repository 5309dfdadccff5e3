// MZIdentMeasures - what the FragmentArray elements of an mzIdentML file measure, by the id of the
// Measure they refer to: the Measure elements of the fragmentation table are known by their
// cvParam ("product ion m/z", "product ion intensity"); a reference to no declared Measure counts
// by its own text, m/z when it contains "mz", else intensity when it contains "intensity".
//
// Files name their measures as they please ("m_mz" and "m_intensity", but also "Measure_mz" and
// "Measure_int"), so the declared cvParam is what tells an intensity array from an error array.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tessivane {

class MZIdentMeasures {
public:
  enum class Kind { none, mz, intensity };

  // Notes a cvParam of the Measure measureID; the first cvParam that names m/z or intensity
  // decides, a Measure without one measures neither.
  void recordCvParam(std::string_view measureID, std::string_view accession, std::string_view name);
  Kind kindOf(std::string_view measureReference) const;

private:
  std::map<std::string, Kind, std::less<>> declared_;
};

}  // namespace tessivane
