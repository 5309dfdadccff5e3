/*
 * Turns stored objects into promised clipboard and drag data, and reads such data back into
 * objects of a context. Writing names the types up front but leaves the bytes to callbacks, which
 * find the object again through its handle and give empty bytes when it is gone. written and
 * provided share itemsOf and differ only in the list of types and the function that makes the
 * bytes. read takes the opposite path, from the payloads of one offered type to an object for each
 * payload that can be read.
 */
#include "tessivane/displays/framework/StoredObjectMimeData.h"

#include <QtCore/QMimeData>

#include "platform/store/ManagedObject.h"
#include "stored/spectra/StoredObjectPasteboard.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"

namespace tessivane {

namespace {

QByteArray bytesOf(const std::optional<Data>& data) {
  // No answer and an answer of zero bytes look the same to the receiver.
  if (!data) return {};
  return QByteArray(reinterpret_cast<const char*>(data->data()), static_cast<qsizetype>(data->size()));
}

Data dataOf(const QByteArray& bytes) { return Data(bytes.begin(), bytes.end()); }

using Answer = std::optional<Data> (*)(const ManagedObject&, PasteboardKind, std::string_view);

std::unique_ptr<PromisedMimeData> itemsOf(const std::vector<ManagedObject*>& objects, PasteboardKind pasteboard,
                                          std::vector<std::string_view> (*types)(std::string_view, PasteboardKind),
                                          Answer answer) {
  std::vector<PasteboardItems::PromisedItem> items;
  std::vector<ManagedObjectHandle> texts;
  for (ManagedObject* object : objects) {
    // Null and deleted objects, and those without a codec, are left out, so there may be fewer
    // items than objects.
    if (object == nullptr || object->isDeleted()) continue;
    const std::span<const StoredObjectPayloads::Codec> codecs = StoredObjectPayloads::codecsOf(*object);
    if (codecs.empty()) continue;
    PasteboardItems::PromisedItem item;
    const ManagedObjectHandle handle(object);
    for (std::string_view type : types(codecs.front().className, pasteboard)) {
      // The promise keeps type as a string_view, so the names that types returns must lie in
      // storage that lasts as long as the mime data.
      item.emplace_back(pasteboardType(type), [handle, pasteboard, type, answer]() -> QByteArray {
        const ManagedObject* shown = handle.get();
        return shown != nullptr ? bytesOf(answer(*shown, pasteboard, type)) : QByteArray();
      });
      if (type == StoredObjectPayloads::plainTextType) texts.push_back(handle);
    }
    if (!item.empty()) items.push_back(std::move(item));
  }
  // Callers get nullptr, not empty mime data, when no object has anything to offer.
  if (items.empty()) return nullptr;
  // Counted before items is moved away in the next statement. With three items of which two offer
  // plain text, the joined text below holds those two; with one text the promise of its own item
  // stands.
  const bool several = items.size() > 1;
  std::unique_ptr<PromisedMimeData> data = PasteboardItems::promisedMimeData(std::move(items));
  // Several texts: the plain text is all of them, line by line, not the first one's.
  if (several && texts.size() > 1)
    data->promise(pasteboardType(StoredObjectPayloads::plainTextType), [texts, pasteboard, answer] {
      QByteArray joined;
      for (const ManagedObjectHandle& handle : texts)
        if (const ManagedObject* shown = handle.get())
          joined += bytesOf(answer(*shown, pasteboard, StoredObjectPayloads::plainTextType));
      return joined;
    });
  return data;
}

// Fits propertyList to the Answer signature; the pasteboard kind plays no part in what is written.
std::optional<Data> writtenAnswer(const ManagedObject& object, PasteboardKind, std::string_view type) {
  return StoredObjectPayloads::propertyList(object, type);
}

// Plain text as one item per line, as a paste of several lines is read.
std::vector<Data> linesOf(const QByteArray& text) {
  std::vector<Data> lines;
  // The text is copied because replace works in place. For example "a\r\n \rb" splits into "a", "
  // " and "b" and gives two payloads; trimming serves only the blank test, so spaces around a kept
  // line survive.
  for (const QByteArray& line : QByteArray(text).replace("\r\n", "\n").replace('\r', '\n').split('\n'))
    if (!line.trimmed().isEmpty()) lines.push_back(dataOf(line));
  return lines;
}

}  // namespace

std::unique_ptr<PromisedMimeData> StoredObjectMimeData::written(const std::vector<ManagedObject*>& objects,
                                                                PasteboardKind pasteboard) {
  return itemsOf(objects, pasteboard, &StoredObjectPayloads::writableTypes, &writtenAnswer);
}

std::unique_ptr<PromisedMimeData> StoredObjectMimeData::provided(const std::vector<ManagedObject*>& objects,
                                                                 PasteboardKind pasteboard) {
  return itemsOf(objects, pasteboard, &StoredObjectPayloads::providedTypes, &StoredObjectPayloads::providedData);
}

PasteboardItems::PromisedItem StoredObjectMimeData::draggedRowItem(ManagedObject& object,
                                                                  const std::vector<std::string>& otherTypes) {
  const ManagedObjectHandle handle(&object);
  PasteboardItems::PromisedItem item;
  const std::span<const StoredObjectPayloads::Codec> codecs = StoredObjectPayloads::codecsOf(object);
  if (!codecs.empty()) {
    for (std::string_view type : StoredObjectPayloads::writableTypes(codecs.front().className, PasteboardKind::drag))
      item.emplace_back(pasteboardType(type), [handle, type]() -> QByteArray {
        const ManagedObject* shown = handle.get();
        if (shown == nullptr) return {};
        // The provided form comes first, and the property list fills in for types that have none,
        // so a writable type is not left empty merely because nothing is provided for it.
        std::optional<Data> answer = StoredObjectPayloads::providedData(*shown, PasteboardKind::drag, type);
        return bytesOf(answer ? answer : StoredObjectPayloads::propertyList(*shown, type));
      });
  }
  // The other types are a fallback for objects without a writable type. Each of them then carries
  // the same archived reference to the object instead of its content; with no other types the item
  // stays empty.
  if (!item.empty()) return item;
  for (const std::string& type : otherTypes)
    item.emplace_back(pasteboardType(type), [handle]() -> QByteArray {
      const ManagedObject* shown = handle.get();
      return shown != nullptr ? bytesOf(StoredObjectPasteboard::archivedObjectReference(*shown)) : QByteArray();
    });
  return item;
}

std::vector<ManagedObject*> StoredObjectMimeData::read(const QMimeData* data, std::string_view className,
                                                       PasteboardKind pasteboard, ManagedObjectContext& context) {
  std::vector<ManagedObject*> objects;
  if (data == nullptr) return objects;
  const PasteboardItems items(data);
  // The order of readableTypes is the order of preference, since the loop ends at the first type
  // on offer.
  for (std::string_view type : StoredObjectPayloads::readableTypes(className, pasteboard)) {
    const QString mimeType = pasteboardType(type);
    if (!items.offers(mimeType)) continue;
    std::vector<Data> payloads;
    const bool enveloped = data->hasFormat(pasteboardType(PasteboardItems::envelopeTypeName));
    // Text without the envelope is one string for everything, so "P1\nP2" becomes two payloads.
    // With the envelope each item has its own text, and a line break inside it does not split it.
    if (type == StoredObjectPayloads::plainTextType && !enveloped) {
      payloads = linesOf(items.firstOfType(mimeType).value_or(QByteArray()));
    } else {
      for (const QByteArray& bytes : items.allOfType(mimeType)) payloads.push_back(dataOf(bytes));
    }
    // A payload that cannot be read is skipped, so the result can be shorter than the payloads or
    // empty, and later types are not tried to make up for it.
    for (const Data& payload : payloads)
      if (ManagedObject* object = StoredObjectPayloads::read(className, type, payload, context)) objects.push_back(object);
    return objects;  // the first readable type offered decides
  }
  return objects;
}

}  // namespace tessivane
