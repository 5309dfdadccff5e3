// SaveFailureReport - the objects a failed save names, and the texts made of them.
#include "tessivane/application/SaveFailureReport.h"

#include <fmt/core.h>

#include "platform/store/AttributeDescription.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/RelationshipDescription.h"

namespace tessivane {
namespace {

constexpr std::string_view storeURIScheme = "tessivane-store://";
constexpr std::string_view uriEnd = ": ";

// The names of object's changed properties: a property has changed when a change is left with all
// the other properties set aside.
std::vector<std::string_view> changedKeys(const ManagedObject& object) {
  // Tests each property alone by naming all the others as ignored. With the keys mass, charge and
  // name and a change to charge only, ignoring mass and name still leaves a change, so charge is
  // listed; ignoring charge and name leaves none, so mass is not.
  std::vector<std::string_view> keys;
  for (const AttributeDescription* attribute : object.entity().attributes()) keys.emplace_back(attribute->name());
  for (const RelationshipDescription* relationship : object.entity().relationships()) keys.emplace_back(relationship->name());
  std::vector<std::string_view> changed;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A fresh copy for each round, because erase would otherwise shorten the list that the index
    // runs over.
    std::vector<std::string_view> others = keys;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
    if (object.hasChangedPropertiesBesides(others)) changed.push_back(keys[i]);
  }
  return changed;
}

}  // namespace

// Both conditions are needed: an invalidArgument error without underlying errors counts as a
// single error. This is also why detailedErrors never returns an empty list.
bool SaveFailureReport::isMultipleValidationError(const Error& error) {
  return error.is(Error::Code::invalidArgument) && !error.underlyingErrors().empty();
}

std::vector<Error> SaveFailureReport::detailedErrors(const Error& error) {
  if (isMultipleValidationError(error)) return error.underlyingErrors();
  return {error};
}

std::optional<std::string> SaveFailureReport::validationObjectURI(const Error& error) {
  const std::string& message = error.message();
  if (!message.starts_with(storeURIScheme)) return std::nullopt;
  // The end mark is a colon followed by a space, so a colon alone does not end the URI. The
  // returned part excludes the mark.
  const std::size_t end = message.find(uriEnd, storeURIScheme.size());
  if (end == std::string::npos) return std::nullopt;
  return message.substr(0, end);
}

// ".../<Entity>/p<key>": the segment before the last.
std::optional<std::string> SaveFailureReport::validationObjectClassName(const Error& error) {
  // For a URI ending in "/s1/Spectrum/p12", the last slash stands before "p12" and the one found
  // before it stands ahead of "Spectrum"; the text between them is the result.
  std::optional<std::string> uri = validationObjectURI(error);
  if (!uri) return std::nullopt;
  const std::size_t keyStart = uri->rfind('/');
  if (keyStart == std::string::npos || keyStart <= storeURIScheme.size()) return std::nullopt;
  const std::size_t entityStart = uri->rfind('/', keyStart - 1);
  // A slash inside the scheme does not count. When the entity follows the scheme directly, with no
  // store segment, the slash found belongs to "://" and no name is returned.
  if (entityStart == std::string::npos || entityStart < storeURIScheme.size()) return std::nullopt;
  std::string name = uri->substr(entityStart + 1, keyStart - entityStart - 1);
  if (name.empty()) return std::nullopt;
  return name;
}

// Errors that name no object are skipped and do not count towards the limit. Without an error the
// message is returned alone.
std::string SaveFailureReport::text(const std::optional<Error>& error, std::string_view message) {
  std::string report(message);
  if (!error) return report;
  std::size_t listed = 0;
  for (const Error& detail : detailedErrors(*error)) {
    std::optional<std::string> className = validationObjectClassName(detail);
    if (!className) continue;
    // Tested before the line is added, and only for an error that names an object: six such errors
    // give six lines and no "...", a seventh adds the "..." and ends the list.
    if (listed == listedObjects) {
      report += "\r...";
      break;
    }
    report += fmt::format("\rObject: {} - Error: {}", *className, detail.message());
    ++listed;
  }
  return report;
}

// Only collects the lines and leaves writing them to the caller. A missing error still gives a
// first line, with "(none given)" as the reason.
std::vector<std::string> SaveFailureReport::quitLogLines(const std::optional<Error>& error,
                                                         const ManagedObjectContext& context) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("Saving failed. Reason: {}", error ? error->message() : std::string("(none given)")));
  if (context.hasChanges()) {
    lines.emplace_back("Managed object context has changes");
    lines.push_back(fmt::format("{} objects with changes", context.updatedObjects().size()));
    for (const ManagedObject* object : context.updatedObjects()) {
      lines.push_back(fmt::format("{}, Keys:", object->entity().name()));
      for (std::string_view key : changedKeys(*object)) lines.emplace_back(key);
    }
  }
  // The message of a single error is already in the first line; only a multiple-validation error
  // has further reasons to add.
  if (error && isMultipleValidationError(*error)) {
    for (const Error& detail : error->underlyingErrors()) lines.push_back(fmt::format("Reason: {}", detail.message()));
  }
  return lines;
}

}  // namespace tessivane
