// The program tessivane-script: drives the running application of a store from the command line.
#include <iostream>
#include <string_view>
#include <vector>

#include "platform/core/ApplicationPaths.h"
#include "tessivane-script/ScriptClient.h"

int main(int argc, char** argv) {
  using namespace tessivane;
  // The home of the store, named as the application names it.
  resolveApplicationDataFolderAtStart();
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return ScriptClient::run(arguments, {ensureRuntimeFolder(), applicationDataFolder()}, std::cout, std::cerr);
}
