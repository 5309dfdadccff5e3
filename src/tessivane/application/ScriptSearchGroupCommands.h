// ScriptSearchGroupCommands - the two commands by which scripts join search results to a search
// group and take them out again: "addInObjects:" and "moveOutObjects:". The receiver is the search
// group's reference; the argument "objects" names one object or a list of them. The search results
// among them are joined (or unjoined) later, by the group's scheduled work; the command answers
// their references at once. An object that is no search result makes the command fail with
// commandFailed after the others were handed over; a missing "objects" argument or a receiver that
// names no search group of the store starts nothing.
//
// Main thread only, over the main context.
#pragma once

#include <string_view>

#include "platform/core/Value.h"

namespace tessivane {

class ManagedObjectContext;
class ScriptCommand;
class ScriptDataLibrary;

class ScriptSearchGroupCommands {
public:
  static constexpr std::string_view addInObjectsSelector = "addInObjects:";
  static constexpr std::string_view moveOutObjectsSelector = "moveOutObjects:";
  static constexpr std::string_view objectsArgument = "objects";
  static constexpr std::string_view notAddedMessage =
      "Error when trying to add objects to a database search group. At least one object could not be added.";
  static constexpr std::string_view notRemovedMessage =
      "Error when trying to remove objects from a database search group. At least one object could not be removed.";

  // Entered in the command table by ScriptStoredObjectCommands, which sends a marker set's to it.
  static Value addInObjects(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command,
                            ManagedObjectContext& context, ScriptDataLibrary& library);
  static Value moveOutObjects(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command,
                              ManagedObjectContext& context, ScriptDataLibrary& library);
};

}  // namespace tessivane
