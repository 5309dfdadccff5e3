// ScriptCommandTable - the commands scripts may send.
#include "tessivane/application/ScriptCommandTable.h"

#include <fmt/core.h>

#include <algorithm>

#include "platform/core/Fatal.h"

namespace tessivane {

void ScriptCommandTable::add(std::string selector, Handler handler) {
  if (selector.empty() || !handler) fatalError("a script command needs a selector and a handler");
  auto [entry, added] = handlers_.try_emplace(std::move(selector), std::move(handler));
  // try_emplace leaves an entry that is already there untouched and entry then points at it, so
  // the text takes the selector from the map and not from the moved argument.
  if (!added) fatalError(fmt::format("the script command {} was added twice", entry->first));
}

void ScriptCommandTable::addForClass(std::string selector, std::string receiverClass, Handler handler) {
  if (selector.empty() || receiverClass.empty() || !handler)
    fatalError("a script command of a class needs a selector, a class and a handler");
  auto [entry, added] = classHandlers_.try_emplace({std::move(selector), std::move(receiverClass)}, std::move(handler));
  if (!added)
    fatalError(fmt::format("the script command {} of {} was added twice", entry->first.first, entry->first.second));
}

const ScriptCommandTable::Handler* ScriptCommandTable::handler(std::string_view selector,
                                                               std::string_view receiverClass) const {
  // A handler for the exact pair wins, otherwise the general one is taken. With "delete" in both
  // maps, a receiver of the class gets its own handler, while an empty class goes straight to the
  // general map.
  if (!receiverClass.empty()) {
    auto own = classHandlers_.find(std::pair{std::string(selector), std::string(receiverClass)});
    if (own != classHandlers_.end()) return &own->second;
  }
  auto found = handlers_.find(selector);
  // Points into the map, whose entries keep their address when others are added, so it is good as
  // long as the table lives.
  return found == handlers_.end() ? nullptr : &found->second;
}

bool ScriptCommandTable::knows(std::string_view selector) const {
  if (handlers_.contains(selector)) return true;
  return std::ranges::any_of(classHandlers_, [&](const auto& entry) { return entry.first.first == selector; });
}

}  // namespace tessivane
