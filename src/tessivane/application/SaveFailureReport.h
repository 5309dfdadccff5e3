// SaveFailureReport - what a failed save of the main context says, as the log and the user read it:
// the detailed errors of a save that several objects failed, the stored object each error names,
// and the report made of them.
//
// A save the store refuses names each object by the URI of its ID at the start of the error's
// message ("tessivane-store://<store>/<Entity>/p<key>: Entity \"key\" needs a value"); an error
// that starts otherwise names no object. Stateless; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;

class SaveFailureReport {
public:
  // How many objects the report lists before it ends with "\r...".
  static constexpr std::size_t listedObjects = 6;

  // True for the error of a save that several objects failed: it carries one error per object.
  static bool isMultipleValidationError(const Error& error);
  // The errors of the single objects of a multiple-validation error, else the error itself.
  static std::vector<Error> detailedErrors(const Error& error);
  // The URI of the object error names, or none.
  static std::optional<std::string> validationObjectURI(const Error& error);
  // The class (entity) name of the object error names, or none.
  static std::optional<std::string> validationObjectClassName(const Error& error);

  // message (when not empty), then "\rObject: <class> - Error: <message>" for each of the first six
  // errors that name an object, then "\r..." when another follows; just message without an error.
  static std::string text(const std::optional<Error>& error, std::string_view message);

  // The log lines of a save that failed at quit: the reason, the context's pending changes object
  // by object with their changed keys, and the reason of every object a multiple-validation error
  // names.
  static std::vector<std::string> quitLogLines(const std::optional<Error>& error, const ManagedObjectContext& context);
};

}  // namespace tessivane
