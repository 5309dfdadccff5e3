// ImportPhaseTimes - where the time of a format import goes.
#include "rawforge/ImportPhaseTimes.h"

namespace tessivane {

// Gives each phase a fixed label for display. The switch has no default, so compilers that check
// enum switches can point out a phase added without a label; a value outside the enum gives empty
// text.
std::string_view ImportPhaseTimes::name(Phase phase) {
  switch (phase) {
    case Phase::xmlParsing:
      return "XML parsing";
    case Phase::decoding:
      return "decoding";
    case Phase::files:
      return "files";
    case Phase::store:
      return "store";
    case Phase::serializing:
      return "serialising";
    case Phase::consolidation:
      return "consolidation";
    case Phase::characterization:
      return "characterisation";
    case Phase::map:
      return "map";
  }
  return "";
}

}  // namespace tessivane
