// ScriptCommandTable - the commands scripts may send, from each handler's selector ("addLabel:",
// "make", "delete") to its handler. The panes and stored entities add their handlers when the
// application starts; the table is read-only from then on.
//
// A handler receives the receiver as the script named it (a specifier), the evaluated arguments
// by the keys the handler reads, and the current command, on which it sets its error number and
// text when it fails. It answers its result (null for none).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace tessivane {

class ScriptCommand;

class ScriptCommandTable {
public:
  using Handler =
      std::function<Value(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command)>;

  static constexpr std::string_view makeSelector = "make";
  static constexpr std::string_view deleteSelector = "delete";

  // Adds the handler of selector; a selector added twice ends the process (a programming error).
  void add(std::string selector, Handler handler);
  // The handler of selector, or nullptr.
  const Handler* handler(std::string_view selector) const;

private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace tessivane
