/*
 * Turns stored objects into pasteboard data and back, driven by a constant table with one row per
 * class and type. Writing starts from an object: its entity chain leads to a class with rows, and
 * the row for the type decides the bytes. Reading starts from a class name: the row's Reading
 * value selects whether a reference is resolved to the existing object or a new object is made in
 * the context. The type lists come from the masks of the same rows, so a change to a row affects
 * listing, writing and reading together.
 */
#include "stored/pasteboard/StoredObjectPayloads.h"

#include <algorithm>

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MolecularMarker.h"
#include "stored/Peptide.h"
#include "stored/identifications/StoredCopies.h"
#include "stored/pasteboard/PeptideText.h"
#include "stored/spectra/StoredObjectPasteboard.h"

namespace tessivane {

namespace {

using Codec = StoredObjectPayloads::Codec;
using PasteboardMask = StoredObjectPayloads::PasteboardMask;
using Written = StoredObjectPayloads::Written;
using Reading = StoredObjectPayloads::Reading;
constexpr auto onNone = StoredObjectPayloads::onNone;
constexpr auto onDrag = StoredObjectPayloads::onDrag;
constexpr auto onGeneral = StoredObjectPayloads::onGeneral;
constexpr auto onBoth = StoredObjectPayloads::onBoth;
constexpr std::string_view library = StoredObjectPayloads::libraryDataObjects;
constexpr std::string_view store = StoredObjectPayloads::objectStoreObjects;

// A type a class reads but does not write: the writer still answers the reference for it.
constexpr Codec readOnly(std::string_view className, std::string_view type, PasteboardMask announced, Reading reading) {
  // Once a row is found it takes precedence over the class's otherTypes answer, so the reference
  // has to be stated here even though the type is not listed as writable.
  return Codec{className, type, onNone, Written::reference, onNone, announced, reading};
}

// The rows of each class. A class's writer answers its "other types" answer (classesOtherAnswer)
// for any type without a row.
constexpr Codec table[] = {
    // Search results: written and read as library objects; the list fills the entity type.
    {"DatabaseSearchResult", library, onDrag, Written::reference, onNone, onDrag, Reading::existingObject},
    {"DatabaseSearchResult", "DatabaseSearchResult", onDrag, Written::emptyData, onDrag, onNone, Reading::notRead},
    // Search groups and protein groups: kept by the object store.
    {"DatabaseSearchJoin", store, onDrag, Written::reference, onDrag, onDrag, Reading::existingObject},
    {"DatabaseSearchJoin", "DatabaseSearchJoin", onDrag, Written::emptyData, onDrag, onNone, Reading::notRead},
    readOnly("DatabaseSearchJoin", library, onDrag, Reading::existingObject),
    {"ProteinGroup", store, onDrag, Written::reference, onDrag, onDrag, Reading::existingObject},
    {"ProteinGroup", "ProteinGroup", onDrag, Written::nothing, onDrag, onNone, Reading::notRead},
    readOnly("ProteinGroup", library, onDrag, Reading::existingObject),
    {"Protein", "ProteinObjects", onDrag, Written::reference, onDrag, onDrag, Reading::existingObject},
    // Sequences and protein identifications are only filled in by the tables that drag them.
    {"Sequence", store, onNone, Written::nothing, onDrag, onNone, Reading::notRead},
    {"ProteinID", "ProteinIDObjects", onNone, Written::nothing, onDrag, onNone, Reading::notRead},
    // A peptide also goes to the general pasteboard, as a reference and as a line of text.
    {"Peptide", StoredObjectPayloads::urlType, onBoth, Written::reference, onNone, onBoth, Reading::existingPeptide},
    {"Peptide", StoredObjectPayloads::plainTextType, onGeneral, Written::peptideText, onNone, onBoth,
     Reading::peptideFromText},
    // Ion groups.
    {"IonGroup", library, onDrag, Written::reference, onNone, onDrag, Reading::existingObject},
    {"IonGroup", store, onDrag, Written::reference, onDrag, onDrag, Reading::existingObject},
    {"IonGroup", "IonGroup", onDrag, Written::emptyData, onDrag, onNone, Reading::notRead},
    // Reference groups are dragged from the store's list only, and never read back.
    {"MolecularReferenceGroup", store, onDrag, Written::reference, onDrag, onNone, Reading::notRead},
    // Markers are copied and pasted (as copies); marker groups are dragged (as themselves).
    {"MolecularMarker", "MolecularMarkerObjects", onGeneral, Written::reference, onGeneral, onGeneral,
     Reading::markerCopy},
    {"MolecularMarkerGroup", store, onDrag, Written::reference, onDrag, onDrag, Reading::existingObject},
    {"MolecularMarkerGroup", "MolecularMarkerGroup", onDrag, Written::emptyData, onDrag, onNone, Reading::notRead},
    readOnly("MolecularMarkerGroup", library, onDrag, Reading::existingObject),
    // Marker fragment groups dropped become new groups with fragments of their own.
    {"MarkerFragmentGroup", store, onDrag, Written::reference, onDrag, onDrag, Reading::markerFragmentGroupCopy},
    {"MarkerFragmentGroup", library, onDrag, Written::reference, onDrag, onNone, Reading::markerFragmentGroupCopy},
    {"MarkerFragmentGroup", "MarkerFragmentGroup", onDrag, Written::reference, onDrag, onNone,
     Reading::markerFragmentGroupCopy},
    // A dropped precursor list group is the existing group, as every other dropped group is.
    {"PrecursorListGroup", store, onDrag, Written::reference, onDrag, onDrag, Reading::existingObject},
    {"PrecursorListGroup", library, onDrag, Written::reference, onDrag, onNone, Reading::existingObject},
    {"PrecursorListGroup", "PrecursorListGroup", onDrag, Written::reference, onDrag, onNone, Reading::existingObject},
};

// What a class's writer answers for a type it has no row for.
struct OtherTypes {
  std::string_view className;
  Written answer;
};
// A class with rows in the table but no entry here, such as ProteinGroup, answers nothing for an
// unknown type.
constexpr OtherTypes otherTypes[] = {
    {"DatabaseSearchResult", Written::emptyData}, {"DatabaseSearchJoin", Written::emptyData},
    {"Protein", Written::emptyData},              {"Peptide", Written::emptyData},
    {"IonGroup", Written::emptyData},             {"MolecularMarkerGroup", Written::emptyData},
};

Written otherTypesAnswer(std::string_view className) {
  for (const OtherTypes& other : otherTypes)
    if (other.className == className) return other.answer;
  return Written::nothing;
}

// Returns the first row with exactly this type name, so a second row for the same class and type
// would never be reached. The pointer refers into the span's rows; an empty span gives nullptr.
const Codec* codecFor(std::span<const Codec> codecs, std::string_view typeName) {
  for (const Codec& codec : codecs)
    if (codec.typeName == typeName) return &codec;
  return nullptr;
}

// The pointer to member chooses which mask is tested, so one loop serves the writable, provided
// and readable lists. For Peptide and writtenOn, the text row has mask 2: on the drag pasteboard 2
// & 1 is 0 and it is left out, on the general one 2 & 2 is 2 and it is listed after the URL type.
template <typename Member>
std::vector<std::string_view> typesOn(std::string_view className, PasteboardKind pasteboard, Member mask) {
  std::vector<std::string_view> types;
  for (const Codec& codec : StoredObjectPayloads::codecsOfClass(className))
    if ((codec.*mask & static_cast<PasteboardMask>(pasteboard)) != 0) types.push_back(codec.typeName);
  return types;
}

// Takes the name from the object's entity, so comparing it with a class name is an exact match
// that does not accept subclasses.
std::string_view classNameOf(const ManagedObject& object) { return object.entity().managedObjectClassName(); }

// The existing object a reference names in context, whatever its class.
ManagedObject* referencedObject(const Data& data, ManagedObjectContext& context) {
  return StoredObjectPasteboard::objectForArchivedReference(data, context);
}

// Only these four values are carried over; the new peptide is inserted into context but not saved,
// and a failed insertion gives nullptr.
ManagedObject* newPeptide(ManagedObjectContext& context, const PeptideTextFields& fields) {
  Expected<Peptide*> made = context.insertNewObject<Peptide>(Peptide::entityName);
  if (!made) return nullptr;
  Peptide* peptide = *made;
  peptide->setSequence(fields.sequence);
  peptide->setElutionTime(fields.elutionTime);
  peptide->setElutionTimeMeasured(fields.elutionTimeMeasured);
  peptide->setChargeState(fields.chargeState);
  return peptide;
}

ManagedObject* peptideCopy(const Data& data, ManagedObjectContext& context) {
  // The cast lets subclasses of Peptide through and also turns an unresolved reference, a null
  // pointer, into null.
  const auto* source = dynamic_cast<const Peptide*>(referencedObject(data, context));
  if (source == nullptr) return nullptr;
  // The values follow the declaration order of PeptideTextFields. The two times have the same
  // type, so swapping them would still compile.
  return newPeptide(context, PeptideTextFields{source->sequence(), source->chargeState(), source->elutionTime(),
                                               source->elutionTimeMeasured()});
}

ManagedObject* peptideFromText(const Data& data, ManagedObjectContext& context) {
  const std::optional<std::vector<PeptideTextFields>> peptides = PeptideText::peptidesOf(data);
  if (!peptides) return nullptr;
  // Only the first line is used. Text without a line, such as empty data or line breaks alone,
  // still makes a peptide, with an empty sequence and the other values unset.
  return newPeptide(context, peptides->empty() ? PeptideTextFields{std::string(), std::nullopt, std::nullopt, std::nullopt}
                                                : peptides->front());
}

ManagedObject* markerCopy(const Data& data, ManagedObjectContext& context) {
  ManagedObject* source = referencedObject(data, context);
  // The entity's class name is checked before the static_cast, which does no check of its own; an
  // object of another class ends here.
  if (source == nullptr || classNameOf(*source) != "MolecularMarker") return nullptr;
  Expected<MolecularMarker*> copy = static_cast<MolecularMarker*>(source)->objectStoreCopy();
  return copy ? *copy : nullptr;
}

// A new group of the dropped group's attributes whose fragments are copies (the same IDs) stamped
// with the new group: the two groups never share a fragment object.
ManagedObject* markerFragmentGroupCopy(const Data& data, ManagedObjectContext& context) {
  ManagedObject* source = referencedObject(data, context);
  // As in markerCopy, this test is what permits the unchecked cast below.
  if (source == nullptr || classNameOf(*source) != "MarkerFragmentGroup") return nullptr;
  auto& group = static_cast<MarkerFragmentGroup&>(*source);
  // An absent set and an empty set stay distinct: the new group gets nullopt for the first and an
  // empty set for the second.
  std::optional<MarkerFragmentSet> fragments = group.markerFragments();
  Expected<MarkerFragmentGroup*> copy = attributesCopyOf(group);
  if (!copy) return nullptr;
  if (fragments) {
    MarkerFragmentSet copied;
    copied.reserve(fragments->size());
    // Copying the shared pointers alone would leave both groups pointing at the same fragments, so
    // each fragment is copied.
    for (const std::shared_ptr<MarkerFragment>& fragment : *fragments) copied.push_back(fragment->exactCopy());
    (*copy)->setMarkerFragments(std::move(copied));
  } else {
    (*copy)->setMarkerFragments(std::nullopt);
  }
  return *copy;
}

}  // namespace

// The table has static storage, so the spans, and the codec pointers taken from them, stay valid
// for the whole run.
std::span<const Codec> StoredObjectPayloads::codecs() { return table; }

std::span<const Codec> StoredObjectPayloads::codecsOfClass(std::string_view className) {
  // Takes one unbroken run of rows, so all rows of a class must stand together in the table; a row
  // placed after another class's rows would not be found.
  const Codec* first = std::find_if(std::begin(table), std::end(table),
                                    [className](const Codec& codec) { return codec.className == className; });
  // For "ProteinGroup" the run is three rows and ends at the first "Protein" row. For an unknown
  // class both searches give the table's end, hence an empty span.
  const Codec* last = std::find_if(first, std::end(table),
                                   [className](const Codec& codec) { return codec.className != className; });
  return {first, last};
}

// Walks from the object's own entity towards the root and stops at the first class with rows. Rows
// of different levels are not merged, so giving a subclass a row of its own cuts it off from its
// superclass's rows.
std::span<const Codec> StoredObjectPayloads::codecsOf(const ManagedObject& object) {
  for (const EntityDescription* entity = &object.entity(); entity != nullptr; entity = entity->parentEntity())
    if (std::span<const Codec> found = codecsOfClass(entity->managedObjectClassName()); !found.empty()) return found;
  return {};
}

// This list does not limit propertyList, which takes no pasteboard and ignores the masks.
std::vector<std::string_view> StoredObjectPayloads::writableTypes(std::string_view className, PasteboardKind pasteboard) {
  return typesOn(className, pasteboard, &Codec::writtenOn);
}

// Reads the same mask that providedData checks, so a type listed here is one it goes on to fill.
std::vector<std::string_view> StoredObjectPayloads::providedTypes(std::string_view className, PasteboardKind pasteboard) {
  return typesOn(className, pasteboard, &Codec::providedOn);
}

// The list can be shorter than what read accepts: MarkerFragmentGroup announces only the object
// store type, yet its library row is read as well.
std::vector<std::string_view> StoredObjectPayloads::readableTypes(std::string_view className, PasteboardKind pasteboard) {
  return typesOn(className, pasteboard, &Codec::announcedOn);
}

std::optional<Data> StoredObjectPayloads::propertyList(const ManagedObject& object, std::string_view typeName) {
  const std::span<const Codec> codecs = codecsOf(object);
  // Must come before the switch, because codecs.front() is undefined on an empty span.
  if (codecs.empty()) return std::nullopt;
  const Codec* codec = codecFor(codecs, typeName);
  // The fallback is looked up under the class that owns the rows, not the object's own class, so a
  // subclass without rows answers as its superclass does.
  switch (codec != nullptr ? codec->written : otherTypesAnswer(codecs.front().className)) {
    case Written::reference: return StoredObjectPasteboard::archivedObjectReference(object);
    // Empty data is an answer in its own right: the type is present with no bytes, unlike nullopt,
    // which means no answer.
    case Written::emptyData: return Data{};
    case Written::peptideText: {
      // The row was found through entity names, so the C++ type is checked before the peptide's
      // values are read.
      const auto* peptide = dynamic_cast<const Peptide*>(&object);
      if (peptide == nullptr) return std::nullopt;
      const std::string text = PeptideText::line(
          {peptide->sequence(), peptide->chargeState(), peptide->elutionTime(), peptide->elutionTimeMeasured()});
      // Text that is not ASCII is not written.
      if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }))
        return std::nullopt;
      // The bytes include the carriage return that PeptideText::line puts at the end.
      return Data(text.begin(), text.end());
    }
    case Written::nothing: return std::nullopt;
  }
  // Each enumerator returns above; this covers a value outside them.
  return std::nullopt;
}

