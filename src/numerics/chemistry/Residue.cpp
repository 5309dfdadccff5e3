// Residue - one amino acid residue or terminal group: its name, its code and its two masses.
#include "numerics/chemistry/Residue.h"

#include <array>
#include <functional>
#include <utility>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

// Holds the values of a residue so that threads can read them while observers hear of each change.
// A setter announces the change, stores the value under the lock or as an atomic, then announces
// that it is done; both announcements are made without the lock. The dictionary, encoding and
// mass-kind methods go through the public accessors, so overridden masses take part, whereas
// copying and decoding work on the fields directly and announce nothing. This table makes the
// derived key hasChanged follow the five values.
constexpr std::array<std::string_view, 5> valueKeys = {Residue::nameKey, Residue::codeKey,
                                                       Residue::monoisotopicMassKey, Residue::averageMassKey,
                                                       Residue::activeKey};

std::optional<std::string> optionalString(const Value& value) {
  if (value.isNull()) return std::nullopt;
  return *value.stringValue();
}

// A number as a boolean: any value but 0 is true.
std::optional<bool> numberAsBool(const Value& value) {
  // A value that reads as a boolean is taken as it is; otherwise its number decides: 2.0 gives
  // true and 0.0 false. A value that is neither gives no result, and setValuesFromDictionary then
  // leaves the flag alone.
  if (std::optional<bool> flag = value.boolValue()) return flag;
  if (std::optional<double> number = value.doubleValue()) return *number != 0.0;
  return std::nullopt;
}

}  // namespace

Residue::Residue() = default;
Residue::~Residue() = default;

std::optional<std::string> Residue::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void Residue::setName(std::optional<std::string> name) {
  willChangeValueForKey(nameKey);
  {
    // The lock covers just the assignment. The mutex is not recursive, so an observer that calls
    // name() during an announcement would deadlock if the lock were still held.
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
  }
  didChangeValueForKey(nameKey);
}

std::optional<std::string> Residue::code() const {
  std::lock_guard lock(mutex_);
  return code_;
}

void Residue::setCode(std::optional<std::string> code) {
  willChangeValueForKey(codeKey);
  {
    std::lock_guard lock(mutex_);
    code_ = std::move(code);
  }
  didChangeValueForKey(codeKey);
}

double Residue::monoisotopicMass() const { return storedMass(MassKind::monoisotopic); }
double Residue::averageMass() const { return storedMass(MassKind::average); }

void Residue::setMonoisotopicMass(double mass) {
  willChangeValueForKey(monoisotopicMassKey);
  storeMass(MassKind::monoisotopic, mass);
  didChangeValueForKey(monoisotopicMassKey);
}

void Residue::setAverageMass(double mass) {
  willChangeValueForKey(averageMassKey);
  storeMass(MassKind::average, mass);
  didChangeValueForKey(averageMassKey);
}

bool Residue::active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

void Residue::setActive(bool active) {
  willChangeValueForKey(activeKey);
  {
    std::lock_guard lock(mutex_);
    active_ = active;
  }
  didChangeValueForKey(activeKey);
}

// Goes through the virtual accessors, so a subclass that derives its mass answers with the derived
// one; storedMass would give the raw field.
double Residue::mass(MassKind kind) const {
  return kind == MassKind::monoisotopic ? monoisotopicMass() : averageMass();
}

void Residue::setMass(MassKind kind, double mass) {
  if (kind == MassKind::monoisotopic)
    setMonoisotopicMass(mass);
  else
    setAverageMass(mass);
}

std::string_view Residue::massKey(MassKind kind) {
  return kind == MassKind::monoisotopic ? monoisotopicMassKey : averageMassKey;
}

double Residue::storedMass(MassKind kind) const {
  // Relaxed order is enough because each mass stands alone: a reader gets the old or the new
  // number in full, and no other data is published through it.
  return (kind == MassKind::monoisotopic ? monoisotopicMass_ : averageMass_).load(std::memory_order_relaxed);
}

void Residue::storeMass(MassKind kind, double mass) {
  (kind == MassKind::monoisotopic ? monoisotopicMass_ : averageMass_).store(mass, std::memory_order_relaxed);
}

std::shared_ptr<Residue> Residue::detachedCopy() const {
  auto copy = std::make_shared<Residue>();
  copyValuesInto(*copy);
  return copy;
}

