// ThreadDictionary - named values of the calling thread.
#include "platform/ops/ThreadDictionary.h"

#include <utility>

namespace tessivane {

// Keeps the entries in one thread-local map, made on a thread's first access, which the other
// methods reach through this function. Clearing and scopes swap whole maps instead of erasing
// entries one by one.
std::map<std::string, std::any, std::less<>>& ThreadDictionary::entries() {
  thread_local std::map<std::string, std::any, std::less<>> values;
  return values;
}

void ThreadDictionary::setValue(std::string key, std::any value) {
  entries().insert_or_assign(std::move(key), std::move(value));
}

void ThreadDictionary::removeValue(std::string_view key) {
  auto& values = entries();
  if (auto found = values.find(key); found != values.end()) values.erase(found);
}

void ThreadDictionary::clear() {
  auto removed = std::exchange(entries(), {});  // destructors may use the dictionary again
}

ThreadDictionary::EmptyScope::EmptyScope() : saved_(std::exchange(entries(), {})) {}

// Clears first, so that destructors of the scope's values still see a usable dictionary; whatever
// they store there is discarded when the saved map is moved back.
ThreadDictionary::EmptyScope::~EmptyScope() {
  clear();
  entries() = std::move(saved_);
}

std::any* ThreadDictionary::find(std::string_view key) {
  auto& values = entries();
  auto found = values.find(key);
  return found == values.end() ? nullptr : &found->second;
}

}  // namespace tessivane
