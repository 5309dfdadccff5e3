// StoredObjectMimeData - stored objects as mime data for a drag or the clipboard, and back. What an
// object offers and how a type reads are StoredObjectPayloads'; here they become items of
// PromisedMimeData (bytes made only when a receiver asks) and are read from the items of any mime
// data. Several objects travel in the items envelope; on the clipboard their texts are also joined
// into one plain text, line by line, which a paste splits again at CR, LF and CRLF.
//
// A drop inside the application works with its dragging source and never reads these bytes; they
// are for other programs, pastes and drops whose source is gone. Main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stored/pasteboard/StoredObjectPayloads.h"
#include "tessivane/ui/PasteboardItems.h"

class QMimeData;

namespace tessivane {

class ManagedObject;
class ManagedObjectContext;
class PromisedMimeData;

class StoredObjectMimeData {
public:
  // The objects' items for pasteboard: each with the types its class writes there, in order;
  // objects whose class writes nothing there are left out. nullptr when none is left.
  static std::unique_ptr<PromisedMimeData> written(const std::vector<ManagedObject*>& objects, PasteboardKind pasteboard);
  // The items a list makes: each object fills the types its class provides on pasteboard.
  static std::unique_ptr<PromisedMimeData> provided(const std::vector<ManagedObject*>& objects,
                                                    PasteboardKind pasteboard);
  // The item of a row dragged from a list: the types the object's class writes on the drag
  // pasteboard, each filled with what the object provides for it, else with what it writes, so
  // that every type a drop reads carries the object's reference. A class that writes nothing there
  // (a run, a sequence) travels under otherTypes, each with its reference. Empty when both are.
  static PasteboardItems::PromisedItem draggedRowItem(ManagedObject& object,
                                                      const std::vector<std::string>& otherTypes);
  // The objects className reads from data, one per item offering the first of the class's readable
  // types on pasteboard that data offers; items that give nothing are left out. Plain text without
  // an envelope gives one item per line.
  static std::vector<ManagedObject*> read(const QMimeData* data, std::string_view className, PasteboardKind pasteboard,
                                          ManagedObjectContext& context);
};

}  // namespace tessivane
