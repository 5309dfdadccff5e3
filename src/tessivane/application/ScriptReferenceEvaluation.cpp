/*
 * Replaces name references in a script's receiver and arguments by specifiers of the elements they
 * name, and tells the class of a reference. Without a "container" the name is looked up in the
 * data library; with one, among the elements of the run that ends the container path. Both ways
 * first collect the matching positions, insist on exactly one, and then ask for that element's
 * specifier. References of other forms pass through unchanged, so a bad "uri" only shows up later,
 * when the object is looked for.
 */
#include "tessivane/application/ScriptReferenceEvaluation.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/store/ManagedObject.h"
#include "stored/Chromatogram.h"
#include "tessivane/application/ScriptChromatogramElements.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptElementSupport.h"
#include "tessivane/application/ScriptObjectReference.h"

namespace tessivane {

namespace {

// Returns nullptr both for an absent field and for one that is not a text. The pointer refers into
// fields and lasts only as long as that entry does.
const std::string* textField(const Value::Dictionary& fields, std::string_view name) {
  auto found = fields.find(std::string(name));
  return found != fields.end() ? found->second.stringValue() : nullptr;
}

// The argument values that are records of new objects, never references.
bool holdsRecords(std::string_view argument) {
  return argument == "records" || argument == "resolvedKeyDictionaryArray" || argument == "properties";
}

// Also used when the element was found but no specifier could be made for it.
std::unexpected<ScriptFailure> noneNamed(std::string_view key, std::string_view name) {
  return std::unexpected(
      ScriptFailure{ScriptCommand::objectNotFound, fmt::format("The list {} has no element named \"{}\".", key, name)});
}

std::unexpected<ScriptFailure> severalNamed(std::string_view key, std::string_view name, std::size_t count) {
  return commandFailure(
      fmt::format("The name \"{}\" is ambiguous: {} elements of the list {} bear it.", name, count, key));
}

}  // namespace

ScriptReferenceEvaluation::ScriptReferenceEvaluation(ScriptDataLibrary& library, ScriptChromatogramElements& spectra,
                                                     ManagedObjectContext& context)
    : library_(library), spectra_(spectra), context_(context) {}

// Returns every match rather than the first, so that callers can tell a unique name from an
// ambiguous one. With names A, B, A and the name A the result is {0, 2}.
std::vector<std::int64_t> ScriptReferenceEvaluation::indicesOfObjectsByEvaluatingNameSpecifier(std::string_view key,
                                                                                               std::string_view name) {
  std::vector<std::int64_t> indices;
  if (ScriptDataLibrary::elementListForKey(key) == nullptr) return indices;
  const ObjectList elements = library_.elements(key);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    if (ScriptDataLibrary::elementName(*elements[index]) == name) indices.push_back(static_cast<std::int64_t>(index));
  }
  return indices;
}

// A "uri" takes precedence: a reference that has one already names its object, even when "key" and
// "name" are there too.
bool ScriptReferenceEvaluation::isNameReference(const Value& reference) {
  const Value::Dictionary* fields = reference.dictionaryValue();
  return fields != nullptr && !fields->contains("uri") && textField(*fields, "key") != nullptr &&
         textField(*fields, "name") != nullptr;
}

