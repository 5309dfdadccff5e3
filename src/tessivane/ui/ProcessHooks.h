// ProcessHooks - the process-wide hooks of the application's layers that a test sets in place of
// the real collaborator (a save panel runner, an operation starter, the shared window services).
// Each hook registers its name and a test of whether it is set the first time it is reached, so
// that a test that leaves one set, for the tests after it in the process, can be told
// (hooksLeftSet). Main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

class ProcessHookRegistration {
public:
  // Keep one, static, beside the hook's storage: registers the hook once.
  ProcessHookRegistration(std::string_view name, std::function<bool()> isSet);
};

// The names of the registered hooks that are set now.
std::vector<std::string> hooksLeftSet();

}  // namespace tessivane
