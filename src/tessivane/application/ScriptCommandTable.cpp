// ScriptCommandTable - the commands scripts may send.
#include "tessivane/application/ScriptCommandTable.h"

#include <fmt/core.h>

#include "platform/core/Fatal.h"

namespace tessivane {

void ScriptCommandTable::add(std::string selector, Handler handler) {
  if (selector.empty() || !handler) fatalError("a script command needs a selector and a handler");
  auto [entry, added] = handlers_.try_emplace(std::move(selector), std::move(handler));
  if (!added) fatalError(fmt::format("the script command {} was added twice", entry->first));
}

const ScriptCommandTable::Handler* ScriptCommandTable::handler(std::string_view selector) const {
  auto found = handlers_.find(selector);
  return found == handlers_.end() ? nullptr : &found->second;
}

}  // namespace tessivane
