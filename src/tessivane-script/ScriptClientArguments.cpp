// ScriptClientArguments - the requests the command line asks for.
#include "tessivane-script/ScriptClientArguments.h"

#include <fmt/core.h>

#include <charconv>
#include <fstream>
#include <iterator>

#include "platform/core/DecodeLimits.h"
#include "platform/core/ValueCodec.h"

namespace tessivane {
namespace {

using Failure = std::unexpected<std::string>;

// Turns the words of the command line into request dictionaries. parse strips a leading --home,
// picks a builder by the command word and wraps the one request it gets back; --batch instead
// takes its requests from a file. Each builder checks the shape of the words after the command and
// returns either a Value or a sentence saying what is wrong, which parse hands on unchanged. Typed
// values, specifiers and batch texts are decoded under the limits set here. Nothing is sent from
// here, and no state is kept between calls.
const DecodeLimits argumentLimits{.maxBytes = ScriptClientArguments::maxRequestBytes,
                                  .maxDepth = 64,
                                  .maxElements = ScriptClientArguments::maxRequestBytes};

// The whole text has to be used up by the number. "3x" stops at the x and is refused, "+3" is
// refused because from_chars takes no plus sign, "-1" parses but is below zero, and a number too
// large for 64 bits comes back as an error.
std::expected<std::int64_t, std::string> indexArgument(std::string_view text) {
  std::int64_t index = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  if (error != std::errc() || end != text.data() + text.size() || index < 0)
    return Failure(fmt::format("The index \"{}\" is not a whole number of zero or more.", text));
  return index;
}

// Has no failure of its own: whatever does not decode as JSON within the limits is sent as a text.
// A mistyped object such as {"a": therefore reaches the application as a text and is not reported
// here.
Value valueArgument(std::string_view text) {
  Expected<Value> json = decodeJsonText(text, argumentLimits);
  return json ? std::move(*json) : Value(std::string(text));
}

// key=value pairs into dictionary.
std::expected<Value::Dictionary, std::string> pairs(std::span<const std::string_view> arguments) {
  Value::Dictionary dictionary;
  for (std::string_view argument : arguments) {
    // The first equals sign splits the argument, so the value may hold more of them: filter=a=b
    // gives the key filter and the value a=b.
    const std::size_t equals = argument.find('=');
    // An equals sign in front means an empty key and is refused; nothing after it is accepted, as
    // in name= with an empty value.
    if (equals == std::string_view::npos || equals == 0)
      return Failure(fmt::format("\"{}\" is not of the form key=value.", argument));
    // A key given twice keeps its last value: count=1 count=2 sends 2.
    dictionary.insert_or_assign(std::string(argument.substr(0, equals)), valueArgument(argument.substr(equals + 1)));
  }
  return dictionary;
}

// Shared by get and delete. With indexRequired, a delete without its index is refused here and not
// sent; get accepts one or two words, delete exactly two.
std::expected<Value, std::string> listRequest(std::string_view command, std::span<const std::string_view> rest,
                                              bool indexRequired) {
  if (rest.empty() || rest.size() > 2 || (indexRequired && rest.size() != 2))
    return Failure(
        fmt::format("{} takes a list key{}.", command, indexRequired ? " and an index" : " and an optional index"));
  Value::Dictionary request{{"command", command}, {"key", rest[0]}};
  if (rest.size() == 2) {
    std::expected<std::int64_t, std::string> index = indexArgument(rest[1]);
    if (!index) return Failure(index.error());
    // Without an index the request has no "index" entry at all, which keeps "no index given" apart
    // from index 0.
    request.emplace("index", *index);
  }
  return request;
}

// A reference given as JSON on the command line.
std::expected<Value, std::string> specifierArgument(std::string_view text) {
  // Unlike valueArgument there is no falling back to a text: broken JSON and valid JSON of another
  // kind, such as an array or a number, are both refused.
  Expected<Value> receiver = decodeJsonText(text, argumentLimits);
  if (!receiver || receiver->dictionaryValue() == nullptr)
    return Failure(fmt::format("The specifier \"{}\" is not a JSON object.", text));
  return std::move(*receiver);
}

// get <key> --name <text>
std::expected<Value, std::string> namedGetRequest(std::span<const std::string_view> rest) {
  // Reads rest[0] and rest[2] without a check; parse calls it when there are exactly three words
  // and the middle one is --name. The name is passed as typed and not decoded, so --name 3 asks
  // for the text 3.
  return Value::Dictionary{{"command", "get"}, {"key", rest[0]}, {"name", rest[2]}};
}

// delete --to <specifier>
std::expected<Value, std::string> referenceDeleteRequest(std::span<const std::string_view> rest) {
  // parse has already seen --to in rest[0], so two words mean exactly one specifier.
  if (rest.size() != 2) return Failure("delete --to takes one specifier.");
  std::expected<Value, std::string> receiver = specifierArgument(rest[1]);
  if (!receiver) return Failure(receiver.error());
  return Value::Dictionary{{"command", "delete"}, {"to", std::move(*receiver)}};
}

std::expected<Value, std::string> makeRequest(std::span<const std::string_view> rest) {
  if (rest.empty()) return Failure("make takes a class and property=value pairs.");
  // With a class alone the subspan is empty, and the request still carries an empty "properties"
  // dictionary.
  std::expected<Value::Dictionary, std::string> properties = pairs(rest.subspan(1));
  if (!properties) return Failure(properties.error());
  return Value::Dictionary{{"command", "make"}, {"class", rest[0]}, {"properties", std::move(*properties)}};
}

std::expected<Value, std::string> callRequest(std::span<const std::string_view> rest) {
  // The size is tested first, which makes reading rest[1] valid. Three words are the least: the
  // selector, --to and the specifier; the pairs begin at the fourth.
  if (rest.size() < 3 || rest[1] != "--to")
    return Failure("call takes a selector, --to <specifier> and key=value pairs.");
  std::expected<Value, std::string> receiver = specifierArgument(rest[2]);
  if (!receiver) return Failure(receiver.error());
  std::expected<Value::Dictionary, std::string> arguments = pairs(rest.subspan(3));
  if (!arguments) return Failure(arguments.error());
  return Value::Dictionary{
      {"command", "call"}, {"selector", rest[0]}, {"to", std::move(*receiver)}, {"arguments", std::move(*arguments)}};
}

std::expected<std::string, std::string> readBatchFile(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return Failure(fmt::format("The batch file {} cannot be read: {}", file.string(), error.message()));
  // Compared before anything is read, so an oversized file is not loaded into memory. A file of
  // exactly 1048576 bytes still passes.
  if (size > ScriptClientArguments::maxRequestBytes)
    return Failure(fmt::format("The batch file {} is larger than {} bytes.", file.string(),
                               ScriptClientArguments::maxRequestBytes));
  std::ifstream stream(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  // Catches a file whose size could be read but which could not be opened, for want of read
  // permission for instance: a failed open sets failbit without eofbit.
  if (!stream && !stream.eof()) return Failure(fmt::format("The batch file {} cannot be read.", file.string()));
  return text;
}

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::string_view ScriptClientArguments::usage() {
  return "usage: tessivane-script [--home <folder>] get <list key> [index]\n"
         "       tessivane-script [--home <folder>] get <list key> --name <name>\n"
         "       tessivane-script [--home <folder>] make <class> [property=value...]\n"
         "       tessivane-script [--home <folder>] delete <list key> <index>\n"
         "       tessivane-script [--home <folder>] delete --to <specifier JSON>\n"
         "       tessivane-script [--home <folder>] call <selector> --to <specifier JSON> [argument=value...]\n"
         "       tessivane-script [--home <folder>] --batch <JSON file>\n"
         "       tessivane-script --help\n"
         "The running Tessivane whose store is in --home, else in TESSIVANE_HOME, answers; every reply\n"
         "names that store under \"store\". The data library's lists are sortedChromatograms,\n"
         "sortedIonSpectra, sortedDataCollections, sortedIonGroups, sortedProteinGroups, sortedMarkerGroups,\n"
         "sortedChromatogramGroups, sortedDatabaseSearchResults and sortedDatabaseSearchGroups.\n"
         "Exit codes: 0 success, 1 a wrong command line or an error reply, 2 no answer.\n";
}

// Takes the batch whole or not at all: one element that is not an object fails the call, and then
// none of the requests is returned. The commands inside the objects are not checked here. An empty
// array gives an empty list.
std::expected<std::vector<Value>, std::string> ScriptClientArguments::parseBatch(std::string_view text) {
  Expected<Value> batch = decodeJsonText(text, argumentLimits);
  if (!batch) return Failure(fmt::format("The batch is not valid JSON: {}", batch.error().message()));
  const Value::Array* requests = batch->arrayValue();
  if (requests == nullptr) return Failure("A batch is a JSON array of request objects.");
  for (const Value& request : *requests) {
    if (request.dictionaryValue() == nullptr) return Failure("A batch is a JSON array of request objects.");
  }
  // Copied out, because requests points into batch, which ends with this function.
  return *requests;
}

std::expected<ScriptClientArguments, std::string> ScriptClientArguments::parse(
    std::span<const std::string_view> arguments) {
  ScriptClientArguments parsed;
  // --home is looked for in first place alone; later on the line it counts as a word of the
  // command.
  if (!arguments.empty() && arguments[0] == "--home") {
    if (arguments.size() < 2 || arguments[1].empty()) return Failure("--home takes a folder.");
    parsed.home = std::filesystem::path(arguments[1]);
    // Dropping both words leaves the command in first place either way: --home /d get x goes on as
    // get x.
    arguments = arguments.subspan(2);
  }
  if (arguments.empty()) return Failure("No command was given.");
  const std::string_view command = arguments[0];
  std::span<const std::string_view> rest = arguments.subspan(1);
  if (command == "--help" || command == "-h") {
    if (!rest.empty()) return Failure(fmt::format("{} takes nothing after it.", command));
    parsed.wantsUsage = true;
    return parsed;
  }
  // Starts as a failure so that it can be declared before the branches; each branch that reaches
  // the test at the end has assigned it.
  std::expected<Value, std::string> request = Failure("");
  if (command == "--batch") {
    if (rest.size() != 1) return Failure("--batch takes one file.");
    std::expected<std::string, std::string> text = readBatchFile(std::filesystem::path(rest[0]));
    if (!text) return Failure(text.error());
    std::expected<std::vector<Value>, std::string> requests = parseBatch(*text);
    if (!requests) return Failure(requests.error());
    parsed.requests = std::move(*requests);
    // Set for a batch of a single request too, so the form of the output follows from the command
    // and not from the number of requests.
    parsed.isBatch = true;
    return parsed;
  }
  // Has to come before the general get, since listRequest refuses three words. With the name left
  // out, get x --name falls through to listRequest, which refuses --name as an index.
  if (command == "get" && rest.size() == 3 && rest[1] == "--name") {
    request = namedGetRequest(rest);
  } else if (command == "get") {
    request = listRequest(command, rest, false);
  } else if (command == "delete" && !rest.empty() && rest[0] == "--to") {
    request = referenceDeleteRequest(rest);
  } else if (command == "delete") {
    request = listRequest(command, rest, true);
  } else if (command == "make") {
    request = makeRequest(rest);
  } else if (command == "call") {
    request = callRequest(rest);
  } else {
    return Failure(fmt::format("The command \"{}\" is unknown; tessivane-script --help lists the commands.", command));
  }
  if (!request) return Failure(request.error());
  parsed.requests.push_back(std::move(*request));
  return parsed;
}

}  // namespace tessivane
