// ThreadKeptContext - whether the calling thread keeps a store context in its dictionary, under the
// key a working context was once kept with there: contexts are handed to what reads in them, and
// no work of the correlation may leave one on a thread.
#pragma once

#include <string_view>

#include "platform/ops/ThreadDictionary.h"
#include "platform/store/ManagedObjectContext.h"

namespace tessivane::testing {

inline bool threadKeepsContext() {
  constexpr std::string_view threadContextKey = "managedObjectContext";
  return ThreadDictionary::value<ManagedObjectContext*>(threadContextKey) != nullptr;
}

}  // namespace tessivane::testing
