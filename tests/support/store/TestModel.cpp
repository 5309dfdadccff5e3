// A small model for the store's tests: every attribute type, inheritance and each kind of relationship.
#include "support/store/TestModel.h"

#include <cstring>

#include "platform/archive/ValueTransformerRegistry.h"
#include "platform/core/Fatal.h"

namespace tessivane::testing {
namespace {

// Eight little-endian bytes per position; a length that is no multiple of eight is refused.
class PeakListTransformer : public ValueTransformer {
public:
  Expected<Data> transformedValue(const std::any& value) const override {
    // The pointer form of any_cast answers null on another type instead of throwing, which turns a
    // wrong value into an error result.
    const PeakList* peaks = std::any_cast<PeakList>(&value);
    if (peaks == nullptr) return unexpected(Error::invalidArgument("not a PeakList"));
    // Two positions become 16 bytes, with no count or header in front; the reverse direction
    // derives the count from the length alone.
    Data bytes(peaks->positions.size() * sizeof(double));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(bytes.data(), peaks->positions.data(), bytes.size());
    return bytes;
  }
  Expected<std::any> reverseTransformedValue(std::span<const std::uint8_t> bytes) const override {
    // 20 bytes leave a remainder of 4 and are refused, while 16 bytes give two positions. Zero
    // bytes pass and give an empty list, matching what transformedValue writes for one.
    if (bytes.size() % sizeof(double) != 0) return unexpected(Error::malformedInput("not a PeakList"));
    PeakList peaks;
    peaks.positions.resize(bytes.size() / sizeof(double));
    if (!bytes.empty()) std::memcpy(peaks.positions.data(), bytes.data(), bytes.size());
    return std::any(std::move(peaks));
  }
};

}  // namespace

// The name registered here is the one the "peaks" attribute carries in testEntities(), and that
// name is the only link between the two.
void registerTestTransformers() {
  ValueTransformerRegistry::shared().registerTransformer(std::string(peakListTransformerName),
                                                         std::make_shared<PeakListTransformer>());
}

// Batch and Tag are only declared ahead of Sample in the header, so the accessors that use them as
// template arguments have their bodies here, where both classes are complete.
Batch* Sample::batch() const { return toOneValue<Batch>(Keys::batch); }
void Sample::setBatch(Batch* value) { setToOneValue(Keys::batch, value); }
std::vector<Tag*> Sample::tags() const { return toManyValue<Tag>(Keys::tags); }

// Entities refer to each other by name, so a relationship may point to one described further down.
// Each relationship and its inverse name one another: renaming one side means changing the
// .inverse text of the other, and the matching Keys constant in the header.
std::vector<EntityDescription> testEntities() {
  EntityDescription batch("Batch");
  batch.setManagedObjectClass<Batch>("Batch")
      .addAttribute("name", AttributeType::string, {.optional = false})
      .addRelationship("samples", "Sample", {.inverse = "batch", .toMany = true, .deleteRule = DeleteRule::cascade});

  EntityDescription sample("Sample");
  // The attribute names repeat the text of Sample::Keys, and each type has to fit the C++ type its
  // accessor reads. The self-relations previousSample and nextSample are each other's inverse,
  // both to-one.
  sample.setManagedObjectClass<Sample>("Sample")
      .addAttribute("label", AttributeType::string)
      .addAttribute("count16", AttributeType::integer16)
      .addAttribute("count32", AttributeType::integer32)
      .addAttribute("count64", AttributeType::integer64)
      .addAttribute("intensity", AttributeType::doubleNumber, {.defaultValue = 0.5})
      .addAttribute("ratio", AttributeType::floatNumber)
      .addAttribute("accepted", AttributeType::boolean, {.defaultValue = false, .indexed = true})
      .addAttribute("measuredAt", AttributeType::date)
      .addAttribute("payload", AttributeType::binaryData)
      .addAttribute("identifier", AttributeType::uuid)
      .addAttribute("link", AttributeType::uri)
      .addAttribute("peaks", AttributeType::transformable, {.valueTransformerName = std::string(peakListTransformerName)})
      .addAttribute("scratch", AttributeType::integer32, {.transient = true})
      .addRelationship("batch", "Batch", {.inverse = "samples"})
      .addRelationship("tags", "Tag", {.inverse = "samples", .toMany = true})
      .addRelationship("previousSample", "Sample", {.inverse = "nextSample"})
      .addRelationship("nextSample", "Sample", {.inverse = "previousSample"});

  // The second constructor argument names the parent, so only the additional attribute is declared
  // here.
  EntityDescription timed("TimedSample", "Sample");
  timed.setManagedObjectClass<TimedSample>("TimedSample")
      .addAttribute("retentionTime", AttributeType::doubleNumber, {.indexed = true});

  // Declares "retentionTime" too: sibling entities share a table, so the columns must differ.
  EntityDescription calibration("CalibrationSample", "Sample");
  // Uses the Sample class rather than one of its own, so its two additional attributes have no
  // typed accessors. Its required "reference" has no default in the description.
  calibration.setManagedObjectClass<Sample>("Sample")
      .addAttribute("retentionTime", AttributeType::doubleNumber)
      .addAttribute("reference", AttributeType::string, {.optional = false});

  EntityDescription tag("Tag");
  tag.setManagedObjectClass<Tag>("Tag")
      .addAttribute("name", AttributeType::string)
      .addRelationship("samples", "Sample", {.inverse = "tags", .toMany = true});

  // Filled by moving, since a braced list of the descriptions would copy each of them.
  std::vector<EntityDescription> entities;
  entities.push_back(std::move(batch));
  entities.push_back(std::move(sample));
  entities.push_back(std::move(timed));
  entities.push_back(std::move(calibration));
  entities.push_back(std::move(tag));
  return entities;
}

std::shared_ptr<const ManagedObjectModel> testModel() {
  // Stands outside the static initialiser, so the registration is repeated on each call and is in
  // place before the model is first created.
  registerTestTransformers();
  // Created on the first call and shared by later ones, under the language's guarantee that a
  // local static is initialised once even with several threads.
  static std::shared_ptr<const ManagedObjectModel> model = [] {
    Expected<std::shared_ptr<const ManagedObjectModel>> created = ManagedObjectModel::create("5.0", testEntities());
    if (!created) fatalError("the test model is invalid: " + created.error().message());
    return *created;
  }();
  return model;
}

}  // namespace tessivane::testing
