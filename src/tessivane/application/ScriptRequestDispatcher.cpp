// ScriptRequestDispatcher - carries out the requests of scripts.
#include "tessivane/application/ScriptRequestDispatcher.h"

#include <fmt/core.h>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptCommandTable.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptRecordConversion.h"
#include "tessivane/application/ScriptReply.h"
#include "tessivane/application/ScriptRequest.h"

namespace tessivane {
namespace {

constexpr std::string_view accessDescriptionKey = "dataLibraryAccessDescription";
constexpr std::string_view resolvedRecordsKey = "resolvedKeyDictionaryArray";

// The index is written into the specifier as given, so it must be the object's position in the
// list of key. An object without a name still gets a "name" entry, holding null.
Value elementValue(ManagedObject& object, const std::string& key, std::int64_t index) {
  ScriptSpecifier specifier{key, index, object.objectID().uriRepresentation(), {}};
  std::optional<std::string> name = ScriptDataLibrary::elementName(object);
  return Value::Dictionary{{"specifier", specifier.toValue()}, {"name", name ? Value(*name) : Value()}};
}

// The handler's arguments for the commands the protocol names itself.
Value::Dictionary handlerArguments(const ScriptRequest& request) {
  switch (request.kind) {
    case ScriptRequest::Kind::make:
      return {{"className", request.className}, {"properties", request.properties}};
    case ScriptRequest::Kind::remove:
      // A delete by "to" has no index, and its object reaches the handler as the receiver, so
      // there are no arguments to pass.
      if (!request.index) return {};
      return {{"key", request.key}, {"index", *request.index}};
    // In practice this is the call command, since reply sends each get elsewhere.
    default:
      return request.arguments;
  }
}

}  // namespace

// The references evaluator keeps references to this object's own spectra_ and to the context the
// delegate has now. A context the delegate might give out later would not reach it.
ScriptRequestDispatcher::ScriptRequestDispatcher(ScriptDataLibrary& library, const ScriptCommandTable& commands,
                                                 ProcessDelegateProtocol& delegate)
    : library_(library),
      commands_(commands),
      delegate_(delegate),
      spectra_(library),
      references_(library, spectra_, delegate.managedObjectContext()) {}

// Every outcome, failures included, becomes a reply value. A get is answered here from the
// library, while make, delete and call go through the command table.
Value ScriptRequestDispatcher::reply(const Value& request) {
  std::expected<ScriptRequest, ScriptFailure> parsed = ScriptRequest::parse(request);
  if (!parsed) return scriptErrorReply(parsed.error());
  if (parsed->kind == ScriptRequest::Kind::get) return get(*parsed);
  return callHandler(*parsed);
}

Value ScriptRequestDispatcher::get(const ScriptRequest& request) {
  ScriptCommand command(request.command, delegate_);
  if (request.key == accessDescriptionKey && !request.index)
    return scriptResultReply(std::string(ScriptDataLibrary::dataLibraryAccessDescription()));
  // This list holds specifiers only, so its entries are answered without the "name" that
  // elementValue adds.
  if (request.key == ScriptDataLibrary::delegateContainerKey) {
    Value::Array specifiers;
    for (const ScriptSpecifier& specifier : ScriptDataLibrary::delegateContainer(&library_))
      specifiers.push_back(specifier.toValue());
    if (!request.index) return scriptResultReply(std::move(specifiers));
    if (*request.index < static_cast<std::int64_t>(specifiers.size()))
      return scriptResultReply(specifiers[static_cast<std::size_t>(*request.index)]);
  } else if (ScriptDataLibrary::elementListForKey(request.key) != nullptr) {
    // Unlike a name reference in a call, a get by name accepts any number of matches: none gives
    // an empty list, and several are all returned.
    if (request.name) {
      ObjectList objects = library_.elements(request.key);
      Value::Array named;
      // The positions come from a separate reading of the same list, so they fit objects only
      // while the library does not change between the two.
      for (std::int64_t index : references_.indicesOfObjectsByEvaluatingNameSpecifier(request.key, *request.name))
        named.push_back(elementValue(*objects[static_cast<std::size_t>(index)], request.key, index));
      return scriptResultReply(std::move(named));
    }
    ObjectList objects = library_.elements(request.key);
    if (!request.index) {
      Value::Array elements;
      for (std::size_t index = 0; index < objects.size(); ++index)
        elements.push_back(elementValue(*objects[index], request.key, static_cast<std::int64_t>(index)));
      return scriptResultReply(std::move(elements));
    }
    // The cast to size_t is sound because parse refuses negative indices. In a list of 3 elements
    // index 2 is the last accepted, and index 3 gives the failure below.
    if (*request.index < static_cast<std::int64_t>(objects.size()))
      return scriptResultReply(
          elementValue(*objects[static_cast<std::size_t>(*request.index)], request.key, *request.index));
    return scriptErrorReply({ScriptCommand::objectNotFound, fmt::format("The list {} has no element {}: it has {}.",
                                                                        request.key, *request.index, objects.size())});
  } else {
    return scriptErrorReply({ScriptCommand::objectNotFound, ScriptDataLibrary::unknownListMessage(request.key)});
  }
  // Reached only from the delegate container branch with an index past its end, which is why the
  // index can be dereferenced; the other branches have all returned.
  return scriptErrorReply(
      {ScriptCommand::objectNotFound, fmt::format("The list {} has no element {}.", request.key, *request.index)});
}

// Works in a fixed order: check the selector, evaluate the receiver, find the handler for the
// receiver's class, evaluate the arguments, call. The first step that fails decides the error, and
// the handler runs only when all of them succeeded.
Value ScriptRequestDispatcher::callHandler(const ScriptRequest& request) {
  const bool isCall = request.kind == ScriptRequest::Kind::call;
  const std::string& selector = isCall ? request.selector : request.command;
  // Asks whether any class has the command, so an unknown selector is reported as such and not as
  // something the receiver does not understand.
  if (!commands_.knows(selector)) {
    return scriptErrorReply(
        {ScriptCommand::commandNotUnderstood, isCall ? fmt::format("The command \"{}\" is unknown.", selector)
                                                     : fmt::format("The command \"{}\" is not built yet.", selector)});
  }
  ScriptCommand command(selector, delegate_);
  // A make and a delete by index name no receiver; the data library's own specifier takes its
  // place, so handlers for them are looked up under the library's class.
  const bool hasReceiver = isCall || !request.receiver.isNull();
  std::expected<Value, ScriptFailure> receiver =
      references_.evaluated(hasReceiver ? request.receiver : ScriptDataLibrary::objectSpecifier().toValue());
  if (!receiver) return scriptErrorReply(receiver.error());
  // Takes the evaluated receiver, because a name reference by itself has no class.
  const std::string receiverClass = references_.receiverClass(*receiver);
  const ScriptCommandTable::Handler* handler = commands_.handler(selector, receiverClass);
  if (handler == nullptr) {
    return scriptErrorReply({ScriptCommand::commandNotUnderstood,
                             fmt::format("A {} does not understand the command \"{}\".",
                                         receiverClass.empty() ? std::string("reference") : receiverClass, selector)});
  }
  std::expected<Value::Dictionary, ScriptFailure> arguments = references_.evaluatedArguments(handlerArguments(request));
  if (!arguments) return scriptErrorReply(arguments.error());
  // A handler reports failure through command and not through its result, so the result counts
  // only after command.failed() has been asked.
  Value result = (*handler)(*receiver, convertedRecords(std::move(*arguments)), command);
  if (!command.failed()) return scriptResultReply(std::move(result));
  // A handler may fail without setting a text; the reply then still carries a message that names
  // the command.
  std::string message = command.scriptErrorString().empty() ? fmt::format("The command \"{}\" failed.", selector)
                                                            : command.scriptErrorString();
  return scriptErrorReply({command.scriptErrorNumber(), std::move(message)});
}

Value::Dictionary ScriptRequestDispatcher::convertedRecords(Value::Dictionary arguments) const {
  auto records = arguments.find("records");
  PersistentStoreCoordinator* coordinator = delegate_.managedObjectContext().persistentStoreCoordinator();
  // Arguments that already hold resolved records keep them, and without a coordinator there is no
  // model to match the records against. In both cases "records" stays as the script gave it.
  if (records == arguments.end() || arguments.contains(resolvedRecordsKey) || coordinator == nullptr) return arguments;
  // Conversion has to come before the erase, which invalidates the iterator records. Afterwards
  // handlers find the records under the resolved key only: a list of two records becomes a list of
  // two dictionaries there.
  Value::Array converted = scriptingRecords(records->second, coordinator->managedObjectModel());
  arguments.erase(records);
  arguments.emplace(std::string(resolvedRecordsKey), std::move(converted));
  return arguments;
}

}  // namespace tessivane
