/*
 * Packs several dragged or copied items into one CBOR envelope and reads them back, so that
 * callers need not know whether the mime data held an envelope or a single plain item. On the way
 * out, promisedMimeData registers providers, and envelopeOf runs only when the envelope format is
 * requested. On the way in, the constructor decodes the envelope once, and the queries answer from
 * that copy or, without an envelope, from the mime data itself. That data is not owned and has to
 * stay alive while queries are made.
 */
#include "tessivane/ui/PasteboardItems.h"

#include <memory>

#include <QtCore/QCborStreamReader>
#include <QtCore/QCborStreamWriter>
#include <QtCore/QMimeData>

#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

namespace {

QString envelopeType() { return pasteboardType(PasteboardItems::envelopeTypeName); }

// A whole string of reader's current item, when it has a definite length within limit.
template <typename Chunk, typename Result>
std::optional<Result> readWhole(QCborStreamReader& reader, Chunk (QCborStreamReader::*readChunk)(), qsizetype limit) {
  // The declared length is checked before any content is read. For text it counts UTF-8 bytes: at
  // a limit of 256, 128 two-byte letters pass and 129, with 258 bytes, do not.
  if (!reader.isLengthKnown() || reader.length() > static_cast<quint64>(limit)) return std::nullopt;
  Result whole;
  Chunk chunk = (reader.*readChunk)();
  // Reading on until EndOfString is also what moves the reader to the next element.
  while (chunk.status == QCborStreamReader::Ok) {
    whole += chunk.data;
    chunk = (reader.*readChunk)();
  }
  if (chunk.status != QCborStreamReader::EndOfString || whole.size() > limit) return std::nullopt;
  return whole;
}

// byteBudget covers all the values of one item together: from 100, a value of 60 bytes leaves 40,
// so a following value of 41 is refused.
std::optional<PasteboardItems::Item> readItem(QCborStreamReader& reader, qsizetype byteBudget) {
  if (!reader.isMap() || !reader.isLengthKnown() || reader.length() > PasteboardItems::largestTypeCountOfAnItem)
    return std::nullopt;
  if (!reader.enterContainer()) return std::nullopt;
  PasteboardItems::Item item;
  while (reader.hasNext()) {
    if (!reader.isString()) return std::nullopt;
    std::optional<QString> type =
        readWhole<QCborStreamReader::StringResult<QString>, QString>(reader, &QCborStreamReader::readString,
                                                                     PasteboardItems::largestTypeLength);
    if (!type || !reader.isByteArray()) return std::nullopt;
    std::optional<QByteArray> bytes = readWhole<QCborStreamReader::StringResult<QByteArray>, QByteArray>(
        reader, &QCborStreamReader::readByteArray, byteBudget);
    if (!bytes) return std::nullopt;
    byteBudget -= bytes->size();
    item.emplace_back(std::move(*type), std::move(*bytes));
  }
  if (!reader.leaveContainer()) return std::nullopt;
  return item;
}

}  // namespace

// The hasFormat test is what gives the earlier item precedence, since promise would replace the
// provider already held for the same format.
std::unique_ptr<PromisedMimeData> PasteboardItems::promisedMimeData(std::vector<PromisedItem> items) {
  auto data = std::make_unique<PromisedMimeData>();
  // Each type with the first item offering it; promise keeps the first of equal formats in order.
  for (const PromisedItem& item : items)
    for (const auto& [type, provider] : item)
      if (!data->hasFormat(type)) data->promise(type, provider);
  if (items.size() < 2) return data;
  // The loop above copied the providers, so the items can be moved here; copies of the callback
  // then share one vector.
  auto shared = std::make_shared<std::vector<PromisedItem>>(std::move(items));
  data->promise(envelopeType(), [shared] {
    std::vector<Item> made;
    made.reserve(shared->size());
    for (const PromisedItem& item : *shared) {
      Item bytes;
      for (const auto& [type, provider] : item) bytes.emplace_back(type, provider ? provider() : QByteArray());
      made.push_back(std::move(bytes));
    }
    return envelopeOf(made);
  });
  return data;
}

// Definite lengths are written because the reader refuses containers of unknown length. Two items
// of one type each give an array head of 2, then twice a map head of 1, a text string and a byte
// string.
QByteArray PasteboardItems::envelopeOf(const std::vector<Item>& items) {
  QByteArray envelope;
  QCborStreamWriter writer(&envelope);
  writer.startArray(static_cast<quint64>(items.size()));
  for (const Item& item : items) {
    writer.startMap(static_cast<quint64>(item.size()));
    for (const auto& [type, bytes] : item) {
      writer.append(type);
      writer.append(bytes);
    }
    writer.endMap();
  }
  writer.endArray();
  return envelope;
}

std::optional<std::vector<PasteboardItems::Item>> PasteboardItems::itemsOfEnvelope(const QByteArray& envelope) {
  if (envelope.isEmpty() || envelope.size() > largestEnvelopeBytes) return std::nullopt;
  QCborStreamReader reader(envelope);
  if (!reader.isArray() || !reader.isLengthKnown() || reader.length() > largestItemCount) return std::nullopt;
  if (!reader.enterContainer()) return std::nullopt;
  std::vector<Item> items;
  while (reader.hasNext()) {
    std::optional<Item> item = readItem(reader, envelope.size());
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
  }
  if (!reader.leaveContainer() || reader.lastError() != QCborError::NoError) return std::nullopt;
  // Nothing may follow the array.
  if (reader.currentOffset() != envelope.size()) return std::nullopt;
  return items;
}

PasteboardItems::PasteboardItems(const QMimeData* data) : data_(data) {
  if (data_ == nullptr || !data_->hasFormat(envelopeType())) return;
  // An unreadable envelope becomes an empty list rather than an unset one, so later queries do not
  // fall back to the plain formats.
  enveloped_ = itemsOfEnvelope(data_->data(envelopeType())).value_or(std::vector<Item>{});
}

std::size_t PasteboardItems::count() const {
  if (enveloped_) return enveloped_->size();
  if (data_ == nullptr || data_->formats().isEmpty()) return 0;
  return 1;
}

bool PasteboardItems::offers(const QString& type) const {
  if (!enveloped_) return data_ != nullptr && data_->hasFormat(type);
  for (const Item& item : *enveloped_)
    for (const auto& [offered, bytes] : item)
      if (pasteboardTypesEqual(offered, type)) return true;
  return false;
}

std::optional<QByteArray> PasteboardItems::firstOfType(const QString& type) const {
  if (!enveloped_) {
    // Asking hasFormat first keeps a type offered with empty bytes apart from one that is not
    // offered.
    if (data_ == nullptr || !data_->hasFormat(type)) return std::nullopt;
    return data_->data(type);
  }
  for (const Item& item : *enveloped_)
    for (const auto& [offered, bytes] : item)
      if (pasteboardTypesEqual(offered, type)) return bytes;
  return std::nullopt;
}

std::vector<QByteArray> PasteboardItems::allOfType(const QString& type) const {
  if (!enveloped_) {
    std::optional<QByteArray> only = firstOfType(type);
    return only ? std::vector<QByteArray>{*only} : std::vector<QByteArray>{};
  }
  std::vector<QByteArray> all;
  for (const Item& item : *enveloped_)
    for (const auto& [offered, bytes] : item)
      if (pasteboardTypesEqual(offered, type)) {
        all.push_back(bytes);
        // An item adds one entry at most, even if it lists the type twice.
        break;
      }
  return all;
}

}  // namespace tessivane
