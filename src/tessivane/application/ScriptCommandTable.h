// ScriptCommandTable - the commands scripts may send, from each handler's selector ("addLabel:",
// "make", "delete") to its handler. The panes and stored entities add their handlers when the
// application starts; the table is read-only from then on. A selector that several kinds of
// receiver answer each in their own way ("addInObjects:" of a search group and of a data
// collection) has a handler per receiver class, and may keep one for every other receiver.
//
// A handler receives the receiver as the script named it (a specifier), the evaluated arguments
// by the keys the handler reads, and the current command, on which it sets its error number and
// text when it fails. It answers its result (null for none).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Value.h"

namespace tessivane {

class ScriptCommand;

class ScriptCommandTable {
public:
  using Handler =
      std::function<Value(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command)>;

  static constexpr std::string_view makeSelector = "make";
  static constexpr std::string_view deleteSelector = "delete";

  // Adds the handler of selector for every receiver without a handler of its own; a selector added
  // twice ends the process (a programming error).
  void add(std::string selector, Handler handler);
  // Adds the handler of selector for receivers of receiverClass (a stored entity's class, or
  // "DisplayPane"); twice for the same class ends the process.
  void addForClass(std::string selector, std::string receiverClass, Handler handler);
  // The handler of selector for a receiver of receiverClass: its own, else the one for every
  // receiver; nullptr for none.
  const Handler* handler(std::string_view selector, std::string_view receiverClass = {}) const;
  // Whether any receiver answers selector.
  bool knows(std::string_view selector) const;

private:
  std::map<std::string, Handler, std::less<>> handlers_;
  std::map<std::pair<std::string, std::string>, Handler, std::less<>> classHandlers_;
};

}  // namespace tessivane
