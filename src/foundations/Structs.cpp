// Structs - Interval and ChromPeakModelParameters boxed as records.
#include "foundations/Structs.h"

#include <fmt/core.h>

#include "platform/archive/RecordPacking.h"

namespace tessivane {
namespace {

// Packs two plain structs into byte records labelled with a type encoding, and unpacks them again.
// Writers append the fields in a fixed order; readers first pass the label through this check,
// then read in the same order and accept the record only if each read succeeds and no bytes
// remain. Field order is therefore a contract between each writer and its reader, and a change to
// one needs the same change in the other.
Expected<void> requireType(const BoxedRecord& value, std::string_view typeEncoding) {
  if (value.typeEncoding == typeEncoding) return {};
  return unexpected(Error::invalidArgument(
      fmt::format("a value of type \"{}\" does not hold \"{}\"", value.typeEncoding, typeEncoding)));
}

}  // namespace

BoxedRecord valueWithInterval(const Interval& interval) {
  BoxedRecord value{std::string(intervalTypeEncoding), {}};
  appendFloat64(value.bytes, interval.location);
  appendFloat64(value.bytes, interval.length);
  return value;
}

Expected<Interval> intervalValue(const BoxedRecord& value) {
  if (Expected<void> typed = requireType(value, intervalTypeEncoding); !typed) return unexpected(typed.error());
  RecordReader reader(value.bytes);
  Expected<double> location = reader.readFloat64();
  Expected<double> length = reader.readFloat64();
  // The end check also refuses a record that is too long: two doubles take 16 bytes, so 24 bytes
  // fail although both fields could be read.
  if (!location || !length || !reader.atEnd()) {
    return unexpected(Error::malformedInput(fmt::format("an Interval record of {} bytes", value.bytes.size())));
  }
  return Interval{*location, *length};
}

BoxedRecord valueWithChromPeakModelParameters(const ChromPeakModelParameters& parameters) {
  BoxedRecord value{std::string(chromPeakModelParametersTypeEncoding), {}};
  appendFloat64(value.bytes, parameters.center);
  appendFloat64(value.bytes, parameters.sigma);
  appendFloat64(value.bytes, parameters.amplitude);
  appendFloat64(value.bytes, parameters.tau);
  // The flag takes one byte after four doubles, which makes 33 bytes in all.
  appendUInt8(value.bytes, parameters.valid ? 1 : 0);
  return value;
}

Expected<ChromPeakModelParameters> chromPeakModelParameters(const BoxedRecord& value) {
  if (Expected<void> typed = requireType(value, chromPeakModelParametersTypeEncoding); !typed) {
    return unexpected(typed.error());
  }
  RecordReader reader(value.bytes);
  Expected<double> center = reader.readFloat64();
  Expected<double> sigma = reader.readFloat64();
  Expected<double> amplitude = reader.readFloat64();
  Expected<double> tau = reader.readFloat64();
  Expected<std::uint8_t> valid = reader.readUInt8();
  if (!center || !sigma || !amplitude || !tau || !valid || !reader.atEnd()) {
    return unexpected(
        Error::malformedInput(fmt::format("a ChromPeakModelParameters record of {} bytes", value.bytes.size())));
  }
  // A nonzero flag byte reads as true, though the writer stores just 0 or 1.
  return ChromPeakModelParameters{*center, *sigma, *amplitude, *tau, *valid != 0};
}

}  // namespace tessivane
