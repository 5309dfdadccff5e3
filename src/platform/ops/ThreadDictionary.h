// ThreadDictionary - named values that belong to the calling thread.
//
// Each thread sees only its own entries; no locking is needed. Values are destroyed on the
// thread that removes them, clears the dictionary or ends.
#pragma once

#include <any>
#include <map>
#include <string>
#include <string_view>

namespace tessivane {

class ThreadDictionary {
public:
  static void setValue(std::string key, std::any value);
  static void removeValue(std::string_view key);
  static void clear();

  // Gives the calling thread an empty dictionary for the scope, and its own back afterwards (the
  // scope's entries are destroyed): for work that runs on a thread it borrowed, as it would on a
  // thread of its own.
  class EmptyScope {
  public:
    EmptyScope();
    ~EmptyScope();
    EmptyScope(const EmptyScope&) = delete;
    EmptyScope& operator=(const EmptyScope&) = delete;

  private:
    std::map<std::string, std::any, std::less<>> saved_;
  };

  // The value under `key`, or null when there is none or it holds another type.
  // Valid until the entry is replaced or removed on this thread.
  template <typename T>
  static T* value(std::string_view key) {
    std::any* entry = find(key);
    return entry ? std::any_cast<T>(entry) : nullptr;
  }

private:
  static std::any* find(std::string_view key);
  static std::map<std::string, std::any, std::less<>>& entries();
};

}  // namespace tessivane
