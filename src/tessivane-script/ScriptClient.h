// ScriptClient - the program tessivane-script without its process: sends the requests of its
// command line to the running application and prints the replies as JSON.
//
// Exit codes: 0 when every request succeeded; 1 when the command line is wrong or a request got
// an error reply (printed like one); 2 when the application cannot be reached or ends the
// connection before replying (a message on the error stream).
#pragma once

#include <filesystem>
#include <ostream>
#include <span>
#include <string_view>

namespace tessivane {

struct ScriptClient {
  static constexpr int exitSucceeded = 0;
  static constexpr int exitScriptError = 1;
  static constexpr int exitUnreachable = 2;
  // The application's socket in the user's socket folder.
  static constexpr std::string_view socketFileName = "script.sock";

  static int run(std::span<const std::string_view> arguments, const std::filesystem::path& socketPath,
                 std::ostream& output, std::ostream& errors);
};

}  // namespace tessivane
