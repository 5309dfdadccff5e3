/*
 * Turns a script's join and unjoin requests into calls on a stored search group. Both commands
 * take the same path: collect() resolves the receiver and the named objects, the group gets all
 * found search results in one call, and failWhenSomethingElse() then sets the error if a named
 * object was no search result. The Collected record carries what was found from the first step to
 * the last. The error comes last, so a command can fail and still have handed over part of its
 * list.
 */
#include "tessivane/application/ScriptSearchGroupCommands.h"

#include <fmt/format.h>

#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptObjectReference.h"

namespace tessivane {

namespace {

// results and references grow together, so the reference at a position belongs to the result at
// the same position. Objects that are no search result leave no gap in either; they only set
// somethingElse.
struct Collected {
  DatabaseSearchJoin* join = nullptr;
  std::vector<DatabaseSearchResult*> results;
  Value::Array references;
  bool somethingElse = false;
};

// The search group, the search results named by "objects" and whether anything else was named;
// none, with the command's error set, when the receiver or the argument is missing.
std::optional<Collected> collect(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command,
                                 ManagedObjectContext& context, ScriptDataLibrary& library) {
  Collected collected;
  collected.join = dynamic_cast<DatabaseSearchJoin*>(referencedObject(receiver, context));
  if (collected.join == nullptr) {
    command.setScriptErrorNumber(ScriptCommand::objectNotFound);
    command.setScriptErrorString("The command is sent to no database search group of the data library.");
    return std::nullopt;
  }
  auto objects = arguments.find(ScriptSearchGroupCommands::objectsArgument);
  if (objects == arguments.end() || objects->second.isNull()) {
    command.setScriptErrorNumber(ScriptCommand::argumentMissing);
    command.setScriptErrorString(
        fmt::format("The command needs the argument \"{}\".", ScriptSearchGroupCommands::objectsArgument));
    return std::nullopt;
  }
  // One object is a list of one.
  const Value::Array* many = objects->second.arrayValue();
  const Value::Array one{objects->second};
  for (const Value& reference : many != nullptr ? *many : one) {
    auto* result = dynamic_cast<DatabaseSearchResult*>(referencedObject(reference, context));
    if (result == nullptr) {
      // The loop goes on, so one wrong object does not hold back the rest: of [result, protein,
      // result] two results and two references are kept and somethingElse is true.
      collected.somethingElse = true;
      continue;
    }
    collected.results.push_back(result);
    std::optional<ScriptSpecifier> specifier = library.objectSpecifierForObject(*result);
    // A result for which the library has no specifier still takes its place, as null.
    collected.references.push_back(specifier ? specifier->toValue() : Value());
  }
  return collected;
}

void failWhenSomethingElse(const Collected& collected, ScriptCommand& command, std::string_view message) {
  if (!collected.somethingElse) return;
  command.setScriptErrorNumber(ScriptCommand::commandFailed);
  command.setScriptErrorString(std::string(message));
}

}  // namespace

Value ScriptSearchGroupCommands::addInObjects(const Value& receiver, const Value::Dictionary& arguments,
                                              ScriptCommand& command, ManagedObjectContext& context,
                                              ScriptDataLibrary& library) {
  std::optional<Collected> collected = collect(receiver, arguments, command, context, library);
  if (!collected) return Value();
  // An empty list, or one without search results, leaves the group untouched. The empty list alone
  // is no error and answers an empty array.
  if (!collected->results.empty())
    collected->join->addDatabaseSearchResultsToJoinWithCompletionHandler(collected->results, {});
  failWhenSomethingElse(*collected, command, notAddedMessage);
  return Value(std::move(collected->references));
}

Value ScriptSearchGroupCommands::moveOutObjects(const Value& receiver, const Value::Dictionary& arguments,
                                                ScriptCommand& command, ManagedObjectContext& context,
                                                ScriptDataLibrary& library) {
  std::optional<Collected> collected = collect(receiver, arguments, command, context, library);
  if (!collected) return Value();
  if (!collected->results.empty()) collected->join->removeDatabaseSearchResultsFromJoin(collected->results);
  // As in addInObjects, the references are answered even when this sets the error.
  failWhenSomethingElse(*collected, command, notRemovedMessage);
  return Value(std::move(collected->references));
}

}  // namespace tessivane
