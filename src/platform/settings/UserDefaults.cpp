// UserDefaults - the user's settings over the registration domain, kept in "defaults.json".
#include "platform/settings/UserDefaults.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <fmt/core.h>

#include "platform/core/ApplicationPaths.h"
#include "platform/core/ValueCodec.h"
#include "platform/io/AtomicFile.h"
#include "platform/settings/StringValues.h"

namespace tessivane {
namespace {

// A defaults file is small; anything far larger is not ours.
constexpr DecodeLimits defaultsFileLimits{.maxBytes = std::size_t{16} << 20, .maxDepth = 64,
                                          .maxElements = std::size_t{1} << 20};

// Answers lookups from two dictionaries in memory, the user's values before the registered ones,
// and converts what it finds to the type asked for. The typed getters go through objectForKey(),
// which copies the value out under a shared lock, so they convert it unlocked. setObject() changes
// a copy, writes it to the file, and only then puts it in force and tells observers. Each write
// encodes the whole user dictionary from memory, so load() has to come before the first change.
Expected<std::string> readText(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return unexpected(Error::io(fmt::format("{}: cannot be opened", path.string())));
  std::ostringstream text;
  text << stream.rdbuf();
  if (stream.bad()) return unexpected(Error::io(fmt::format("{}: cannot be read", path.string())));
  return text.str();
}

std::int64_t clampedInteger(double value) {
  if (std::isnan(value)) return 0;
  // The constant is 2^63, the first double above the int64 range; the maximum itself has no exact
  // double. Using >= therefore catches every value too large to cast: 1e19 gives the maximum,
  // while 2.9 is cast to 2.
  if (value >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

UserDefaults& UserDefaults::standard() {
  // Built on the first call, and by one thread only even if several arrive together. Construction
  // just stores the path.
  static UserDefaults defaults(applicationDataFolder() / fileName);
  return defaults;
}

Expected<void> UserDefaults::load() {
  std::error_code error;
  bool exists = std::filesystem::exists(file_, error);
  Value::Dictionary values;
  if (exists) {
    Expected<std::string> text = readText(file_);
    Expected<Value> decoded = text ? decodeJsonText(*text, defaultsFileLimits) : unexpected(text.error());
    // Valid JSON of another shape, such as a list at the top level, is refused in the same way as
    // text that does not decode.
    if (decoded && !decoded->dictionaryValue()) {
      decoded = unexpected(Error::malformedInput("the defaults are not a dictionary"));
    }
    if (!decoded) {
      std::lock_guard lock(mutex_);
      // Drops values from an earlier load as well, so that a failed reload does not leave old
      // settings in force.
      user_.clear();
      return unexpected(decoded.error().withContext(file_.string()));
    }
    values = std::move(*decoded->dictionaryValue());
  }
  // The file was read and decoded before this lock, so readers are not held up by the disk.
  // Replacing the values posts no change to observers.
  std::lock_guard lock(mutex_);
  user_ = std::move(values);
  return {};
}

void UserDefaults::registerDefaults(const Value::Dictionary& defaults) {
  std::lock_guard lock(mutex_);
  // Keys registered earlier and not named here stay. Nothing is written to the file and no
  // observer is called.
  for (const auto& [key, value] : defaults) registered_.insert_or_assign(key, value);
}

Value::Dictionary UserDefaults::registeredDefaults() const {
  std::shared_lock lock(mutex_);
  return registered_;
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
  std::shared_lock lock(mutex_);
  // A user's value hides the registered one even when it does not convert: with "x" set over a
  // registered 5, integerForKey() gives 0, not 5.
  if (auto user = user_.find(key); user != user_.end()) return user->second;
  if (auto registered = registered_.find(key); registered != registered_.end()) return registered->second;
  return std::nullopt;
}

bool UserDefaults::boolForKey(std::string_view key) const {
  std::optional<Value> value = objectForKey(key);
  if (!value) return false;
  if (std::optional<bool> flag = value->boolValue()) return *flag;
  if (std::optional<double> number = value->doubleValue()) return *number != 0.0;
  if (const std::string* text = value->stringValue()) return stringBoolValue(*text);
  return false;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  std::optional<Value> value = objectForKey(key);
  if (!value) return 0;
  // The integer is asked for before the double, because a double holds whole numbers exactly only
  // up to 2^53 and would round larger ones.
  if (std::optional<std::int64_t> integer = value->integerValue()) return *integer;
  if (std::optional<double> number = value->doubleValue()) return clampedInteger(*number);
  if (std::optional<bool> flag = value->boolValue()) return *flag ? 1 : 0;
  if (const std::string* text = value->stringValue()) return stringIntegerValue(*text);
  return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
  std::optional<Value> value = objectForKey(key);
  if (!value) return 0.0;
  if (std::optional<double> number = value->doubleValue()) return *number;
  if (std::optional<bool> flag = value->boolValue()) return *flag ? 1.0 : 0.0;
  if (const std::string* text = value->stringValue()) return stringDoubleValue(*text);
  return 0.0;
}

float UserDefaults::floatForKey(std::string_view key) const { return static_cast<float>(doubleForKey(key)); }

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  std::optional<Value> value = objectForKey(key);
  if (!value) return std::nullopt;
  if (const std::string* text = value->stringValue()) return *text;
  // Comparing type() limits the conversion to real numbers and integers; a boolean, for example,
  // yields nothing instead of "1" or "true".
  if (value->type() == Value::Type::integer) return fmt::format("{}", *value->integerValue());
  if (value->type() == Value::Type::real) return fmt::format("{}", *value->doubleValue());
  return std::nullopt;
}

std::optional<Data> UserDefaults::dataForKey(std::string_view key) const {
  std::optional<Value> value = objectForKey(key);
  if (!value || !value->dataValue()) return std::nullopt;
  return *value->dataValue();
}

std::optional<Value::Array> UserDefaults::arrayForKey(std::string_view key) const {
  std::optional<Value> value = objectForKey(key);
  if (!value || !value->arrayValue()) return std::nullopt;
  return *value->arrayValue();
}

std::optional<Value::Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
  std::optional<Value> value = objectForKey(key);
  if (!value || !value->dictionaryValue()) return std::nullopt;
  return *value->dictionaryValue();
}

Expected<void> UserDefaults::setObject(std::string_view key, Value value) {
  {
    std::lock_guard lock(mutex_);
    // The change is made on a copy so that a failed write can return with user_ untouched. The
    // lock is held through the write, which keeps file and memory in the same order when two
    // threads set values, at the price of making readers wait.
    Value::Dictionary changed = user_;
    if (value.isNull()) {
      if (auto entry = changed.find(key); entry != changed.end()) changed.erase(entry);
    } else {
      changed.insert_or_assign(std::string(key), std::move(value));
    }
    // Compares the user's values only. Removing an absent key ends here without a write or a
    // notification, but setting a key to the value already registered for it adds an entry, so it
    // is written and posted.
    if (changed == user_) return {};
    if (Expected<void> written = write(changed); !written) return written;
    user_ = std::move(changed);
  }
  // Posted after unlocking, because a handler that reads a setting takes the same mutex, which is
  // not recursive. Another thread may have changed the key again by then; handlers get the key,
  // not the value.
  changes_.post(std::string(key), this);
  return {};
}

Expected<void> UserDefaults::removeObjectForKey(std::string_view key) { return setObject(key, Value()); }

Value::Dictionary UserDefaults::dictionaryRepresentation() const {
  std::shared_lock lock(mutex_);
  Value::Dictionary merged = registered_;
  // Overwrites on equal keys: registered a=1, b=2 with the user's b=3 gives a=1, b=3. One lock
  // over both dictionaries makes the result a single moment's view.
  for (const auto& [key, value] : user_) merged.insert_or_assign(key, value);
  return merged;
}

Subscription UserDefaults::observe(std::string key, ChangeHandler handler) {
  // The key travels as the notification's name, which is how a handler observing every key learns
  // which one changed.
  return changes_.addObserver(std::move(key), this,
                              [handler = std::move(handler)](const Notification& change) { handler(change.name); });
}

// Takes no lock itself; setObject() calls it with the mutex held. A folder that already exists is
// not an error.
Expected<void> UserDefaults::write(const Value::Dictionary& values) const {
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  if (error) {
    return unexpected(Error::io(fmt::format("{}: the folder cannot be created: {}", file_.parent_path().string(),
                                            error.message())));
  }
  std::string text = encodeJsonText(Value(values), 2);
  text.push_back('\n');
  return writeFileAtomically(file_, std::string_view(text));
}

}  // namespace tessivane
