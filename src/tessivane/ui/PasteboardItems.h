// PasteboardItems - the items of a drag or of the clipboard, each offering its bytes under one or
// more types. One item travels as plain mime data. Several travel in an envelope,
// "application/x-tessivane.items": a CBOR array holding one map from type to bytes per item; the
// mime data also offers every type of any item directly, with the bytes of the first item that has
// it, so that a receiver that reads one item only needs nothing more.
//
// An envelope is outside input: it is read by a bounded schema (an array of at most
// largestItemCount maps from text to byte strings, each within its limit) and anything else in it
// makes the whole envelope unreadable, which reads as no items at all.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include "tessivane/ui/PromisedMimeData.h"

class QMimeData;

namespace tessivane {

class PasteboardItems {
public:
  inline static constexpr std::string_view envelopeTypeName = "items";
  inline static constexpr std::size_t largestItemCount = 512;
  inline static constexpr std::size_t largestTypeCountOfAnItem = 32;
  inline static constexpr qsizetype largestTypeLength = 256;
  inline static constexpr qsizetype largestEnvelopeBytes = 8 * 1024 * 1024;

  // One item as its source offers it: its types, each with the provider of its bytes.
  using PromisedItem = std::vector<std::pair<QString, PromisedMimeData::Provider>>;
  // One item as read: its types with their bytes.
  using Item = std::vector<std::pair<QString, QByteArray>>;

  // Mime data offering items; bytes are made only when asked for. One item gives plain mime data;
  // several give the envelope besides.
  static std::unique_ptr<PromisedMimeData> promisedMimeData(std::vector<PromisedItem> items);
  // The envelope of items.
  static QByteArray envelopeOf(const std::vector<Item>& items);
  // The items of an envelope; none when the bytes break the schema or a limit.
  static std::optional<std::vector<Item>> itemsOfEnvelope(const QByteArray& envelope);

  // The items data offers: the envelope's when it has one, else data itself as one item.
  explicit PasteboardItems(const QMimeData* data);

  // How many items there are (0 for no data or an unreadable envelope).
  std::size_t count() const;
  // Whether any item offers type.
  bool offers(const QString& type) const;
  // The bytes of the first item offering type; none when no item does.
  std::optional<QByteArray> firstOfType(const QString& type) const;
  // The bytes of every item offering type, in item order; the other items are left out.
  std::vector<QByteArray> allOfType(const QString& type) const;

private:
  const QMimeData* data_ = nullptr;
  // The envelope's items, when data has an envelope (empty when it is unreadable).
  std::optional<std::vector<Item>> enveloped_;
};

}  // namespace tessivane
