/*
 * Carries out the script commands of a marker set by turning the references in the arguments into
 * stored objects and changing or asking the set. Adding works from the marker's side of the
 * relationship and handles each reference on its own, while moving out gathers the members first
 * and then erases them from the set's side. Errors are left on the command, separately from the
 * returned value, so a command can both fail and answer what it did manage.
 */
#include "tessivane/application/ScriptMarkerSetCommands.h"

#include <fmt/format.h>

#include <optional>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptMarkerElements.h"
#include "tessivane/application/ScriptObjectReference.h"

namespace tessivane {

namespace {

// The references under "objects", one object as a list of one; none, with the command's error set,
// when the argument is missing.
std::optional<Value::Array> objectsArgument(const Value::Dictionary& arguments, ScriptCommand& command) {
  auto objects = arguments.find("objects");
  // An explicit null counts as missing, whereas an empty list is a valid argument that names
  // nothing.
  if (objects == arguments.end() || objects->second.isNull()) {
    command.setScriptErrorNumber(ScriptCommand::argumentMissing);
    command.setScriptErrorString("The command needs the argument \"objects\".");
    return std::nullopt;
  }
  if (const Value::Array* many = objects->second.arrayValue()) return *many;
  return Value::Array{objects->second};
}

// Only marks the command; the caller goes on and decides what to return.
void fail(ScriptCommand& command, std::string_view message) {
  command.setScriptErrorNumber(ScriptCommand::commandFailed);
  command.setScriptErrorString(std::string(message));
}

}  // namespace

Value ScriptMarkerSetCommands::addInObjects(MarkerSet& set, const Value::Dictionary& arguments, ScriptCommand& command,
                                            ManagedObjectContext& context, ScriptMarkerElements& markers) {
  std::optional<Value::Array> references = objectsArgument(arguments, command);
  if (!references) return Value();
  Value::Array added;
  bool somethingElse = false;
  for (const Value& reference : *references) {
    auto* marker = dynamic_cast<MolecularMarker*>(referencedObject(reference, context));
    // The order matters: the null group is ruled out first because a marker and a set that both
    // lack a group would compare as equal, and the insertion comes last so that it is tried only
    // for a marker of the set's own group.
    if (marker == nullptr || marker->molecularMarkerGroup() == nullptr ||
        marker->molecularMarkerGroup() != set.molecularMarkerGroup() || !marker->mutableMarkerSets().insert(&set)) {
      somethingElse = true;
      continue;
    }
    std::optional<ScriptSpecifier> specifier = markers.objectSpecifier(*marker);
    // Answers a newly built reference where there is one, and otherwise the reference as the
    // script gave it.
    added.push_back(specifier ? specifier->toValue() : reference);
  }
  // Reported once after the loop, so the markers that could be added stay in the set and are
  // answered along with the error.
  if (somethingElse) fail(command, notAddedMessage);
  return added;
}

Value ScriptMarkerSetCommands::moveOutObjects(MarkerSet& set, const Value::Dictionary& arguments,
                                              ScriptCommand& command, ManagedObjectContext& context) {
  std::optional<Value::Array> references = objectsArgument(arguments, command);
  if (!references) return Value();
  Value::Array moved;
  std::vector<ManagedObject*> members;
  for (const Value& reference : *references) {
    ManagedObject* object = referencedObject(reference, context);
    if (object == nullptr) continue;
    // The answer repeats each reference that leads to an object, marker or not; those that lead to
    // none are left out. Only markers go on to be erased.
    moved.push_back(reference);
    if (dynamic_cast<MolecularMarker*>(object) != nullptr) members.push_back(object);
  }
  RelationshipSet markersOfSet = set.mutableMolecularMarkers();
  for (ManagedObject* member : members) {
    // A failed erase sets the error but does not stop the loop, so the remaining members are still
    // taken out.
    if (Expected<void> erased = markersOfSet.erase(member); !erased) fail(command, erased.error().description());
  }
  return moved;
}

Value ScriptMarkerSetCommands::quantity(MarkerSet& set, const Value::Dictionary& arguments, ScriptCommand& command,
                                        ManagedObjectContext& context) {
  auto argument = arguments.find("chromatogram");
  auto* chromatogram =
      argument != arguments.end() ? dynamic_cast<Chromatogram*>(referencedObject(argument->second, context)) : nullptr;
  // A missing argument, a reference that leads to nothing and an object of another class all end
  // up as null here and share one message.
  if (chromatogram == nullptr) {
    fail(command, noChromatogramMessage);
    return Value();
  }
  return set.quantityForChromatogram(chromatogram);
}

}  // namespace tessivane
