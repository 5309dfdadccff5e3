// ProcessHooks - the registered process-wide hooks.
#include "tessivane/ui/ProcessHooks.h"

#include <utility>

namespace tessivane {
namespace {

struct RegisteredHook {
  std::string name;
  std::function<bool()> isSet;
};

// A function-local static is built on first use, so registrations made during static
// initialisation in other source files find the list ready.
std::vector<RegisteredHook>& registeredHooks() {
  static std::vector<RegisteredHook> hooks;
  return hooks;
}

}  // namespace

ProcessHookRegistration::ProcessHookRegistration(std::string_view name, std::function<bool()> isSet) {
  registeredHooks().push_back({std::string(name), std::move(isSet)});
}

// Calls each isSet afresh, in order of registration; entries are not removed, so what isSet
// captures has to stay valid.
std::vector<std::string> hooksLeftSet() {
  std::vector<std::string> names;
  for (const RegisteredHook& hook : registeredHooks())
    if (hook.isSet()) names.push_back(hook.name);
  return names;
}

}  // namespace tessivane
