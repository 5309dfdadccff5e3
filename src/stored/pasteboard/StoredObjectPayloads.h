// StoredObjectPayloads - what the stored entities put on a pasteboard and how a receiver turns it
// back into an object: one codec per (class, type), each saying on which pasteboards the class
// writes the type, fills it on request (as the provider of a list's item) and announces it as
// readable, what the writer puts under it and how it is read.
//
// A payload is almost always a reference: our archive of the URI of the object's ID, decoded with
// the archive's limits as one URL and resolved only to an existing object of the reader's store.
// Readers answer that very object when it is of exactly the reading class (Peptide takes
// subclasses too); the copies are the documented exceptions: a peptide from a reference or from
// text, a marker from the general pasteboard and a marker fragment group from a drag, each made in
// the context read from and not saved. Types are type names ("LibraryDataObjects",
// "public.utf8-plain-text"); the user interface maps them to MIME types.
//
// Main thread: objects are resolved in the context the caller gives, the main context.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

class ManagedObject;
class ManagedObjectContext;

enum class PasteboardKind : std::uint8_t { drag = 1, general = 2 };

class StoredObjectPayloads {
public:
  using PasteboardMask = std::uint8_t;
  static constexpr PasteboardMask onNone = 0;
  static constexpr PasteboardMask onDrag = static_cast<PasteboardMask>(PasteboardKind::drag);
  static constexpr PasteboardMask onGeneral = static_cast<PasteboardMask>(PasteboardKind::general);
  static constexpr PasteboardMask onBoth = onDrag | onGeneral;

  // What the writer answers for a type.
  enum class Written : std::uint8_t { nothing, reference, emptyData, peptideText };
  // How a payload of the type becomes an object again.
  enum class Reading : std::uint8_t {
    notRead,
    existingObject,           // the existing object of exactly the class
    existingPeptide,          // the existing peptide, made into a new peptide (subclasses too)
    peptideFromText,          // a new peptide from the text's first line
    markerCopy,               // a store copy of the existing marker
    markerFragmentGroupCopy,  // a new group with the attributes and copies of the fragments
  };

  struct Codec {
    std::string_view className;
    std::string_view typeName;
    PasteboardMask writtenOn = onNone;   // among the writer's writable types there
    Written written = Written::nothing;  // what the writer answers for the type
    PasteboardMask providedOn = onNone;  // filled with the reference on request there
    PasteboardMask announcedOn = onNone; // among the class's readable types there
    Reading reading = Reading::notRead;  // accepted on any pasteboard it is announced, or read anyway
  };

  static constexpr std::string_view libraryDataObjects = "LibraryDataObjects";
  static constexpr std::string_view objectStoreObjects = "ObjectStoreObjects";
  static constexpr std::string_view urlType = "public.url";
  static constexpr std::string_view plainTextType = "public.utf8-plain-text";

  // Every codec, class by class, each class's types in the order it lists them.
  static std::span<const Codec> codecs();
  // The codecs of the first class of object's class and its superclasses that has any.
  static std::span<const Codec> codecsOf(const ManagedObject& object);
  static std::span<const Codec> codecsOfClass(std::string_view className);

  // The types the class writes, fills on request or announces as readable on pasteboard, in order.
  static std::vector<std::string_view> writableTypes(std::string_view className, PasteboardKind pasteboard);
  static std::vector<std::string_view> providedTypes(std::string_view className, PasteboardKind pasteboard);
  static std::vector<std::string_view> readableTypes(std::string_view className, PasteboardKind pasteboard);

  // What object's writer answers for type: the reference, empty data or the peptide's text; none
  // for a type its class answers nothing for.
  static std::optional<Data> propertyList(const ManagedObject& object, std::string_view typeName);
  // The data object fills an item with for type on pasteboard: its reference, or none.
  static std::optional<Data> providedData(const ManagedObject& object, PasteboardKind pasteboard,
                                          std::string_view typeName);
  // The object the class reads from data of type: the existing object or the documented copy in
  // context; nullptr for a type the class does not read, bytes that are no reference (or, for
  // text, not ASCII), a reference of another store, an object gone or of another class.
  static ManagedObject* read(std::string_view className, std::string_view typeName, const Data& data,
                             ManagedObjectContext& context);
};

}  // namespace tessivane
