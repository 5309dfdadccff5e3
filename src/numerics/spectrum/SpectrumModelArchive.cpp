// SpectrumModel - the keyed archive of a model ("SM..." keys, the chromatographic peak-width table
// and the mass calibration).
#include <fmt/format.h>

#include <mutex>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/archive/RecordPacking.h"

namespace tessivane {
namespace {

namespace keys {
// These strings are the stored format, shared by encodeWithCoder and initWithCoder. Changing one
// does not make older archives fail to load: the reader treats the missing key as an absent entry
// and leaves that part of the model at its default.
constexpr std::string_view coefficients = "SMxAxisModelCoefficients";
constexpr std::string_view xForIndexSelector = "SMxForIndexSelector";
constexpr std::string_view indexForXSelector = "SMindexForXSelector";
constexpr std::string_view calibratedCoefficients = "SMxAxisModelCoefficients_calibrated";
constexpr std::string_view peakDescription = "SMpeakDescription";
constexpr std::string_view chromatogramPeakWidth = "chromatogramPeakWidth";
constexpr std::string_view massCalibration = "massCalibration";
constexpr std::string_view yEigenPeak = "yEigenPeak";
constexpr std::string_view y2EigenPeak = "y2EigenPeak";
constexpr std::string_view startXEigenPeak = "startXEigenPeak";
constexpr std::string_view deltaXEigenPeak = "deltaXEigenPeak";
constexpr std::string_view peakWidthCalculatorID = "peakWidthCalculatorID";
constexpr std::string_view peakWidthCalculationID = "peakWidthCalculationID";
constexpr std::string_view parameters = "parameters";
constexpr std::string_view xValues = "xValues";
constexpr std::string_view yValues = "yValues";
constexpr std::string_view secondDerivative = "secondDerivative";
}  // namespace keys

// Packs the values back to back with no count or header, so doublesFromData recovers the number of
// values from the byte length alone: three coefficients take 24 bytes. An empty list gives empty
// data.
Data doublesAsData(std::span<const double> values) {
  Data bytes;
  bytes.reserve(values.size() * sizeof(double));
  for (double value : values) appendFloat64(bytes, value);
  return bytes;
}

// Inverse of doublesAsData. The parameter what is the archive key and serves only the error text.
// Zero bytes are valid and give an empty vector.
Expected<std::vector<double>> doublesFromData(const Data& bytes, std::string_view what) {
  // A length such as 20 bytes leaves a remainder of 4 and is rejected here, before any value is
  // read, so the error can name the key and the size.
  if (bytes.size() % sizeof(double) != 0)
    return unexpected(Error::malformedInput(
        fmt::format("spectrum model archive: \"{}\" holds {} bytes, not whole doubles", what, bytes.size())));
  std::vector<double> values;
  values.reserve(bytes.size() / sizeof(double));
  RecordReader reader(bytes);
  while (!reader.atEnd()) {
    Expected<double> value = reader.readFloat64();
    if (!value) return unexpected(value.error());
    values.push_back(*value);
  }
  return values;
}

// Only builds the error; callers wrap it in unexpected. The second argument completes the sentence
// "is not ...", so it needs its article, as in "a number".
Error wrongEntry(std::string_view what, std::string_view expected) {
  return Error::malformedInput(fmt::format("spectrum model archive: \"{}\" is not {}", what, expected));
}

// Returns a pointer into the dictionary, valid only while that dictionary lives unchanged. Null
// means the key is absent, which the decoders below accept, whereas a present value of the wrong
// type is an error.
const ArchiveValue* entry(const ArchiveValue::Dictionary& dictionary, std::string_view key) {
  auto found = dictionary.find(key);
  return found == dictionary.end() ? nullptr : &found->second;
}

// Expects a value that was already found by entry; the key is passed along for the error messages
// of both the type check and the length check.
Expected<std::vector<double>> doublesEntry(const ArchiveValue& value, std::string_view key) {
  const Data* data = value.dataValue();
  if (!data) return unexpected(wrongEntry(key, "data"));
  return doublesFromData(*data, key);
}

// Has three outcomes that callers must tell apart: an error when the value is not a number,
// success holding an empty optional when the key is absent, and success holding the number.
Expected<std::optional<double>> numberEntry(const ArchiveValue::Dictionary& dictionary, std::string_view key) {
  const ArchiveValue* value = entry(dictionary, key);
  if (!value) return std::optional<double>();
  std::optional<double> number = value->doubleValue();
  if (!number) return unexpected(wrongEntry(key, "a number"));
  return number;
}

// The parameters are written in order and without names, because their meaning depends on their
// position and on the calculation ID stored beside them.
ArchiveValue::Dictionary encodedCalculatorID(const PeakWidthCalculatorID& calculatorID) {
  ArchiveValue::Array parameters;
  for (float parameter : calculatorID.parameters) parameters.emplace_back(parameter);
  return {{std::string(keys::peakWidthCalculationID), calculatorID.peakWidthCalculationID},
          {std::string(keys::parameters), std::move(parameters)}};
}

// Both entries are optional and keep the default of a fresh PeakWidthCalculatorID when absent. The
// ID is only checked to be a string here, not to be a known kind of calculation.
Expected<PeakWidthCalculatorID> decodedCalculatorID(const ArchiveValue& value) {
  const ArchiveValue::Dictionary* dictionary = value.dictionaryValue();
  if (!dictionary) return unexpected(wrongEntry(keys::peakWidthCalculatorID, "a dictionary"));
  PeakWidthCalculatorID calculatorID;
  if (const ArchiveValue* kind = entry(*dictionary, keys::peakWidthCalculationID)) {
    if (!kind->stringValue()) return unexpected(wrongEntry(keys::peakWidthCalculationID, "a string"));
    calculatorID.peakWidthCalculationID = *kind->stringValue();
  }
  if (const ArchiveValue* parameters = entry(*dictionary, keys::parameters)) {
    if (!parameters->arrayValue()) return unexpected(wrongEntry(keys::parameters, "an array"));
    // One element that is not a number fails the whole list. Skipping it would shift the later
    // parameters into the wrong positions, for example a slope into the place of an abscissa.
    for (const ArchiveValue& parameter : *parameters->arrayValue()) {
      std::optional<float> number = parameter.floatValue();
      if (!number) return unexpected(wrongEntry(keys::parameters, "an array of numbers"));
      calculatorID.parameters.push_back(*number);
    }
  }
  return calculatorID;
}

// Writes only what the description holds. An empty curve and an unset number leave no key, and
// decodedPeakDescription turns a missing key back into the same empty state.
ArchiveValue::Dictionary encodedPeakDescription(const PeakDescription& description) {
  ArchiveValue::Dictionary dictionary;
  if (description.peakWidthCalculatorID)
    dictionary.emplace(keys::peakWidthCalculatorID, encodedCalculatorID(*description.peakWidthCalculatorID));
  if (!description.yEigenPeak.empty()) dictionary.emplace(keys::yEigenPeak, doublesAsData(description.yEigenPeak));
  if (!description.y2EigenPeak.empty()) dictionary.emplace(keys::y2EigenPeak, doublesAsData(description.y2EigenPeak));
  if (description.startXEigenPeak) dictionary.emplace(keys::startXEigenPeak, *description.startXEigenPeak);
  if (description.deltaXEigenPeak) dictionary.emplace(keys::deltaXEigenPeak, *description.deltaXEigenPeak);
  return dictionary;
}

// Accepts any subset of the entries, since the encoder leaves out the empty ones. The first entry
// of a wrong type ends the decoding, and the partly filled local description is dropped.
Expected<PeakDescription> decodedPeakDescription(const ArchiveValue& value) {
  const ArchiveValue::Dictionary* dictionary = value.dictionaryValue();
  if (!dictionary) return unexpected(wrongEntry(keys::peakDescription, "a dictionary"));
  PeakDescription description;
  // Each pair ties a key to the address of the field it fills, so both curves share one path of
  // checks. The pairs are copied by the loop, but the pointers still refer to the local
  // description.
  for (auto [key, target] :
       {std::pair{keys::yEigenPeak, &description.yEigenPeak}, std::pair{keys::y2EigenPeak, &description.y2EigenPeak}}) {
    if (const ArchiveValue* data = entry(*dictionary, key)) {
      Expected<std::vector<double>> values = doublesEntry(*data, key);
      if (!values) return unexpected(values.error());
      *target = std::move(*values);
    }
  }
  // Same pairing for the two optional numbers. The assignment also runs for an absent key, where
  // it stores an empty optional.
  for (auto [key, target] : {std::pair{keys::startXEigenPeak, &description.startXEigenPeak},
                             std::pair{keys::deltaXEigenPeak, &description.deltaXEigenPeak}}) {
    Expected<std::optional<double>> number = numberEntry(*dictionary, key);
    if (!number) return unexpected(number.error());
    *target = *number;
  }
  if (const ArchiveValue* calculator = entry(*dictionary, keys::peakWidthCalculatorID)) {
    Expected<PeakWidthCalculatorID> calculatorID = decodedCalculatorID(*calculator);
    if (!calculatorID) return unexpected(calculatorID.error());
    description.peakWidthCalculatorID = std::move(*calculatorID);
  }
  return description;
}

// One non-empty column is enough for the table to be archived, so a partly filled table is kept
// and not silently lost.
bool hasEntries(const SplineData& table) {
  return !table.xValues.empty() || !table.yValues.empty() || !table.secondDerivative.empty();
}

// Unlike the peak description, all three columns are written even when some are empty; an empty
// column becomes zero bytes and reads back as an empty vector.
ArchiveValue::Dictionary encodedPeakWidthTable(const SplineData& table) {
  return {{std::string(keys::xValues), doublesAsData(table.xValues)},
          {std::string(keys::yValues), doublesAsData(table.yValues)},
          {std::string(keys::secondDerivative), doublesAsData(table.secondDerivative)}};
}

// A missing column is left empty and is no error. The columns are decoded independently, and their
// lengths are not compared here.
Expected<SplineData> decodedPeakWidthTable(const ArchiveValue& value) {
  const ArchiveValue::Dictionary* dictionary = value.dictionaryValue();
  if (!dictionary) return unexpected(wrongEntry(keys::chromatogramPeakWidth, "a dictionary"));
  SplineData table;
  for (auto [key, target] : {std::pair{keys::xValues, &table.xValues}, std::pair{keys::yValues, &table.yValues},
                             std::pair{keys::secondDerivative, &table.secondDerivative}}) {
    if (const ArchiveValue* data = entry(*dictionary, key)) {
      Expected<std::vector<double>> values = doublesEntry(*data, key);
      if (!values) return unexpected(values.error());
      *target = std::move(*values);
    }
  }
  return table;
}

// The registry is shared by the process, so the registration runs once even when several threads
// decode their first model at the same time. It has to happen before decodeObject is asked for a
// MassCalibration.
void ensureArchiveTypesRegistered() {
  static std::once_flag once;
  std::call_once(once, [] { MassCalibration::registerArchiveType(ArchiveRegistry::shared()); });
}

// Reads a list stored directly under a top-level key, in contrast to doublesEntry, which reads one
// nested in a dictionary. The callers ask containsValueForKey first, so that an absent key is not
// reported as a decoding error.
Expected<std::vector<double>> decodedDoubles(KeyedUnarchiver& unarchiver, std::string_view key) {
  Expected<Data> data = unarchiver.decodeData(key);
  if (!data) return unexpected(data.error());
  return doublesFromData(*data, key);
}

// An absent key and an empty name both give an empty optional, which tells initWithCoder to leave
// the model's axis function alone. Only a value that cannot be decoded as a string is an error.
Expected<std::optional<std::string>> decodedName(KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return std::optional<std::string>();
  Expected<std::string> name = unarchiver.decodeString(key);
  if (!name) return unexpected(name.error());
  if (name->empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(*name));
}

}  // namespace

// Each part is written only when it has content, so a model without any yields an archive without
// these keys, and initWithCoder reads the gaps as defaults.
void SpectrumModel::encodeWithCoder(KeyedArchiver& archiver) const {
  // A grid in effect without coefficient data of its own (the standard model's) is written as the
  // coefficients in effect, so that the model read back works on the same grid.
  const bool gridWithoutData = xAxisModelCoefficients_.empty() && coefficients_.c1 != 0.0;
  // The substitute list has three values, c0, c1 and c2, whatever the axis kind. A c1 of 0 counts
  // as no grid, and then the list stays empty and nothing about the axis is written.
  const std::vector<double> grid = gridWithoutData
                                       ? std::vector<double>{coefficients_.c0, coefficients_.c1, coefficients_.c2}
                                       : xAxisModelCoefficients_;
  // The function names and the calibrated coefficients depend on the grid and are therefore
  // written only together with it.
  if (!grid.empty()) {
    archiver.encodeData(keys::coefficients, doublesAsData(grid));
    archiver.encodeString(keys::xForIndexSelector, xForIndexSelector_);
    archiver.encodeString(keys::indexForXSelector, indexForXSelector_);
    if (!xAxisModelCoefficientsCalibrated_.empty())
      archiver.encodeData(keys::calibratedCoefficients, doublesAsData(xAxisModelCoefficientsCalibrated_));
  }
  if (peakDescription_.hasEntries())
    archiver.encodeValue(keys::peakDescription, ArchiveValue(encodedPeakDescription(peakDescription_)));
  if (hasEntries(chromatographicPeakWidthParameters_))
    archiver.encodeValue(keys::chromatogramPeakWidth,
                         ArchiveValue(encodedPeakWidthTable(chromatographicPeakWidthParameters_)));
  // The calibration points decide whether the calibration is stored, and they are also the only
  // part that initWithCoder takes back from it.
  if (!massCalibration_.calibrationPoints().empty()) archiver.encodeObject(keys::massCalibration, massCalibration_);
}

// Fills a local model entry by entry and returns the first error met, so a caller receives either
// a complete model or none. Registration is repeated here because this method can be called
// without modelWithArchivedData.
Expected<SpectrumModel> SpectrumModel::initWithCoder(KeyedUnarchiver& unarchiver) {
  ensureArchiveTypesRegistered();
  SpectrumModel model;
  if (unarchiver.containsValueForKey(keys::coefficients)) {
    Expected<std::vector<double>> coefficients = decodedDoubles(unarchiver, keys::coefficients);
    if (!coefficients) return unexpected(coefficients.error());
    model.xAxisModelCoefficients_ = std::move(*coefficients);
    model.setAxisFields(model.xAxisModelCoefficients_);
  }
  if (unarchiver.containsValueForKey(keys::calibratedCoefficients)) {
    Expected<std::vector<double>> calibrated = decodedDoubles(unarchiver, keys::calibratedCoefficients);
    if (!calibrated) return unexpected(calibrated.error());
    // An empty calibrated list is treated like an absent one, in line with the encoder, which does
    // not write it.
    if (!calibrated->empty()) model.setCalibratedXAxisModelCoefficients(std::move(*calibrated));
  }
  // Two different failures are possible for a name: it cannot be decoded, or it decodes but the
  // setter refuses it. Only the second gets the archive context added, since the setter's own
  // error does not say where the name came from.
  Expected<std::optional<std::string>> xForIndexName = decodedName(unarchiver, keys::xForIndexSelector);
  if (!xForIndexName) return unexpected(xForIndexName.error());
  if (*xForIndexName)
    if (Expected<void> set = model.setXForIndexSelector(**xForIndexName); !set)
      return unexpected(set.error().withContext("spectrum model archive"));
  Expected<std::optional<std::string>> indexForXName = decodedName(unarchiver, keys::indexForXSelector);
  if (!indexForXName) return unexpected(indexForXName.error());
  if (*indexForXName)
    if (Expected<void> set = model.setIndexForXSelector(**indexForXName); !set)
      return unexpected(set.error().withContext("spectrum model archive"));
  if (unarchiver.containsValueForKey(keys::peakDescription)) {
    Expected<ArchiveValue> value = unarchiver.decodeValue(keys::peakDescription, {});
    if (!value) return unexpected(value.error());
    Expected<PeakDescription> description = decodedPeakDescription(*value);
    if (!description) return unexpected(description.error());
    model.setPeakDescription(std::move(*description));
  }
  if (unarchiver.containsValueForKey(keys::chromatogramPeakWidth)) {
    Expected<ArchiveValue> value = unarchiver.decodeValue(keys::chromatogramPeakWidth, {});
    if (!value) return unexpected(value.error());
    Expected<SplineData> table = decodedPeakWidthTable(*value);
    if (!table) return unexpected(table.error());
    model.setChromatographicPeakWidthParameters(std::move(*table));
  }
  if (unarchiver.containsValueForKey(keys::massCalibration)) {
    // The list of type names limits what may be decoded under this key to a MassCalibration.
    Expected<std::shared_ptr<MassCalibration>> calibration =
        unarchiver.decodeObject<MassCalibration>(keys::massCalibration, {MassCalibration::typeName});
    if (!calibration) return unexpected(calibration.error());
    // Only the points are copied into the model's own calibration; the decoded object is shared
    // and is released at the end of this block.
    model.massCalibration_.setCalibrationPoints((*calibration)->calibrationPoints());
  }
  return model;
}

// Uses a fresh archiver for each call, and takes the bytes only after every entry has been
// encoded.
Data SpectrumModel::archivedData() const {
  KeyedArchiver archiver;
  encodeWithCoder(archiver);
  return archiver.encodedData();
}

// Counterpart of archivedData. Bytes that cannot be opened as an archive return the unarchiver's
// error before any model is built; the second registration inside initWithCoder then does nothing.
Expected<SpectrumModel> SpectrumModel::modelWithArchivedData(std::span<const std::uint8_t> bytes) {
  ensureArchiveTypesRegistered();
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(bytes);
  if (!unarchiver) return unexpected(unarchiver.error());
  return initWithCoder(*unarchiver);
}

}  // namespace tessivane