// Ignores the row's written value and gives the reference whenever the mask allows it. A dragged
// Sequence is thus provided as a reference although propertyList answers nothing for the same
// type.
std::optional<Data> StoredObjectPayloads::providedData(const ManagedObject& object, PasteboardKind pasteboard,
                                                       std::string_view typeName) {
  const Codec* codec = codecFor(codecsOf(object), typeName);
  if (codec == nullptr || (codec->providedOn & static_cast<PasteboardMask>(pasteboard)) == 0) return std::nullopt;
  return StoredObjectPasteboard::archivedObjectReference(object);
}

// Looks up the receiving class by name alone, without climbing to superclasses as codecsOf does.
// The masks are not checked, so keeping to the announced types is up to the caller.
ManagedObject* StoredObjectPayloads::read(std::string_view className, std::string_view typeName, const Data& data,
                                          ManagedObjectContext& context) {
  const Codec* codec = codecFor(codecsOfClass(className), typeName);
  if (codec == nullptr) return nullptr;
  switch (codec->reading) {
    case Reading::existingObject: {
      ManagedObject* object = referencedObject(data, context);
      // Several classes share a type name such as "ObjectStoreObjects", so the type alone does not
      // tell what was dropped. This comparison keeps a ProteinGroup reader from being handed an
      // IonGroup.
      return object != nullptr && classNameOf(*object) == className ? object : nullptr;
    }
    // Unlike existingObject, this and the cases down to the fragment group copy insert a new
    // object, so reading the same data twice gives two objects.
    case Reading::existingPeptide: return peptideCopy(data, context);
    case Reading::peptideFromText: return peptideFromText(data, context);
    case Reading::markerCopy: return markerCopy(data, context);
    case Reading::markerFragmentGroupCopy: return markerFragmentGroupCopy(data, context);
    case Reading::notRead: return nullptr;
  }
  return nullptr;
}

}  // namespace tessivane
