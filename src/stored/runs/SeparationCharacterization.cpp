// SeparationCharacterization - the answer of the characterisation of a chromatographic separation.
#include "stored/runs/SeparationCharacterization.h"

#include "stored/groups/PackedDoubles.h"

namespace tessivane {

Value SeparationCharacterization::dictionary() const {
  return Value(Value::Dictionary{
      {"xValues", packDoubles(table.xValues)},
      {"yValues", packDoubles(table.yValues)},
      {"secondDerivative", packDoubles(table.secondDerivative)},
      {"xDataPoints", packDoubles(xDataPoints)},
      {"yDataPoints", packDoubles(yDataPoints)},
  });
}

}  // namespace tessivane