std::expected<Value, ScriptFailure> ScriptReferenceEvaluation::evaluated(const Value& reference) {
  if (!isNameReference(reference)) return reference;
  // The dereferences here and in the next two lines rely on isNameReference having found a
  // dictionary with both texts.
  const Value::Dictionary& fields = *reference.dictionaryValue();
  const std::string& key = *textField(fields, "key");
  const std::string& name = *textField(fields, "name");
  auto container = fields.find("container");
  if (container == fields.end()) {
    if (ScriptDataLibrary::elementListForKey(key) == nullptr)
      return std::unexpected(ScriptFailure{ScriptCommand::objectNotFound,
                                           fmt::format("The data library has no element list \"{}\".", key)});
    const std::vector<std::int64_t> indices = indicesOfObjectsByEvaluatingNameSpecifier(key, name);
    if (indices.empty()) return noneNamed(key, name);
    if (indices.size() > 1) return severalNamed(key, name, indices.size());
    // The list is asked for a second time, so the position is right only while the library's
    // elements and their order are the same as during the name lookup.
    ManagedObject* element = library_.elements(key)[static_cast<std::size_t>(indices.front())];
    std::optional<ScriptSpecifier> specifier = library_.objectSpecifierForObject(*element);
    if (!specifier) return noneNamed(key, name);
    return specifier->toValue();
  }
  const Value::Array* path = container->second.arrayValue();
  // Only the last item of the container path is resolved; the items before it are not looked at. A
  // missing path, an unresolved reference and an object of another class all leave nullptr here.
  auto* chromatogram =
      path != nullptr && !path->empty() ? dynamic_cast<Chromatogram*>(referencedObject(path->back(), context_)) : nullptr;
  if (chromatogram == nullptr)
    return std::unexpected(ScriptFailure{ScriptCommand::objectNotFound, "The name reference's container is no run."});
  // Settles that the key names a list of the run, which the dereference of sortedElements further
  // down depends on.
  if (!ScriptChromatogramElements::sortedElements(*chromatogram, key))
    return std::unexpected(
        ScriptFailure{ScriptCommand::objectNotFound, fmt::format("A Chromatogram has no element list \"{}\".", key)});
  const std::vector<std::int64_t> indices =
      ScriptChromatogramElements::indicesOfObjectsByEvaluatingNameSpecifier(*chromatogram, key, name);
  if (indices.empty()) return noneNamed(key, name);
  if (indices.size() > 1) return severalNamed(key, name, indices.size());
  ManagedObject* element =
      (*ScriptChromatogramElements::sortedElements(*chromatogram, key))[static_cast<std::size_t>(indices.front())];
  std::optional<ScriptSpecifier> specifier = spectra_.objectSpecifierForObject(*chromatogram, *element);
  if (!specifier) return noneNamed(key, name);
  return specifier->toValue();
}

// Builds a new dictionary and leaves the given one alone. The first reference that fails ends the
// whole evaluation, so a handler never gets partly evaluated arguments.
std::expected<Value::Dictionary, ScriptFailure> ScriptReferenceEvaluation::evaluatedArguments(
    const Value::Dictionary& arguments) {
  Value::Dictionary result;
  for (const auto& [name, value] : arguments) {
    // A new object's record may have attributes called "key" and "name" and would then look like a
    // name reference, so these arguments are copied without evaluation.
    if (holdsRecords(name)) {
      result.emplace(name, value);
      continue;
    }
    // Lists are evaluated one level deep: a list inside a list, or a name reference inside another
    // dictionary, is passed on as it is.
    if (const Value::Array* items = value.arrayValue()) {
      Value::Array evaluatedItems;
      for (const Value& item : *items) {
        std::expected<Value, ScriptFailure> one = evaluated(item);
        if (!one) return std::unexpected(one.error());
        evaluatedItems.push_back(std::move(*one));
      }
      result.emplace(name, std::move(evaluatedItems));
      continue;
    }
    std::expected<Value, ScriptFailure> one = evaluated(value);
    if (!one) return std::unexpected(one.error());
    result.emplace(name, std::move(*one));
  }
  return result;
}

std::string ScriptReferenceEvaluation::receiverClass(const Value& reference) {
  const Value::Dictionary* fields = reference.dictionaryValue();
  if (fields == nullptr) return {};
  // A pane is recognised by the presence of its two fields alone, before the store is asked;
  // whether they name an existing pane is not checked here.
  if (fields->contains("collection") && fields->contains("position")) return std::string(paneClass);
  // A name reference has no "uri" and would give an empty class here, so references must go
  // through evaluated first.
  ManagedObject* object = referencedObject(reference, context_);
  return object != nullptr ? std::string(scriptClassOf(*object)) : std::string();
}

}  // namespace tessivane
