// ScriptClientArguments - the requests the command line of tessivane-script asks for:
//   get <list key> [index]
//   get <list key> --name <name>   the elements of that name
//   make <class> [property=value...]
//   delete <list key> <index>
//   delete --to <specifier JSON>   the element or pane the reference names
//   call <selector> --to <specifier JSON> [argument=value...]
//   --batch <file>           a JSON array of request objects, sent one after the other
//   --help                   the usage, and nothing sent
// Any of them may follow --home <folder>: the store kept in that folder answers, in place of the
// one TESSIVANE_HOME names.
// A value is read as JSON when it is JSON (numbers, true, false, null, objects, arrays), else as
// a text: count=3 is a number, name=Run 1 a text, name="3" the text 3.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

struct ScriptClientArguments {
  std::vector<Value> requests;
  bool isBatch = false;     // the replies are printed as one array
  bool wantsUsage = false;  // --help: no request
  std::optional<std::filesystem::path> home;

  // The largest batch file and request read.
  static constexpr std::size_t maxRequestBytes = std::size_t{1} << 20;

  // An error says what is wrong with the command line.
  static std::expected<ScriptClientArguments, std::string> parse(std::span<const std::string_view> arguments);
  // The requests of a batch file's text.
  static std::expected<std::vector<Value>, std::string> parseBatch(std::string_view text);

  static std::string_view usage();
};

}  // namespace tessivane
