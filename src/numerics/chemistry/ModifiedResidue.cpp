// ModifiedResidue - a residue that carries a modification.
#include "numerics/chemistry/ModifiedResidue.h"

#include <utility>

#include "numerics/chemistry/MassValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

// Keeps a residue's masses as differences from a base residue, and turns writes of a mass into
// writes of the difference. Mass reads go through derivedMass; the mass setters, setBasedUpon and,
// with a base, setDeltaMass end in applyMass, which writes the stored mass or the difference
// depending on whether a base is set. Setters announce changes before and after the write and
// outside the lock, which is held just for the field access. Copying and decoding assign the
// fields of this class directly, so the exact differences survive. The list here names the keys on
// which hasChangedKey depends.
constexpr std::array<std::string_view, 9> hasChangedDependencies = {
    Residue::nameKey,
    Residue::codeKey,
    Residue::monoisotopicMassKey,
    Residue::averageMassKey,
    Residue::activeKey,
    ModifiedResidue::deltaMassAverageKey,
    ModifiedResidue::deltaMassMonoisotopicKey,
    ModifiedResidue::basedUponKey,
    ModifiedResidue::descriptorKey};

// Fixes the layout of deltaMasses_ and of the array filled while decoding: 0 is monoisotopic, 1 is
// average.
constexpr std::size_t sideIndex(MassKind kind) { return kind == MassKind::monoisotopic ? 0 : 1; }

// Both masses read as 32-bit floats and added in single precision.
double singlePrecisionSum(double mass, double delta) {
  // Both operands are rounded before the addition and the sum is rounded again, so 0.1 and 0.2
  // give about 0.300000012, not 0.3.
  const float sum = static_cast<float>(mass) + static_cast<float>(delta);
  return static_cast<double>(sum);
}

}  // namespace

ModifiedResidue::ModifiedResidue() = default;
ModifiedResidue::~ModifiedResidue() = default;

double ModifiedResidue::monoisotopicMass() const { return derivedMass(MassKind::monoisotopic); }
double ModifiedResidue::averageMass() const { return derivedMass(MassKind::average); }
void ModifiedResidue::setMonoisotopicMass(double mass) { applyMass(MassKind::monoisotopic, mass); }
void ModifiedResidue::setAverageMass(double mass) { applyMass(MassKind::average, mass); }

double ModifiedResidue::derivedMass(MassKind kind) const {
  // The local pointer keeps the base alive if another thread replaces it, and the base is queried
  // with this residue's lock released.
  std::shared_ptr<Residue> base = basedUpon();
  if (!base) return storedMass(kind);
  return singlePrecisionSum(base->mass(kind), deltaMass(kind));
}

void ModifiedResidue::applyMass(MassKind kind, double mass) {
  std::shared_ptr<Residue> base = basedUpon();
  willChangeValueForKey(massKey(kind));
  if (base) {
    willChangeValueForKey(deltaMassKey(kind));
    storeDeltaMass(kind, mass - base->mass(kind));
    didChangeValueForKey(deltaMassKey(kind));
  } else {
    storeMass(kind, mass);
  }
  didChangeValueForKey(massKey(kind));
}

double ModifiedResidue::deltaMassMonoisotopic() const { return deltaMass(MassKind::monoisotopic); }
double ModifiedResidue::deltaMassAverage() const { return deltaMass(MassKind::average); }
void ModifiedResidue::setDeltaMassMonoisotopic(double delta) { setDeltaMass(MassKind::monoisotopic, delta); }
void ModifiedResidue::setDeltaMassAverage(double delta) { setDeltaMass(MassKind::average, delta); }

double ModifiedResidue::deltaMass(MassKind kind) const {
  std::lock_guard lock(valuesMutex());
  return deltaMasses_[sideIndex(kind)];
}

void ModifiedResidue::storeDeltaMass(MassKind kind, double delta) {
  std::lock_guard lock(valuesMutex());
  deltaMasses_[sideIndex(kind)] = delta;
}

void ModifiedResidue::setDeltaMass(MassKind kind, double delta) {
  willChangeValueForKey(deltaMassKey(kind));
  storeDeltaMass(kind, delta);
  // The difference is stored first, then applyMass derives it again from the rounded sum, so the
  // value kept can differ slightly from the one passed: base 0.1 and delta 0.2 leave about
  // 0.200000012. Without a base the stored mass stays as it is and no mass change is announced.
  if (std::shared_ptr<Residue> base = basedUpon()) applyMass(kind, singlePrecisionSum(base->mass(kind), delta));
  didChangeValueForKey(deltaMassKey(kind));
}

std::string_view ModifiedResidue::deltaMassKey(MassKind kind) {
  return kind == MassKind::monoisotopic ? deltaMassMonoisotopicKey : deltaMassAverageKey;
}

