// ScriptClient - the program tessivane-script without its process: sends the requests of its
// command line to the running application of one store and prints the replies as JSON, each with
// the store that answered under "store".
//
// The store is the one kept in the folder given with --home, else in the folder TESSIVANE_HOME
// names (the caller's default); its socket lies in the user's socket folder. A socket served for
// another store is left unasked.
//
// Exit codes: 0 when every request succeeded (and for --help); 1 when the command line is wrong
// or a request got an error reply (printed like one); 2 when the store's application cannot be
// reached or ends the connection before replying (a message on the error stream).
#pragma once

#include <filesystem>
#include <ostream>
#include <span>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

struct ScriptClient {
  static constexpr int exitSucceeded = 0;
  static constexpr int exitScriptError = 1;
  static constexpr int exitUnreachable = 2;

  // Where the client looks: the user's socket folder (or why there is none) and the store folder
  // when --home names none.
  struct Places {
    Expected<std::filesystem::path> socketFolder;
    std::filesystem::path defaultStoreFolder;
  };

  static int run(std::span<const std::string_view> arguments, const Places& places, std::ostream& output,
                 std::ostream& errors);
};

}  // namespace tessivane
