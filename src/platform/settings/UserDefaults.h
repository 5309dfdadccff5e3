// UserDefaults - the user's settings: values registered by the programs at start (the
// registration domain) overlaid by the user's own values, kept in "defaults.json" in the
// application data folder.
//
// Typed getters apply the platform's conversions: a string "YES" reads as true, "2.0" as 2.0 (or
// 2 as an integer). Each change is written to the file at once (atomically) and reported to the
// observers of its key. A defaults file that cannot be read is an error and leaves only the
// registered values in force. Thread-safe; observers are called on the thread that made the
// change, after it has been written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/observe/NotificationCenter.h"

namespace tessivane {

class UserDefaults {
public:
  using ChangeHandler = std::function<void(std::string_view key)>;

  static constexpr std::string_view fileName = "defaults.json";

  // Keeps the user's values in file (not read until load()).
  explicit UserDefaults(std::filesystem::path file);

  // The process's defaults, kept in the application data folder; the program calls load() at start.
  static UserDefaults& standard();

  // Reads the user's values from the file; a missing file means none.
  [[nodiscard]] Expected<void> load();

  // Adds values to the registration domain (replacing registered values of the same keys).
  void registerDefaults(const Value::Dictionary& defaults);
  Value::Dictionary registeredDefaults() const;

  // The user's value of key, else the registered one.
  std::optional<Value> objectForKey(std::string_view key) const;
  bool boolForKey(std::string_view key) const;
  std::int64_t integerForKey(std::string_view key) const;
  double doubleForKey(std::string_view key) const;
  float floatForKey(std::string_view key) const;
  // A string value, or a number written in the C locale.
  std::optional<std::string> stringForKey(std::string_view key) const;
  std::optional<Data> dataForKey(std::string_view key) const;
  std::optional<Value::Array> arrayForKey(std::string_view key) const;
  std::optional<Value::Dictionary> dictionaryForKey(std::string_view key) const;

  // Sets the user's value and writes the file; on a failed write nothing changes. A null value
  // removes the user's value.
  [[nodiscard]] Expected<void> setObject(std::string_view key, Value value);
  [[nodiscard]] Expected<void> removeObjectForKey(std::string_view key);

  // Registered values overlaid by the user's, for handing to another process.
  Value::Dictionary dictionaryRepresentation() const;

  // Calls handler after each change of key (of every key when key is empty).
  Subscription observe(std::string key, ChangeHandler handler);

  const std::filesystem::path& filePath() const { return file_; }

private:
  Expected<void> write(const Value::Dictionary& values) const;

  std::filesystem::path file_;
  // Shared by readers: numerical code on many threads reads defaults for every value it computes.
  mutable std::shared_mutex mutex_;
  Value::Dictionary registered_;
  Value::Dictionary user_;
  NotificationCenter changes_;
};

}  // namespace tessivane
