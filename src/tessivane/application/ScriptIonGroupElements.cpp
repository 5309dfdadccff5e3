/*
 * Turns an ion into a script reference and script input into changes of an ion group. References
 * and deletions both count positions in the group's list sorted by m/z, fetched anew on each call,
 * so an index from one call fits the next only while the group stays as it was. New ions go
 * through two stages: records are first read into plain structs and then built as ions, so a
 * failure while reading leaves the group untouched. Only the reference needs the library, which
 * supplies the group's own specifier.
 */
#include "tessivane/application/ScriptIonGroupElements.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "stored/IonGroup.h"
#include "stored/ions/ChromatographicIon.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptElementSupport.h"

namespace tessivane {

namespace {

// A key absent from the record leaves its default. The two optionals keep "not given" apart from a
// given 0, so addElement calls those setters only when the record had the key.
struct IonRecord {
  double mzValue = 0.0;
  std::int64_t chargeState = 0;
  double elutionTime = 0.0;
  std::optional<double> elutionTimeMeasured;
  std::optional<double> mzMeasured;
};

// NaN and the infinities are refused along with values that do not read as a number.
std::expected<double, ScriptFailure> finiteNumber(const Value& value, std::string_view key) {
  std::optional<double> number = value.doubleValue();
  if (!number || !std::isfinite(*number)) return commandFailure(fmt::format("The ion's \"{}\" is no number.", key));
  return *number;
}

// Walks the record's entries rather than a list of expected keys, so missing keys cost nothing and
// the first bad value ends the reading.
std::expected<IonRecord, ScriptFailure> ionRecordOf(const Value& record) {
  const Value::Dictionary* fields = record.dictionaryValue();
  if (fields == nullptr) return commandFailure("An ion is made from a record of its attributes.");
  IonRecord ion;
  for (const auto& [key, value] : *fields) {
    if (key == "chargeState") {
      std::optional<std::int64_t> charge = value.integerValue();
      if (!charge) return commandFailure("The ion's \"chargeState\" is no whole number.");
      ion.chargeState = *charge;
      continue;
    }
    // At most one of the two pointers is set, as key matches one name or none; the number is then
    // written through whichever it is.
    double* target = key == "mzValue" ? &ion.mzValue : key == "elutionTime" ? &ion.elutionTime : nullptr;
    std::optional<double>* measured = key == "elutionTimeMeasured" ? &ion.elutionTimeMeasured
                                      : key == "mzMeasured"        ? &ion.mzMeasured
                                                                   : nullptr;
    if (target == nullptr && measured == nullptr) continue;  // not an attribute of the ion
    std::expected<double, ScriptFailure> number = finiteNumber(value, key);
    if (!number) return std::unexpected(number.error());
    if (target != nullptr) *target = *number;
    else *measured = *number;
  }
  return ion;
}

}  // namespace

ScriptIonGroupElements::ScriptIonGroupElements(ScriptDataLibrary& library) : library_(library) {}

std::optional<ScriptSpecifier> ScriptIonGroupElements::objectSpecifierForObject(IonGroup& group,
                                                                                const ChromatographicIon& ion) {
  // typeid compares the exact class, where a dynamic_cast would let derived ions through.
  if (typeid(ion) != typeid(ChromatographicIon)) return std::nullopt;
  const ChromatographicIonSet sorted = group.sortedChromatographicIons();
  // Compares addresses, so another ion with equal values does not match. The position found
  // becomes the index: the third ion in the sorted list gets 2.
  const auto found = std::ranges::find_if(
      sorted, [&ion](const std::shared_ptr<ChromatographicIon>& member) { return member.get() == &ion; });
  if (found == sorted.end()) return std::nullopt;
  std::optional<ScriptSpecifier> outer = library_.objectSpecifierForObject(group);
  if (!outer) return std::nullopt;
  return ScriptSpecifier{std::string(sortedIonsKey), found - sorted.begin(), std::nullopt, {std::move(*outer)}};
}

std::expected<void, ScriptFailure> ScriptIonGroupElements::removeValueAtIndex(IonGroup& group, std::int64_t index,
                                                                             std::string_view key) {
  if (key != sortedIonsKey)
    return commandFailure(
        fmt::format("An ion group has no list \"{}\" whose elements a script deletes; it deletes those of {}.", key,
                    sortedIonsKey));
  const ChromatographicIonSet sorted = group.sortedChromatographicIons();
  // The sign is tested before the cast to size_t below, which would turn -1 into a huge position.
  if (index < 0 || index >= static_cast<std::int64_t>(sorted.size()))
    return commandFailure(fmt::format("The list {} has no element {}: it has {}.", key, index, sorted.size()));
  group.removeIons({sorted[static_cast<std::size_t>(index)]});
  return {};
}

std::expected<std::vector<std::shared_ptr<ChromatographicIon>>, ScriptFailure> ScriptIonGroupElements::addElement(
    IonGroup& group, const Value::Dictionary& arguments) {
  auto records = arguments.find(recordsArgument);
  const Value::Array* list = records != arguments.end() ? records->second.arrayValue() : nullptr;
  if (list == nullptr) return commandFailure(fmt::format("The command needs its records (\"{}\").", recordsArgument));
  // Every record is read before an ion is added: a bad one adds none.
  std::vector<IonRecord> read;
  for (const Value& record : *list) {
    std::expected<IonRecord, ScriptFailure> ion = ionRecordOf(record);
    if (!ion) return std::unexpected(ion.error());
    read.push_back(*ion);
  }
  ChromatographicIonSet made;
  made.reserve(read.size());
  for (const IonRecord& record : read) {
    auto ion = std::make_shared<ChromatographicIon>(record.mzValue, record.chargeState, record.elutionTime);
    if (record.elutionTimeMeasured) ion->setElutionTimeMeasured(*record.elutionTimeMeasured);
    if (record.mzMeasured) ion->setMzMeasured(*record.mzMeasured);
    made.push_back(std::move(ion));
  }
  // Read before addIons, so the total comes out right whether or not adding changes the count
  // itself: 5 ions and 2 records give 7. A group without a count starts from 0.
  const std::int64_t before = group.numberOfIons().value_or(0);
  group.addIons(made);
  group.setNumberOfIons(before + static_cast<std::int64_t>(made.size()));
  return made;
}

}  // namespace tessivane
