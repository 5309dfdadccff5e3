// Residue - one amino acid residue or terminal group: its name, its code and its two masses.
//
// Residues are shared, never duplicated: lists hold them by shared_ptr, and copying a list shares
// its residues. Each of the five values is read and written as a whole (the masses atomically,
// since every fragment mass of every peptide reads them, the others under the residue's lock), so a
// value may be read from any thread; edits of residues held by a ResidueLibrary are made on
// the main thread, where the library's observer runs.
//
// The derived key "hasChanged" always reads true; its observers hear every change of a value.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/chemistry/MassKind.h"
#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/observe/Observable.h"

namespace tessivane {

class KeyedUnarchiver;

class Residue : public Observable, public Archivable {
public:
  static constexpr std::string_view typeName = "Residue";

  static constexpr std::string_view nameKey = "name";
  static constexpr std::string_view codeKey = "code";
  static constexpr std::string_view monoisotopicMassKey = "monoisotopicMass";
  static constexpr std::string_view averageMassKey = "averageMass";
  static constexpr std::string_view activeKey = "active";
  static constexpr std::string_view hasChangedKey = "hasChanged";

  // Empty name and code, masses 0, active.
  Residue();
  ~Residue() override;
  Residue(const Residue&) = delete;
  Residue& operator=(const Residue&) = delete;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> name);
  // One letter for the standard amino acids, several for modifications and terminal groups;
  // empty for a terminal group that is not written in sequences.
  std::optional<std::string> code() const;
  void setCode(std::optional<std::string> code);
  virtual double monoisotopicMass() const;
  virtual void setMonoisotopicMass(double mass);
  virtual double averageMass() const;
  virtual void setAverageMass(double mass);
  // Whether the residue takes part in sequence parsing (a terminal group: whether it is in use).
  bool active() const;
  void setActive(bool active);

  bool hasChanged() const { return true; }
  void setHasChanged(bool) {}

  double mass(MassKind kind) const;
  void setMass(MassKind kind, double mass);
  static std::string_view massKey(MassKind kind);

  // "name", "code", "monoisotopicMass", "averageMass" and "active"; name and code only when set.
  Value::Dictionary allValues() const;
  // Sets those five keys through their setters; every other key, and a value of the wrong type,
  // is ignored.
  void setValuesFromDictionary(const Value::Dictionary& values);

  // A new residue with the same values (a modified residue also with a copy of its base), observed
  // by no one and shared with no list: what a library snapshot holds.
  virtual std::shared_ptr<Residue> detachedCopy() const;

  // Residues are equal when their codes are; a residue without a code equals nothing.
  bool isEqual(const Residue& other) const;
  std::size_t hash() const;

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  static Expected<std::shared_ptr<Archivable>> decode(KeyedUnarchiver& unarchiver);

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;

  // The masses as stored, without notification (a modified residue with a base derives its own).
  double storedMass(MassKind kind) const;
  void storeMass(MassKind kind, double mass);

  // Copies the five values straight into the fields of copy, which nobody else holds yet.
  void copyValuesInto(Residue& copy) const;

  // Reads the five values of an archive straight into the fields.
  [[nodiscard]] Expected<void> decodeStoredValues(KeyedUnarchiver& unarchiver);

  std::mutex& valuesMutex() const { return mutex_; }

private:
  mutable std::mutex mutex_;
  std::optional<std::string> name_ = std::string();
  std::optional<std::string> code_ = std::string();
  std::atomic<double> monoisotopicMass_ = 0.0;
  std::atomic<double> averageMass_ = 0.0;
  bool active_ = true;
};

using Residues = std::vector<std::shared_ptr<Residue>>;

}  // namespace tessivane
