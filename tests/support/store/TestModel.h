// A small model for the store's tests: every attribute type, inheritance and each kind of relationship.
//
//   Batch 1---* Sample *---* Tag          Sample <- TimedSample, Sample <- CalibrationSample
//   Sample.previousSample 1---1 Sample.nextSample
// Indexed attributes: Sample.accepted, TimedSample.retentionTime.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectModel.h"

namespace tessivane::testing {

// The value class of the transformable attribute "peaks".
struct PeakList {
  // Equality compares length, order and exact values, so a list holding a NaN is not equal even to
  // its own copy.
  std::vector<double> positions;
  friend bool operator==(const PeakList&, const PeakList&) = default;
};

// Serves both as the registry key and as the attribute's transformer name in testEntities().
inline constexpr std::string_view peakListTransformerName = "TestPeakListTransformer";

// Registers the transformer of PeakList (idempotent).
void registerTestTransformers();

// Sample's accessors mention both classes before they are defined, and pointers to them need no
// more than these declarations.
class Batch;
class Tag;

// Typed access to an object's values by key. The class adds no data members: each accessor passes
// a key and a C++ type to the ManagedObject base. A new attribute therefore needs an entry in
// testEntities(), a key and accessors that agree on name and type.
class Sample : public ManagedObject {
public:
  // The compiler does not compare these strings with the names in testEntities(), so a misspelled
  // key still builds.
  struct Keys {
    static constexpr std::string_view label = "label";
    static constexpr std::string_view count16 = "count16";
    static constexpr std::string_view count32 = "count32";
    static constexpr std::string_view count64 = "count64";
    static constexpr std::string_view intensity = "intensity";
    static constexpr std::string_view ratio = "ratio";
    static constexpr std::string_view accepted = "accepted";
    static constexpr std::string_view measuredAt = "measuredAt";
    static constexpr std::string_view payload = "payload";
    static constexpr std::string_view identifier = "identifier";
    static constexpr std::string_view link = "link";
    static constexpr std::string_view peaks = "peaks";
    static constexpr std::string_view scratch = "scratch";
    static constexpr std::string_view batch = "batch";
    static constexpr std::string_view tags = "tags";
    static constexpr std::string_view previousSample = "previousSample";
    static constexpr std::string_view nextSample = "nextSample";
  };
  using ManagedObject::ManagedObject;

  // The optional return type lets a test tell an attribute without a value from one holding an
  // empty string.
  std::optional<std::string> label() const { return primitiveValue<std::optional<std::string>>(Keys::label); }
  void setLabel(std::optional<std::string> value) { setPrimitiveValue(Keys::label, std::move(value)); }
  // The three counts differ in width as the model's integer16, integer32 and integer64 do; a
  // changed width has to be changed in both places.
  std::optional<std::int16_t> count16() const { return primitiveValue<std::optional<std::int16_t>>(Keys::count16); }
  void setCount16(std::optional<std::int16_t> value) { setPrimitiveValue(Keys::count16, value); }
  std::optional<std::int32_t> count32() const { return primitiveValue<std::optional<std::int32_t>>(Keys::count32); }
  void setCount32(std::optional<std::int32_t> value) { setPrimitiveValue(Keys::count32, value); }
  std::optional<std::int64_t> count64() const { return primitiveValue<std::optional<std::int64_t>>(Keys::count64); }
  void setCount64(std::optional<std::int64_t> value) { setPrimitiveValue(Keys::count64, value); }
  // Read and written as a plain double, unlike the other numbers here: the model declares a
  // default of 0.5, and these accessors have no way to express a missing value.
  double intensity() const { return primitiveValue<double>(Keys::intensity); }
  void setIntensity(double value) { setPrimitiveValue(Keys::intensity, value); }
  std::optional<float> ratio() const { return primitiveValue<std::optional<float>>(Keys::ratio); }
  void setRatio(std::optional<float> value) { setPrimitiveValue(Keys::ratio, value); }
  // Three states are possible, absent, false and true, although the model declares false as the
  // default.
  std::optional<bool> accepted() const { return primitiveValue<std::optional<bool>>(Keys::accepted); }
  void setAccepted(std::optional<bool> value) { setPrimitiveValue(Keys::accepted, value); }
  std::optional<Date> measuredAt() const { return primitiveValue<std::optional<Date>>(Keys::measuredAt); }
  void setMeasuredAt(std::optional<Date> value) { setPrimitiveValue(Keys::measuredAt, value); }
  std::optional<Data> payload() const { return primitiveValue<std::optional<Data>>(Keys::payload); }
  void setPayload(std::optional<Data> value) { setPrimitiveValue(Keys::payload, std::move(value)); }
  std::optional<Uuid> identifier() const { return primitiveValue<std::optional<Uuid>>(Keys::identifier); }
  void setIdentifier(std::optional<Uuid> value) { setPrimitiveValue(Keys::identifier, value); }
  std::optional<Url> link() const { return primitiveValue<std::optional<Url>>(Keys::link); }
  void setLink(std::optional<Url> value) { setPrimitiveValue(Keys::link, std::move(value)); }
  // The value handed over has to be a PeakList, since the transformer refuses another type with an
  // invalid-argument error.
  std::optional<PeakList> peaks() const { return primitiveValue<std::optional<PeakList>>(Keys::peaks); }
  void setPeaks(std::optional<PeakList> value) { setPrimitiveValue(Keys::peaks, std::move(value)); }
  // Declared transient in the model, the one attribute of Sample that is, so it should not be
  // expected back from the store file.
  std::optional<std::int32_t> scratch() const { return primitiveValue<std::optional<std::int32_t>>(Keys::scratch); }
  void setScratch(std::optional<std::int32_t> value) { setPrimitiveValue(Keys::scratch, value); }

