// The program tessivane-script: drives the running application from the command line.
#include <iostream>
#include <string_view>
#include <vector>

#include "platform/core/ApplicationPaths.h"
#include "tessivane-script/ScriptClient.h"

int main(int argc, char** argv) {
  using namespace tessivane;
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  Expected<std::filesystem::path> socketFolder = ensureRuntimeFolder();
  if (!socketFolder) {
    std::cerr << "tessivane-script: " << socketFolder.error().message() << '\n';
    return ScriptClient::exitUnreachable;
  }
  return ScriptClient::run(arguments, *socketFolder / ScriptClient::socketFileName, std::cout, std::cerr);
}
