// ScriptMarkerSetCommands - the commands a marker set answers: "addInObjects:" adds the markers of
// the set's own marker group named by "objects" (one object is a list of one) and answers their
// references, failing with commandFailed after the others when anything else is named;
// "moveOutObjects:" takes every object named out of the set in one step and answers them;
// "quantity:" answers the set's quantity in the run named by "chromatogram".
//
// Main thread only, over the main context.
#pragma once

#include <string_view>

#include "platform/core/Value.h"

namespace tessivane {

class ManagedObjectContext;
class MarkerSet;
class ScriptCommand;
class ScriptMarkerElements;

class ScriptMarkerSetCommands {
public:
  static constexpr std::string_view notAddedMessage =
      "Error when trying to add objects to a marker set. At least one object could not be added.";
  static constexpr std::string_view noChromatogramMessage =
      "No quantity can be determined since no chromatogram has been indicated.";

  static Value addInObjects(MarkerSet& set, const Value::Dictionary& arguments, ScriptCommand& command,
                            ManagedObjectContext& context, ScriptMarkerElements& markers);
  static Value moveOutObjects(MarkerSet& set, const Value::Dictionary& arguments, ScriptCommand& command,
                              ManagedObjectContext& context);
  static Value quantity(MarkerSet& set, const Value::Dictionary& arguments, ScriptCommand& command,
                        ManagedObjectContext& context);
};

}  // namespace tessivane
