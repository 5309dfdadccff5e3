// FragmentIon - one row of the fragment ion table of a peptide sequence.
#include "numerics/chemistry/FragmentIon.h"

#include <cmath>

#include <fmt/core.h>

#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/settings/UserDefaults.h"

namespace tessivane {
namespace {

// Turns the residue masses of a sequence into fragment m/z values, for one row or for all rows at
// once, and builds the matching labels. Both paths gather defaults and terminal groups in a
// RowsAtCharge, add up a prefix of residues and let rowMass form the sums from either end, add the
// series offset and apply the charge. Average and monoisotopic values travel together until one is
// picked at the end. A row needs its sequence and number before masses are computed, and changing
// either does not refresh masses already stored.
constexpr std::string_view chargeStateDefault = "ChargeState";
constexpr std::string_view negativePolarityDefault = "NegativePolarity";
constexpr std::string_view averageMassDefault = "AverageMass";
constexpr std::string_view labelFontSizeDefault = "LabelFontSize";

// encodeWithCoder writes under these keys and the decode helpers look them up again, so renaming
// one cuts off that field in archives already written.
constexpr std::string_view keysKey = "fragmentIonKeys";
constexpr std::string_view massesKey = "fragmentIonMasses";
constexpr std::string_view numberKey = "numberOfResidues";
constexpr std::string_view sequenceKey = "sequenceOfResidues";

// The large font of a label relative to the label font.
constexpr double largeFontFactor = 1.22;
// How far the row number is lowered, in units of the label font's size.
constexpr double subscriptDrop = 0.3;

// A mass on both sides, computed side by side.
struct Masses {
  double average = 0.0;
  double monoisotopic = 0.0;
};

Masses operator+(Masses left, Masses right) {
  return {left.average + right.average, left.monoisotopic + right.monoisotopic};
}
Masses operator-(Masses left, Masses right) {
  return {left.average - right.average, left.monoisotopic - right.monoisotopic};
}

// Each residue mass is rounded before it enters a sum. residueMass rounds the same way, which
// matters because rowMass subtracts a prefix from that total: unrounded masses on one side would
// leave a remainder in the C-terminal values.
Masses massesOf(const Residue& residue) {
  return {singlePrecision(residue.averageMass()), singlePrecision(residue.monoisotopicMass())};
}
Masses massesOf(MassValue value) { return {singlePrecision(value.average), singlePrecision(value.monoisotopic)}; }

// Average and monoisotopic constants of each series.
constexpr Masses aShift{-28.0104, -27.99491463};
constexpr Masses ammoniaLoss{-17.03056, -17.02654909};
constexpr Masses waterLoss{-18.015248, -18.01056469};
constexpr Masses cShift{17.03056, 17.02654909};
constexpr Masses yShift{2.01588, 2.014552933624};
constexpr Masses xShift{28.0104, 27.99491463};
constexpr Masses zShift{-15.014648, -15.01089903};
constexpr Masses hydrogen{1.00794, 1.007276466812};

// The singly protonated value of series key in a row with b and Y; 0 for no series.
Masses seriesValue(std::string_view key, Masses b, Masses bigY) {
  // The y, x, y17 and y18 series share this base, so yShift is contained in all four.
  const Masses y = bigY + yShift;
  if (key == "b") return b;
  if (key == "a") return b + aShift;
  if (key == "b17") return b + ammoniaLoss;
  if (key == "b18") return b + waterLoss;
  if (key == "c") return b + cShift;
  if (key == "y") return y;
  if (key == "x") return y + xShift;
  if (key == "y17") return y + ammoniaLoss;
  if (key == "y18") return y + waterLoss;
  // z1 starts from bigY and not from y, so yShift is not in it. The net monoisotopic offset is
  // -15.01089903 + 1.007276466812 = -14.003622563188.
  if (key == "z1") return (bigY + zShift) + hydrogen;
  return {};
}

// ((m - H) / z) + s * H on each side, for a value whose monoisotopic part is above 0.
Masses charged(Masses value, double charge, double polarity) {
  // Keeps the 0 of an unknown key at 0 instead of turning it into a small charge-dependent number.
  // The monoisotopic side decides for both. As an example of the formula, a monoisotopic value of
  // 1001.007276466812 at charge 2 gives 1000 / 2 + 1.007276466812 = 501.007276466812 with polarity
  // 1, and 498.992723533188 with polarity -1.
  if (!(value.monoisotopic > 0.0)) return value;
  return {((value.average - hydrogen.average) / charge) + polarity * hydrogen.average,
          ((value.monoisotopic - hydrogen.monoisotopic) / charge) + polarity * hydrogen.monoisotopic};
}

// What every row of one sequence shares at a charge state.
struct RowsAtCharge {
  // At least 1, since it is a divisor; the sign is held apart in polarity, which is 1 or -1.
  double charge = 1.0;
  double polarity = 1.0;
  bool average = false;
  Masses nTerminus;
  Masses cTerminus;
  Masses total;  // of the whole sequence
};

// A charge of 0 or below becomes 1, so a negative argument does not select negative polarity; only
// the default does. The whole sequence's mass is taken over as it is, without massesOf: its
// addends are rounded already, and rounding the sum again would put it out of step with the prefix
// sums.
RowsAtCharge rowsAtCharge(UserDefaults& defaults, const ResidueLibrary* library, MassValue whole, std::int64_t charge) {
  return {.charge = static_cast<double>(std::max<std::int64_t>(charge, 1)),
          .polarity = defaults.boolForKey(negativePolarityDefault) ? -1.0 : 1.0,
          .average = defaults.boolForKey(averageMassDefault),
          .nTerminus = library != nullptr ? massesOf(library->activeNTerminalMass()) : Masses{},
          .cTerminus = library != nullptr ? massesOf(library->activeCTerminalMass()) : Masses{},
          .total = {whole.average, whole.monoisotopic}};
}

// The m/z of series key in the row whose residues up to its own sum to prefix, its own being last.
double rowMass(std::string_view key, const RowsAtCharge& rows, Masses prefix, Masses last) {
  const Masses b = rows.nTerminus + prefix;
  // The prefix includes the row's own residue, which also belongs to the C-terminal fragment, so
  // it is added back. For residues of 100, 200 and 300 without terminal groups, row 2 has prefix
  // 300 and last 200: b is 300 and bigY is 600 - 300 + 200 = 500, the sum of residues 2 and 3.
  const Masses bigY = ((rows.total + rows.cTerminus) - prefix) + last;
  const Masses value = charged(seriesValue(key, b, bigY), rows.charge, rows.polarity);
  return rows.average ? value.average : value.monoisotopic;
}

// These are the series that seriesValue derives from bigY. A C-terminal series added there must be
// added here too, or its label counts from the wrong end.
bool isCTerminalKey(std::string_view key) {
  return key == "y18" || key == "y17" || key == "z1" || key == "y" || key == "x";
}

// A key without a special name comes back as the same view, so the result is valid only as long as
// the key's text.
std::string_view labelName(std::string_view key) {
  if (key == "b18") return "(b-18)";
  if (key == "b17") return "(b-17)";
  if (key == "y18") return "(y-18)";
  if (key == "y17") return "(y-17)";
  if (key == "z1") return "(z+1)";
  return key;
}

}  // namespace

std::vector<std::string> FragmentIon::defaultFragmentIonKeys() {
  return {"a", "b18", "b17", "b", "c", "y18", "y17", "z1", "y", "x"};
}

// Only the address of defaults is kept, so they must outlive the row; the library is shared and
// stays alive with it.
FragmentIon::FragmentIon(UserDefaults& defaults, std::shared_ptr<const ResidueLibrary> library)
    : defaults_(&defaults), library_(std::move(library)), fragmentIonKeys_(defaultFragmentIonKeys()) {}

// The sequence is fetched once, here. A source whose sequence changes later must be set again, or
// the sequence passed in by its setter. A null source empties the sequence but leaves the stored
// masses.
void FragmentIon::setDataSource(const std::shared_ptr<FragmentIonDataSource>& dataSource) {
  dataSource_ = dataSource;
  sequenceOfResidues_ = dataSource ? dataSource->sequenceOfResidues() : Residues{};
}

Expected<FragmentIonMasses> FragmentIon::fragmentIonMasses() {
  // Locking the weak pointer keeps the source alive for the duration of the call. With no source
  // left, the stored masses are returned without recalculation, however old they are.
  std::shared_ptr<FragmentIonDataSource> source = dataSource();
  if (source && source->requiresRecalculation()) {
    if (Expected<void> calculated = calculateMasses(); !calculated) return unexpected(calculated.error());
  }
  return fragmentIonMasses_.value_or(FragmentIonMasses{});
}

Expected<void> FragmentIon::calculateMasses() {
  const std::int64_t charge = defaults_->integerForKey(chargeStateDefault);
  Expected<FragmentIonMasses> masses = fragmentIonMassesForChargeState(charge == 0 ? 1 : charge);
  if (!masses) return unexpected(masses.error());
  // Reached only on success, so a row outside the sequence leaves the earlier masses in place.
  fragmentIonMasses_ = std::move(*masses);
  return {};
}

Expected<FragmentIonMasses> FragmentIon::fragmentIonMassesForChargeState(std::int64_t charge) const {
  // Must come before the indexing below: a new row has number 0, which would ask for the residue
  // at position -1.
  if (Expected<void> row = checkRow(); !row) return unexpected(row.error());
  const RowsAtCharge rows = rowsAtCharge(*defaults_, library_.get(), residueMass(), charge);
  Masses prefix;
  // Runs through the row's own residue: row 3 adds positions 0, 1 and 2.
  for (std::int64_t position = 0; position < numberOfResidues_; ++position)
    prefix = prefix + massesOf(*sequenceOfResidues_[static_cast<std::size_t>(position)]);
  const Masses last = massesOf(*sequenceOfResidues_[static_cast<std::size_t>(numberOfResidues_ - 1)]);
  FragmentIonMasses masses;
  for (const std::string& key : fragmentIonKeys_) masses[key] = rowMass(key, rows, prefix, last);
  return masses;
}

// Each row's prefix sum is the one before it plus its own residue: the sums of the row-by-row
// computation, added in the same order.
FragmentIonSeries FragmentIon::fragmentIonSeriesForChargeState(std::int64_t charge) const {
  const RowsAtCharge rows = rowsAtCharge(*defaults_, library_.get(), residueMass(), charge);
  FragmentIonSeries series;
  // Making the entries up front gives each key a list even for an empty sequence. A key listed
  // twice shares one entry, and as the loop below walks the map, it still gets one value per row.
  for (const std::string& key : fragmentIonKeys_) series[key].reserve(sequenceOfResidues_.size());
  Masses prefix;
  for (const std::shared_ptr<Residue>& residue : sequenceOfResidues_) {
    const Masses last = massesOf(*residue);
    // The residue is added before the row is computed, because rowMass expects a prefix that
    // contains last. Carrying the sum along makes the work grow with the sequence length, where
    // separate calls per row would add up each prefix anew.
    prefix = prefix + last;
    for (auto& [key, masses] : series) masses.push_back(rowMass(key, rows, prefix, last));
  }
  return series;
}


// The rounded masses are added in double precision. The rounding has to stay the same as in
// massesOf, since this total and the prefix sums are subtracted from each other.
MassValue FragmentIon::residueMass() const {
  MassValue sum;
  for (const std::shared_ptr<Residue>& residue : sequenceOfResidues_) {
    sum.monoisotopic += singlePrecision(residue->monoisotopicMass());
    sum.average += singlePrecision(residue->averageMass());
  }
  return sum;
}

Expected<std::string> FragmentIon::codeOfLastResidue() const {
  if (Expected<void> row = checkRow(); !row) return unexpected(row.error());
  // A residue without a code gives an empty string, not an error; only a row outside the sequence
  // is an error.
  return sequenceOfResidues_[static_cast<std::size_t>(numberOfResidues_ - 1)]->code().value_or(std::string());
}

Expected<double> FragmentIon::massOfLastResidue() const {
  if (Expected<void> row = checkRow(); !row) return unexpected(row.error());
  const Residue& residue = *sequenceOfResidues_[static_cast<std::size_t>(numberOfResidues_ - 1)];
  // Returned as the residue holds it, without the rounding to single precision that the sums use.
  return defaults_->boolForKey(averageMassDefault) ? residue.averageMass() : residue.monoisotopicMass();
}

// The row must name a residue of the sequence; the display makes rows only for those.
Expected<void> FragmentIon::checkRow() const {
  // Rows count from 1, so an empty sequence has no valid row. The lower bound is tested first, so
  // that no negative number reaches the unsigned cast.
  if (numberOfResidues_ >= 1 && static_cast<std::size_t>(numberOfResidues_) <= sequenceOfResidues_.size()) return {};
  return unexpected(Error::invalidArgument(fmt::format("fragment ion row {} lies outside a sequence of {} residues",
                                                       numberOfResidues_, sequenceOfResidues_.size())));
}

AttributedText FragmentIon::fragmentIonLabelForKey(std::string_view key) const {
  const double baseSize = defaults_->doubleForKey(labelFontSizeDefault);
  const std::int64_t length = static_cast<std::int64_t>(sequenceOfResidues_.size());
  // The row is not checked here, so a label can be made without a sequence; the C-terminal number
  // is then counted from a length of 0.
  const std::int64_t number = isCTerminalKey(key) ? length + 1 - numberOfResidues_ : numberOfResidues_;
  TextAttributes nameLook;
  // A base size of 10 gives a name of size round(12.2) = 12 and a number of size 10, lowered by 3.
  // Only the name's size is rounded.
  nameLook.fontSize = std::round(baseSize * largeFontFactor);
  TextAttributes numberLook;
  numberLook.fontSize = baseSize;
  numberLook.baselineOffset = -subscriptDrop * baseSize;
  AttributedText label(labelName(key), nameLook);
  label.append(fmt::format("{}", number), numberLook);
  return label;
}

std::unique_ptr<FragmentIon> FragmentIon::copy() {
  auto duplicate = std::make_unique<FragmentIon>(*defaults_, library_);
  duplicate->numberOfResidues_ = numberOfResidues_;
  Expected<FragmentIonMasses> masses = fragmentIonMasses();
  // When recalculation fails, the stored masses are carried over as they stand. On success the
  // copy holds a map even if this row had none, in which case the map is empty.
  duplicate->fragmentIonMasses_ = masses ? std::optional(std::move(*masses)) : fragmentIonMasses_;
  return duplicate;
}

void FragmentIon::encodeWithCoder(KeyedArchiver& archiver) const {
  ArchiveValue::Array keys(fragmentIonKeys_.begin(), fragmentIonKeys_.end());
  archiver.encodeValue(keysKey, ArchiveValue(std::move(keys)));
  // Masses that were never computed are left out altogether, which decodeMasses reads back as
  // none; an empty map is written and stays distinct from that.
  if (fragmentIonMasses_) {
    ArchiveValue::Dictionary masses;
    for (const auto& [key, mass] : *fragmentIonMasses_) masses.emplace(key, mass);
    archiver.encodeValue(massesKey, ArchiveValue(std::move(masses)));
  }
  archiver.encodeInteger(numberKey, numberOfResidues_);
  ArchiveValue::Array residues;
  for (const std::shared_ptr<Residue>& residue : sequenceOfResidues_) residues.emplace_back(residue);
  archiver.encodeValue(sequenceKey, ArchiveValue(std::move(residues)));
}

namespace {

Error wrongContent(std::string_view key, std::string_view expected) {
  return Error::malformedInput(fmt::format("fragment ion archive: \"{}\" is not {}", key, expected));
}

Expected<std::vector<std::string>> decodeKeys(KeyedUnarchiver& unarchiver) {
  Expected<ArchiveValue> value = unarchiver.decodeValue(keysKey, {});
  if (!value) return unexpected(value.error());
  if (value->arrayValue() == nullptr) return unexpected(wrongContent(keysKey, "a list"));
  std::vector<std::string> keys;
  for (const ArchiveValue& element : *value->arrayValue()) {
    // One element of the wrong kind rejects the whole list, so no column goes missing silently.
    if (element.stringValue() == nullptr) return unexpected(wrongContent(keysKey, "a list of strings"));
    keys.push_back(*element.stringValue());
  }
  return keys;
}

Expected<std::optional<FragmentIonMasses>> decodeMasses(KeyedUnarchiver& unarchiver) {
  // A missing entry is valid and means that no masses were stored; an entry of the wrong shape is
  // an error.
  if (!unarchiver.containsValueForKey(massesKey)) return std::nullopt;
  Expected<ArchiveValue> value = unarchiver.decodeValue(massesKey, {});
  if (!value) return unexpected(value.error());
  if (value->dictionaryValue() == nullptr) return unexpected(wrongContent(massesKey, "a dictionary"));
  FragmentIonMasses masses;
  for (const auto& [key, mass] : *value->dictionaryValue()) {
    if (!mass.doubleValue()) return unexpected(wrongContent(massesKey, "a dictionary of numbers"));
    masses.emplace(key, *mass.doubleValue());
  }
  return masses;
}

Expected<Residues> decodeSequence(KeyedUnarchiver& unarchiver) {
  Expected<ArchiveValue> value = unarchiver.decodeValue(sequenceKey, {Residue::typeName, "ModifiedResidue"});
  if (!value) return unexpected(value.error());
  if (value->arrayValue() == nullptr) return unexpected(wrongContent(sequenceKey, "a list"));
  Residues residues;
  for (const ArchiveValue& element : *value->arrayValue()) {
    // The pointer is null for an element that is no Residue. That fails the whole sequence instead
    // of skipping the element, since a shorter list would shift the positions that row numbers
    // refer to.
    std::shared_ptr<Residue> residue = element.objectAs<Residue>();
    if (!residue) return unexpected(wrongContent(sequenceKey, "a list of residues"));
    residues.push_back(std::move(residue));
  }
  return residues;
}

}  // namespace

// All four fields are read before the row is made, so a failure returns the first error and no
// half-filled object. The row number is not compared with the sequence at this point; checkRow
// does that when a mass or code is asked for.
Expected<std::shared_ptr<Archivable>> FragmentIon::decode(KeyedUnarchiver& unarchiver) {
  Expected<std::vector<std::string>> keys = decodeKeys(unarchiver);
  if (!keys) return unexpected(keys.error());
  Expected<std::optional<FragmentIonMasses>> masses = decodeMasses(unarchiver);
  if (!masses) return unexpected(masses.error());
  Expected<std::int64_t> number = unarchiver.decodeInteger(numberKey);
  if (!number) return unexpected(number.error());
  Expected<Residues> residues = decodeSequence(unarchiver);
  if (!residues) return unexpected(residues.error());
  auto ion = std::make_shared<FragmentIon>(UserDefaults::standard());
  // Replaces the default keys that the constructor has just set, so a row with its own choice of
  // series keeps it.
  ion->fragmentIonKeys_ = std::move(*keys);
  ion->fragmentIonMasses_ = std::move(*masses);
  ion->numberOfResidues_ = *number;
  ion->sequenceOfResidues_ = std::move(*residues);
  return ion;
}

}  // namespace tessivane