void Residue::copyValuesInto(Residue& copy) const {
  // Locks the source alone. The copy must still be private to the caller, since its fields are
  // written without its own lock. The masses copied are the stored ones, not what an overridden
  // accessor would compute.
  std::lock_guard lock(mutex_);
  copy.name_ = name_;
  copy.code_ = code_;
  copy.monoisotopicMass_.store(monoisotopicMass_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  copy.averageMass_.store(averageMass_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  copy.active_ = active_;
}

Value::Dictionary Residue::allValues() const {
  Value::Dictionary values;
  if (std::optional<std::string> residueName = name()) values.emplace(nameKey, *residueName);
  if (std::optional<std::string> residueCode = code()) values.emplace(codeKey, *residueCode);
  values.emplace(monoisotopicMassKey, monoisotopicMass());
  values.emplace(averageMassKey, averageMass());
  values.emplace(activeKey, active());
  return values;
}

void Residue::setValuesFromDictionary(const Value::Dictionary& values) {
  for (const auto& [key, value] : values) {
    // A null counts as text and clears the name or code, which is how a dictionary can unset them;
    // a missing key leaves them as they are.
    const bool isText = value.isNull() || value.stringValue() != nullptr;
    if (key == nameKey && isText) setName(optionalString(value));
    if (key == codeKey && isText) setCode(optionalString(value));
    if (key == monoisotopicMassKey && value.doubleValue()) setMonoisotopicMass(*value.doubleValue());
    if (key == averageMassKey && value.doubleValue()) setAverageMass(*value.doubleValue());
    if (key == activeKey && numberAsBool(value)) setActive(*numberAsBool(value));
  }
}

// Each code is copied out under its own residue's lock, one after the other. The two locks are not
// held together, so comparing a with b while another thread compares b with a cannot deadlock.
bool Residue::isEqual(const Residue& other) const {
  std::optional<std::string> ownCode = code();
  std::optional<std::string> otherCode = other.code();
  return ownCode && otherCode && *ownCode == *otherCode;
}

// Built from the code alone to agree with isEqual: equal codes give equal hashes, and name and
// masses play no part.
std::size_t Residue::hash() const { return std::hash<std::string>{}(code().value_or(std::string())); }

std::span<const std::string_view> Residue::keysAffectingValueForKey(std::string_view key) const {
  if (key == hasChangedKey) return valueKeys;
  return Observable::keysAffectingValueForKey(key);
}

void Residue::encodeWithCoder(KeyedArchiver& archiver) const {
  if (std::optional<std::string> residueName = name()) archiver.encodeString(nameKey, *residueName);
  if (std::optional<std::string> residueCode = code()) archiver.encodeString(codeKey, *residueCode);
  archiver.encodeDouble(monoisotopicMassKey, monoisotopicMass());
  archiver.encodeDouble(averageMassKey, averageMass());
  archiver.encodeBool(activeKey, active());
}

Expected<std::shared_ptr<Archivable>> Residue::decode(KeyedUnarchiver& unarchiver) {
  auto residue = std::make_shared<Residue>();
  if (Expected<void> decoded = residue->decodeStoredValues(unarchiver); !decoded) return unexpected(decoded.error());
  return residue;
}

// A key that is absent reads like a value that was never set (no name or code, mass 0, inactive).
Expected<void> Residue::decodeStoredValues(KeyedUnarchiver& unarchiver) {
  // Reading goes into locals first, so an error part way returns before any field is touched.
  std::optional<std::string> decodedName;
  std::optional<std::string> decodedCode;
  double decodedMonoisotopic = 0.0;
  double decodedAverage = 0.0;
  // Starts false although a new residue is active: an archive holding just the code "K" yields
  // that code, no name, both masses 0 and an inactive residue.
  bool decodedActive = false;
  auto readString = [&](std::string_view key, std::optional<std::string>& field) -> Expected<void> {
    if (!unarchiver.containsValueForKey(key)) return {};
    Expected<std::string> text = unarchiver.decodeString(key);
    if (!text) return unexpected(text.error());
    field = std::move(*text);
    return {};
  };
  auto readDouble = [&](std::string_view key, double& field) -> Expected<void> {
    if (!unarchiver.containsValueForKey(key)) return {};
    Expected<double> number = unarchiver.decodeDouble(key);
    if (!number) return unexpected(number.error());
    field = *number;
    return {};
  };
  // All four reads run, in this order, before the loop looks at the results, and the first failure
  // in that order is returned. The active flag is read after that.
  for (Expected<void> step : {readString(nameKey, decodedName), readString(codeKey, decodedCode),
                              readDouble(monoisotopicMassKey, decodedMonoisotopic),
                              readDouble(averageMassKey, decodedAverage)}) {
    if (!step) return step;
  }
  if (unarchiver.containsValueForKey(activeKey)) {
    Expected<bool> flag = unarchiver.decodeBool(activeKey);
    if (!flag) return unexpected(flag.error());
    decodedActive = *flag;
  }
  std::lock_guard lock(mutex_);
  name_ = std::move(decodedName);
  code_ = std::move(decodedCode);
  monoisotopicMass_ = decodedMonoisotopic;
  averageMass_ = decodedAverage;
  active_ = decodedActive;
  return {};
}

}  // namespace tessivane