std::shared_ptr<Residue> ModifiedResidue::basedUpon() const {
  std::lock_guard lock(valuesMutex());
  return basedUpon_;
}

void ModifiedResidue::setBasedUpon(std::shared_ptr<Residue> base) {
  willChangeValueForKey(basedUponKey);
  {
    // The new base must be in place before the loop, because applyMass looks it up to choose what
    // to write. The lock ends with this block since applyMass takes it again.
    std::lock_guard lock(valuesMutex());
    basedUpon_ = base;
  }
  for (MassKind kind : {MassKind::monoisotopic, MassKind::average}) {
    if (base)
      applyMass(kind, singlePrecisionSum(base->mass(kind), deltaMass(kind)));
    else
      applyMass(kind, 0.0);
  }
  didChangeValueForKey(basedUponKey);
}

std::shared_ptr<Residue> ModifiedResidue::detachedCopy() const {
  auto copy = std::make_shared<ModifiedResidue>();
  copyValuesInto(*copy);
  std::shared_ptr<Residue> base;
  {
    std::lock_guard lock(valuesMutex());
    copy->deltaMasses_ = deltaMasses_;
    copy->descriptor_ = descriptor_;
    base = basedUpon_;
  }
  // The base is copied too, after the lock is released, so later changes to the original's base do
  // not reach the copy.
  if (base) copy->basedUpon_ = base->detachedCopy();
  return copy;
}

std::optional<std::string> ModifiedResidue::descriptor() const {
  std::lock_guard lock(valuesMutex());
  return descriptor_;
}

void ModifiedResidue::setDescriptor(std::optional<std::string> descriptor) {
  willChangeValueForKey(descriptorKey);
  {
    std::lock_guard lock(valuesMutex());
    descriptor_ = std::move(descriptor);
  }
  didChangeValueForKey(descriptorKey);
}

std::span<const std::string_view> ModifiedResidue::keysAffectingValueForKey(std::string_view key) const {
  if (key == hasChangedKey) return hasChangedDependencies;
  return Residue::keysAffectingValueForKey(key);
}

void ModifiedResidue::encodeWithCoder(KeyedArchiver& archiver) const {
  Residue::encodeWithCoder(archiver);
  archiver.encodeDouble(deltaMassAverageKey, deltaMassAverage());
  archiver.encodeDouble(deltaMassMonoisotopicKey, deltaMassMonoisotopic());
  // The base and the descriptor are written just when present; decodeOwnValues reads a missing key
  // as no base or no descriptor, and a missing difference as 0.
  if (std::shared_ptr<Residue> base = basedUpon()) archiver.encodeObject(basedUponKey, *base);
  if (std::optional<std::string> text = descriptor()) archiver.encodeString(descriptorKey, *text);
}

Expected<std::shared_ptr<Archivable>> ModifiedResidue::decode(KeyedUnarchiver& unarchiver) {
  auto residue = std::make_shared<ModifiedResidue>();
  // An error in either stage drops the half-read residue, so callers receive a complete one or
  // none.
  if (Expected<void> decoded = residue->decodeStoredValues(unarchiver); !decoded) return unexpected(decoded.error());
  if (Expected<void> decoded = residue->decodeOwnValues(unarchiver); !decoded) return unexpected(decoded.error());
  return residue;
}

Expected<void> ModifiedResidue::decodeOwnValues(KeyedUnarchiver& unarchiver) {
  std::array<double, 2> deltas{};
  for (MassKind kind : {MassKind::monoisotopic, MassKind::average}) {
    if (!unarchiver.containsValueForKey(deltaMassKey(kind))) continue;
    Expected<double> delta = unarchiver.decodeDouble(deltaMassKey(kind));
    if (!delta) return unexpected(delta.error());
    deltas[sideIndex(kind)] = *delta;
  }
  std::shared_ptr<Residue> base;
  if (unarchiver.containsValueForKey(basedUponKey)) {
    // A base may itself be a modified residue, so both type names are accepted.
    Expected<std::shared_ptr<Residue>> decodedBase =
        unarchiver.decodeObject<Residue>(basedUponKey, {Residue::typeName, ModifiedResidue::typeName});
    if (!decodedBase) return unexpected(decodedBase.error());
    base = std::move(*decodedBase);
  }
  std::optional<std::string> text;
  if (unarchiver.containsValueForKey(descriptorKey)) {
    Expected<std::string> decodedText = unarchiver.decodeString(descriptorKey);
    if (!decodedText) return unexpected(decodedText.error());
    text = std::move(*decodedText);
  }
  // Everything has been decoded into locals by now, so a failure above leaves the fields
  // untouched. Assigning them directly, not through the setters, avoids rounding the archived
  // differences again.
  std::lock_guard lock(valuesMutex());
  deltaMasses_ = deltas;
  basedUpon_ = std::move(base);
  descriptor_ = std::move(text);
  return {};
}

}  // namespace tessivane
