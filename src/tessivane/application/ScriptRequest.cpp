// ScriptRequest - one request of a script, read strictly.
#include "tessivane/application/ScriptRequest.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include "tessivane/application/ScriptCommand.h"

namespace tessivane {
namespace {

using Failure = std::unexpected<ScriptFailure>;

// The failure converts to any of the std::expected results in this file, whatever their value
// type, so each reader can return it directly.
Failure malformed(std::string message) {
  return Failure(ScriptFailure{ScriptCommand::requestMalformed, std::move(message)});
}

bool holdsNul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

// Whether a text anywhere in value, a dictionary key included, holds NUL.
bool holdsNulText(const Value& value) {
  // Walks lists and dictionaries recursively and stops at the first NUL found. Numbers, truth
  // values and nulls hold no text and end in false.
  if (const std::string* text = value.stringValue()) return holdsNul(*text);
  if (const Value::Array* array = value.arrayValue())
    return std::ranges::any_of(*array, [](const Value& item) { return holdsNulText(item); });
  if (const Value::Dictionary* dictionary = value.dictionaryValue()) {
    return std::ranges::any_of(*dictionary,
                               [](const auto& entry) { return holdsNul(entry.first) || holdsNulText(entry.second); });
  }
  return false;
}

// The members of a request of command: those required, and those that may be left out.
struct Members {
  // The lists only refer to arrays that last as long as the braced expression they are written in,
  // so a Members is for use within the checkMembers call and must not be stored.
  std::initializer_list<std::string_view> required;
  std::initializer_list<std::string_view> optional;
};

// Unknown members are looked for before missing ones, so a request with both faults is reported as
// malformed. A delete with "key", "index" and "name", for example, is refused for its "name".
std::expected<void, ScriptFailure> checkMembers(const Value::Dictionary& request, std::string_view command,
                                                const Members& members) {
  for (const auto& [name, value] : request) {
    // The member "command" belongs to every request and was read by parse already, so the lists of
    // members do not name it.
    if (name == "command") continue;
    if (std::ranges::find(members.required, name) == members.required.end() &&
        std::ranges::find(members.optional, name) == members.optional.end())
      return malformed(fmt::format("The command {} has no member \"{}\".", command, name));
  }
  for (std::string_view name : members.required) {
    // A missing member has its own failure number, argumentMissing, while an unknown one counts as
    // a malformed request.
    if (!request.contains(name))
      return Failure(ScriptFailure{ScriptCommand::argumentMissing,
                                   fmt::format("The command {} needs the member \"{}\".", command, name)});
  }
  return {};
}

// Expects the member to exist, since the result of find is dereferenced without a test. Callers
// ask only for names that checkMembers has required.
std::expected<std::string, ScriptFailure> nameMember(const Value::Dictionary& request, std::string_view name) {
  const std::string* text = request.find(name)->second.stringValue();
  if (text == nullptr || text->empty()) return malformed(fmt::format("\"{}\" must be a text that is not empty.", name));
  return *text;
}

// Three outcomes are kept apart: a failure for a bad index, nullopt for none, and otherwise the
// number, which is zero or more. Later range checks therefore test only the upper bound.
std::expected<std::optional<std::int64_t>, ScriptFailure> indexMember(const Value::Dictionary& request) {
  auto found = request.find("index");
  if (found == request.end()) return std::nullopt;
  // The type itself must be integer, so a value held as a real is refused even if it is whole,
  // such as 2.0.
  if (found->second.type() != Value::Type::integer) return malformed("\"index\" must be a whole number.");
  const std::int64_t index = *found->second.integerValue();
  if (index < 0) return malformed(fmt::format("The index {} is negative.", index));
  return index;
}

// Leaving the member out gives an empty dictionary, but writing it as null does not: null is no
// dictionary and is refused.
std::expected<Value::Dictionary, ScriptFailure> dictionaryMember(const Value::Dictionary& request,
                                                                 std::string_view name) {
  auto found = request.find(name);
  if (found == request.end()) return Value::Dictionary{};
  const Value::Dictionary* dictionary = found->second.dictionaryValue();
  if (dictionary == nullptr) return malformed(fmt::format("\"{}\" must be an object.", name));
  return *dictionary;
}

// Serves both get and delete by index. For delete the index cannot be absent here, because
// checkMembers has already required it.
std::expected<void, ScriptFailure> readListReference(const Value::Dictionary& request, ScriptRequest& parsed) {
  std::expected<std::string, ScriptFailure> key = nameMember(request, "key");
  if (!key) return std::unexpected(key.error());
  std::expected<std::optional<std::int64_t>, ScriptFailure> index = indexMember(request);
  if (!index) return std::unexpected(index.error());
  parsed.key = std::move(*key);
  parsed.index = *index;
  return {};
}

std::expected<void, ScriptFailure> readMake(const Value::Dictionary& request, ScriptRequest& parsed) {
  std::expected<std::string, ScriptFailure> className = nameMember(request, "class");
  if (!className) return std::unexpected(className.error());
  std::expected<Value::Dictionary, ScriptFailure> properties = dictionaryMember(request, "properties");
  if (!properties) return std::unexpected(properties.error());
  parsed.className = std::move(*className);
  parsed.properties = std::move(*properties);
  return {};
}

// Only the shape is checked. Whether the reference names anything is found out when the request is
// carried out.
std::expected<void, ScriptFailure> readReceiver(const Value::Dictionary& request, ScriptRequest& parsed) {
  const Value& receiver = request.find("to")->second;
  if (receiver.dictionaryValue() == nullptr) return malformed("\"to\" must be an object that names the receiver.");
  parsed.receiver = receiver;
  return {};
}

// Must run after readListReference, because it recognises a request with both "index" and "name"
// by the index already stored in parsed.
std::expected<void, ScriptFailure> readName(const Value::Dictionary& request, ScriptRequest& parsed) {
  if (parsed.index) return malformed("A get names its element by \"index\" or by \"name\", not both.");
  const std::string* name = request.find("name")->second.stringValue();
  if (name == nullptr) return malformed("\"name\" must be a text.");
  // An empty text is stored as a name too, and the optional keeps it apart from a request without
  // a name.
  parsed.name = *name;
  return {};
}

std::expected<void, ScriptFailure> readCall(const Value::Dictionary& request, ScriptRequest& parsed) {
  std::expected<std::string, ScriptFailure> selector = nameMember(request, "selector");
  if (!selector) return std::unexpected(selector.error());
  std::expected<Value::Dictionary, ScriptFailure> arguments = dictionaryMember(request, "arguments");
  if (!arguments) return std::unexpected(arguments.error());
  // The receiver is written into parsed before the selector and arguments are. A failure at any
  // point is harmless to the caller, as parse then returns the failure and drops parsed.
  if (std::expected<void, ScriptFailure> receiver = readReceiver(request, parsed); !receiver) return receiver;
  parsed.selector = std::move(*selector);
  parsed.arguments = std::move(*arguments);
  return {};
}

}  // namespace

// Checks the whole request first, then picks the branch of its command, which sets the kind,
// checks the member names and reads the values. Fields of other commands keep their defaults, so
// readers of the result must go by kind.
std::expected<ScriptRequest, ScriptFailure> ScriptRequest::parse(const Value& request) {
  const Value::Dictionary* members = request.dictionaryValue();
  if (members == nullptr) return malformed("A request must be a JSON object.");
  // Runs before any member is read, so neither the stored fields nor the failure messages that
  // quote member names can contain NUL.
  if (holdsNulText(request)) return malformed("A request may hold no NUL character.");
  auto command = members->find("command");
  if (command == members->end() || command->second.stringValue() == nullptr)
    return malformed("A request needs \"command\", a text.");

  ScriptRequest parsed;
  parsed.command = *command->second.stringValue();
  // A default std::expected<void> counts as success, so each command's branch has to assign the
  // outcome of its own checks.
  std::expected<void, ScriptFailure> read;
  if (parsed.command == "get") {
    parsed.kind = Kind::get;
    read = checkMembers(*members, parsed.command, {{"key"}, {"index", "name"}});
    // The readers dereference required members without looking for them again, so they may run
    // only if checkMembers succeeded. The same holds in the branches below.
    if (read) read = readListReference(*members, parsed);
    if (read && members->contains("name")) read = readName(*members, parsed);
  } else if (parsed.command == "delete" && members->contains("to")) {
    parsed.kind = Kind::remove;
    read = checkMembers(*members, parsed.command, {{"to"}, {}});
    if (read) read = readReceiver(*members, parsed);
  } else if (parsed.command == "delete") {
    parsed.kind = Kind::remove;
    read = checkMembers(*members, parsed.command, {{"key", "index"}, {}});
    if (read) read = readListReference(*members, parsed);
  } else if (parsed.command == "make") {
    parsed.kind = Kind::make;
    read = checkMembers(*members, parsed.command, {{"class"}, {"properties"}});
    if (read) read = readMake(*members, parsed);
  } else if (parsed.command == "call") {
    parsed.kind = Kind::call;
    read = checkMembers(*members, parsed.command, {{"selector", "to"}, {"arguments"}});
    if (read) read = readCall(*members, parsed);
  } else {
    return std::unexpected(ScriptFailure{ScriptCommand::commandNotUnderstood,
                                         fmt::format("The command \"{}\" is unknown.", parsed.command)});
  }
  // Gathers the failures of all the branches above; an unknown command has already returned with
  // its own number.
  if (!read) return std::unexpected(read.error());
  return parsed;
}

}  // namespace tessivane
