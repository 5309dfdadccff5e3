// ScriptCommand - the script command being executed: made on the main thread for each command a
// script sends, it is the current command while it lives. Handlers tell a failure by setting its
// error number and text, which the script receives in place of a result. While a command is
// current the process delegate says a script command is executing, so that the operations it
// starts are counted as started by a script.
//
// Commands do not nest: a command made while another is current ends the process (a programming
// error). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessivane {

class ProcessDelegateProtocol;

class ScriptCommand {
public:
  // The error numbers scripts receive. A command's own failure is commandFailed, as the make
  // command's; the others tell what of the request was wrong.
  static constexpr std::int64_t commandFailed = -10000;
  static constexpr std::int64_t requestMalformed = -1700;
  static constexpr std::int64_t argumentMissing = -1701;
  static constexpr std::int64_t commandNotUnderstood = -1708;
  static constexpr std::int64_t objectNotFound = -1728;

  // The text of a make command whose new object cannot give a reference (commandFailed).
  static std::string objectWithoutSpecifierMessage(std::string_view entityName);

  ScriptCommand(std::string name, ProcessDelegateProtocol& delegate);
  ~ScriptCommand();
  ScriptCommand(const ScriptCommand&) = delete;
  ScriptCommand& operator=(const ScriptCommand&) = delete;

  // The command being executed, or nullptr.
  static ScriptCommand* currentCommand();

  const std::string& name() const { return name_; }
  std::int64_t scriptErrorNumber() const { return errorNumber_; }
  const std::string& scriptErrorString() const { return errorString_; }
  void setScriptErrorNumber(std::int64_t number) { errorNumber_ = number; }
  void setScriptErrorString(std::string text) { errorString_ = std::move(text); }
  bool failed() const { return errorNumber_ != 0; }

private:
  std::string name_;
  ProcessDelegateProtocol& delegate_;
  std::int64_t errorNumber_ = 0;
  std::string errorString_;
};

}  // namespace tessivane
