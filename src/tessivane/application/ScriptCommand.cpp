// ScriptCommand - the script command being executed.
#include "tessivane/application/ScriptCommand.h"

#include <fmt/core.h>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/Fatal.h"

namespace tessivane {
namespace {

// The constructor sets it and the destructor clears it, with no lock around either; that holds
// because commands begin and end on one thread.
ScriptCommand* current = nullptr;

}  // namespace

ScriptCommand::ScriptCommand(std::string name, ProcessDelegateProtocol& delegate)
    : name_(std::move(name)), delegate_(delegate) {
  if (current != nullptr) fatalError("a script command was started while another was being executed");
  current = this;
  delegate_.setExecutingScriptCommand(true);
}

ScriptCommand::~ScriptCommand() {
  // The flag goes down before the pointer is cleared. Both are tied to the command's scope, so a
  // handler that returns early still leaves them reset.
  delegate_.setExecutingScriptCommand(false);
  current = nullptr;
}

ScriptCommand* ScriptCommand::currentCommand() {
  return current;
}

std::string ScriptCommand::objectWithoutSpecifierMessage(std::string_view entityName) {
  return fmt::format(
      "Could not create the object of class \"{}\". The object does not implement an AppleScript "
      "object specifier.",
      entityName);
}

}  // namespace tessivane
