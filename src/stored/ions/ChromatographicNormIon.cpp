// ChromatographicNormIon - the ion of a normalised ion group.
#include "stored/ions/ChromatographicNormIon.h"

#include <array>

#include "foundations/NumberTexts.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/text/NumberParsing.h"
#include "stored/NormIonGroup.h"
#include "stored/ions/ChromatographicIonArchive.h"
#include "stored/ions/IonTextLine.h"

namespace tessivane {
namespace {

constexpr std::string_view normQuantityKey = "normQuantity";

// attributesKeys() hands out a span over this array, which therefore needs static storage. The
// ruvTxt columns do not follow this order: they come from the map of attributeTypes(), sorted by
// name.
constexpr std::array<std::string_view, 6> normIonAttributesKeys{
    "chargeState", "elutionTime", "elutionTimeMeasured", "mzValue", "mzMeasured", normQuantityKey};

}  // namespace

ChromatographicNormIon::ChromatographicNormIon(double mzValue, std::int64_t chargeState, double elutionTime)
    : ChromatographicIon(mzValue, chargeState, elutionTime) {}

IonGroup* ChromatographicNormIon::ionGroupIn(ManagedObjectContext& context) const {
  return dynamic_cast<NormIonGroup*>(ChromatographicIon::ionGroupIn(context));
}

// The constructor takes three values and the others are set one by one, so a field added to the
// class must be added here too.
std::shared_ptr<ChromatographicIon> ChromatographicNormIon::copy() const {
  auto copied = std::make_shared<ChromatographicNormIon>(mzValue(), chargeState(), elutionTime());
  copied->setElutionTimeMeasured(elutionTimeMeasured());
  copied->setMzMeasured(mzMeasured());
  copied->normQuantity_ = normQuantity_;
  return copied;
}

// Pasteboard

std::string ChromatographicNormIon::normTextLine() const {
  // The last character of the plain line is taken off so that the norm quantity lands on the same
  // line, and the line is then closed with "\r". The test for an empty line is needed because
  // pop_back() on an empty string is undefined.
  std::string line = textLine();
  if (!line.empty()) line.pop_back();
  return line + "\t" + plainNumberString(normQuantity_) + "\r";
}

std::optional<Data> ChromatographicNormIon::pasteboardPropertyListForType(std::string_view type) const {
  if (type == stringType) {
    const std::string line = normTextLine();
    return Data(line.begin(), line.end());
  }
  return ChromatographicIon::pasteboardPropertyListForType(type);
}

std::shared_ptr<ChromatographicNormIon> ChromatographicNormIon::initWithPasteboardPropertyList(
    const Data& propertyList, std::string_view type) {
  // The norm quantity is read here and the other values by takePastedValues() from the same data.
  // A type that is neither of the two below leaves the norm quantity at 0.
  std::shared_ptr<ChromatographicNormIon> ion(new ChromatographicNormIon());
  if (type == fileContentsType) {
    constexpr std::string_view normTypes[] = {typeName};
    std::shared_ptr<ChromatographicIon> archived =
        pastedIonArchive(propertyList, AllowedTypes(std::span<const std::string_view>(normTypes)));
    // A null archive, or one holding another class, makes the cast null, and the quantity stays 0.
    if (auto* norm = dynamic_cast<ChromatographicNormIon*>(archived.get())) ion->normQuantity_ = norm->normQuantity_;
  } else if (type == stringType) {
    std::optional<std::vector<std::string>> fields = ionTextLineFields(propertyList);
    // The norm quantity is the fourth field, index 3. A line of three fields leaves it at 0, and
    // so does a fourth field that is not a number.
    if (fields && fields->size() >= 4) ion->normQuantity_ = numberFromPlainText((*fields)[3]).value_or(0.0);
  }
  ion->takePastedValues(propertyList, type);
  return ion;
}

// Attribute lists and text rows

std::span<const std::string_view> ChromatographicNormIon::attributesKeys() { return normIonAttributesKeys; }

// The added entry is what makes textRows() write a normQuantity column; its value then comes from
// doubleAttribute().
std::map<std::string, std::int64_t> ChromatographicNormIon::attributeTypes() {
  std::map<std::string, std::int64_t> types = ChromatographicIon::attributeTypes();
  types.emplace(std::string(normQuantityKey), doubleAttributeType);
  return types;
}

std::shared_ptr<ChromatographicNormIon> ChromatographicNormIon::initWithAttributeValues(const RuvTxtValues& values) {
  std::shared_ptr<ChromatographicNormIon> ion(new ChromatographicNormIon());
  ion->takeRuvTxtValues(values);
  // As with the other values, a missing or unreadable text is passed over and the quantity keeps
  // its initial 0.
  if (auto found = values.find(normQuantityKey); found != values.end())
    if (Expected<double> number = parseDouble(found->second)) ion->normQuantity_ = *number;
  return ion;
}

// The override is needed although it looks like the base method: entityName and attributeTypes()
// are static, so the inherited body would use the plain ion's name and columns.
ChromatographicIon::TextRows ChromatographicNormIon::attributesAsTxt() const {
  return textRows(entityName, attributeTypes());
}

double ChromatographicNormIon::doubleAttribute(std::string_view name) const {
  // This name must be caught before the base method is asked, which answers 0 for names it does
  // not know.
  if (name == normQuantityKey) return normQuantity_;
  return ChromatographicIon::doubleAttribute(name);
}

// Archive

void ChromatographicNormIon::encodeWithCoder(KeyedArchiver& archiver) const {
  ChromatographicIon::encodeWithCoder(archiver);
  archiver.encodeDouble(normQuantityKey, normQuantity_);
}

Expected<std::shared_ptr<Archivable>> ChromatographicNormIon::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  std::shared_ptr<ChromatographicNormIon> ion(new ChromatographicNormIon(IdReadNext{}));
  if (Expected<void> read = ion->decodeIonFields(unarchiver); !read) return unexpected(read.error());
  // An archive without the key is accepted and leaves the quantity at 0, while a key that is
  // present but cannot be decoded fails the whole ion.
  if (unarchiver.containsValueForKey(normQuantityKey)) {
    Expected<double> quantity = unarchiver.decodeDouble(normQuantityKey);
    if (!quantity) return unexpected(quantity.error());
    ion->normQuantity_ = *quantity;
  }
  return std::static_pointer_cast<Archivable>(ion);
}

}  // namespace tessivane