  Batch* batch() const;
  void setBatch(Batch* value);
  std::vector<Tag*> tags() const;
  // tags() answers a vector by value, and adding to that vector leaves the relationship as it was;
  // changes go through the set returned here.
  RelationshipSet mutableTags() { return mutableSetValue(Keys::tags); }
  // The model declares this relationship and nextSample as inverses: if A is the previous sample
  // of B, then B is the next sample of A.
  Sample* previousSample() const { return toOneValue<Sample>(Keys::previousSample); }
  void setPreviousSample(Sample* value) { setToOneValue(Keys::previousSample, value); }
  Sample* nextSample() const { return toOneValue<Sample>(Keys::nextSample); }
  void setNextSample(Sample* value) { setToOneValue(Keys::nextSample, value); }
};

// Adds one attribute to Sample and inherits its constructors and accessors. The entity of the same
// name has "Sample" as its parent in testEntities(), so the C++ inheritance and the model's have
// to be changed together.
class TimedSample : public Sample {
public:
  // Derives from the parent's keys, so TimedSample::Keys::label works as well as the key added
  // here.
  struct Keys : Sample::Keys {
    static constexpr std::string_view retentionTime = "retentionTime";
  };
  using Sample::Sample;

  // CalibrationSample has an attribute of the same name but no class with this accessor, so this
  // one belongs to TimedSample objects.
  std::optional<double> retentionTime() const { return primitiveValue<std::optional<double>>(Keys::retentionTime); }
  void setRetentionTime(std::optional<double> value) { setPrimitiveValue(Keys::retentionTime, value); }
};

// The to-many side of Sample's "batch" relationship. Its samples are declared with the cascade
// delete rule, whereas Sample declares no rule of its own for the way back.
class Batch : public ManagedObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view samples = "samples";
  };
  using ManagedObject::ManagedObject;

  // The accessors are optional although the model requires a name, so a test can also clear it and
  // have an object that breaks the rule.
  std::optional<std::string> name() const { return primitiveValue<std::optional<std::string>>(Keys::name); }
  void setName(std::optional<std::string> value) { setPrimitiveValue(Keys::name, std::move(value)); }
  std::vector<Sample*> samples() const { return toManyValue<Sample>(Keys::samples); }
  // Changes the same relationship that Sample::setBatch() sets from the other end.
  RelationshipSet mutableSamples() { return mutableSetValue(Keys::samples); }
};

// The other end of Sample's "tags", many on both sides. Unlike a batch's name, a tag's name is
// declared without the required mark.
class Tag : public ManagedObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view samples = "samples";
  };
  using ManagedObject::ManagedObject;

  std::optional<std::string> name() const { return primitiveValue<std::optional<std::string>>(Keys::name); }
  void setName(std::optional<std::string> value) { setPrimitiveValue(Keys::name, std::move(value)); }
  // Read-only from this side; the class offers no mutable set, and Sample::mutableTags() changes
  // the relationship from the other end.
  std::vector<Sample*> samples() const { return toManyValue<Sample>(Keys::samples); }
};

// The entity descriptions of the test model, for tests that change one before creating a model.
std::vector<EntityDescription> testEntities();
// The test model, version "5.0".
std::shared_ptr<const ManagedObjectModel> testModel();

}  // namespace tessivane::testing
