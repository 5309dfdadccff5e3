// KeyedArchiver - writes values under keys into a keyed archive (CBOR bytes).
//
// The bytes are written directly, with no value tree in between: each map being written keeps the
// encoded value of every key, and is written out, keys in order, once it is complete. The bytes are
// those of the CBOR encoder item for item (CborItems), and a map's keys come in the byte order
// of their text, as the value tree the unarchiver reads would write them.
#include "platform/archive/KeyedArchiver.h"

#include <map>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "platform/archive/ArchiveFormat.h"
#include "platform/archive/DistinctElements.h"
#include "platform/core/CborItems.h"
#include "platform/core/Fatal.h"

namespace tessivane {

namespace format = archive_format;

namespace {

// The encoded value of each key of a map being written, in key order.
using EncodedMap = std::map<std::string, Data, std::less<>>;

Data& entryOf(EncodedMap& map, std::string_view key) {
  auto entry = map.find(key);
  if (entry == map.end()) return map.emplace(std::string(key), Data()).first->second;
  entry->second.clear();
  return entry->second;
}

// At least the bytes appendMap writes for map (every head taken at its longest).
std::size_t largestEncodedSize(const EncodedMap& map) {
  constexpr std::size_t longestHead = 9;
  std::size_t size = longestHead;
  for (const auto& [key, value] : map) size += longestHead + key.size() + value.size();
  return size;
}

void appendMap(Data& out, const EncodedMap& map) {
  cbor::appendHead(out, cbor::mapMajorType, map.size());
  for (const auto& [key, value] : map) {
    cbor::appendText(out, key);
    out.insert(out.end(), value.begin(), value.end());
  }
}

void appendUrl(Data& out, const Url& uri) {
  cbor::appendHead(out, cbor::mapMajorType, 1);
  cbor::appendText(out, format::urlKey);
  cbor::appendText(out, uri.absoluteString);
}

// "$bytes" comes before "$record".
void appendRecord(Data& out, const BoxedRecord& record) {
  cbor::appendHead(out, cbor::mapMajorType, 2);
  cbor::appendText(out, format::recordBytesKey);
  cbor::appendBytes(out, record.bytes);
  cbor::appendText(out, format::recordKey);
  cbor::appendText(out, record.typeEncoding);
}

}  // namespace

struct KeyedArchiver::Impl {
  EncodedMap root;
  // The map of the object being encoded; the root map when no object is open.
  std::vector<EncodedMap*> open{&root};

  Impl() { cbor::appendInteger(root[std::string(format::versionKey)], format::currentVersion); }

  Data& slot(std::string_view key) {
    if (format::isReservedKey(key)) fatalError(fmt::format("archive key \"{}\" is reserved", key));
    return entryOf(*open.back(), key);
  }

  void appendObject(Data& out, const Archivable& object, KeyedArchiver& archiver) {
    EncodedMap map;
    cbor::appendText(map[std::string(format::classKey)], object.archiveTypeName());
    open.push_back(&map);
    object.encodeWithCoder(archiver);
    open.pop_back();
    appendMap(out, map);
  }

  void append(Data& out, const ArchiveValue& value, KeyedArchiver& archiver);
  void appendSet(Data& out, const ArchiveSet& set, KeyedArchiver& archiver);
};

void KeyedArchiver::Impl::appendSet(Data& out, const ArchiveSet& set, KeyedArchiver& archiver) {
  std::vector<Data> forms(set.elements.size());
  for (std::size_t i = 0; i < forms.size(); ++i) append(forms[i], set.elements[i], archiver);
  const std::vector<std::size_t> distinct = distinctElementIndexes(forms);
  std::size_t size = out.size() + 16;
  for (std::size_t index : distinct) size += forms[index].size();
  out.reserve(size);
  cbor::appendHead(out, cbor::mapMajorType, 1);
  cbor::appendText(out, format::setKey);
  cbor::appendHead(out, cbor::arrayMajorType, distinct.size());
  for (std::size_t index : distinct) out.insert(out.end(), forms[index].begin(), forms[index].end());
}

void KeyedArchiver::Impl::append(Data& out, const ArchiveValue& value, KeyedArchiver& archiver) {
  switch (value.kind()) {
    case ArchiveValue::Kind::null: return cbor::appendNull(out);
    case ArchiveValue::Kind::boolean: return cbor::appendBool(out, *value.boolValue());
    case ArchiveValue::Kind::integer: return cbor::appendInteger(out, *value.integerValue());
    case ArchiveValue::Kind::real: return cbor::appendDouble(out, *value.doubleValue());
    case ArchiveValue::Kind::string: return cbor::appendText(out, *value.stringValue());
    case ArchiveValue::Kind::data: return cbor::appendBytes(out, *value.dataValue());
    case ArchiveValue::Kind::url: return appendUrl(out, *value.urlValue());
    case ArchiveValue::Kind::record: return appendRecord(out, *value.recordValue());
    case ArchiveValue::Kind::set: return appendSet(out, *value.setValue(), archiver);
    case ArchiveValue::Kind::object: {
      ArchiveValue::Object object = value.objectValue();
      if (object) appendObject(out, *object, archiver);
      else cbor::appendNull(out);
      return;
    }
    case ArchiveValue::Kind::array: {
      const ArchiveValue::Array& elements = *value.arrayValue();
      cbor::appendHead(out, cbor::arrayMajorType, elements.size());
      for (const ArchiveValue& element : elements) append(out, element, archiver);
      return;
    }
    case ArchiveValue::Kind::dictionary: {
      const ArchiveValue::Dictionary& entries = *value.dictionaryValue();
      cbor::appendHead(out, cbor::mapMajorType, 1);
      cbor::appendText(out, format::dictionaryKey);
      cbor::appendHead(out, cbor::mapMajorType, entries.size());
      for (const auto& [key, element] : entries) {
        cbor::appendText(out, key);
        append(out, element, archiver);
      }
      return;
    }
  }
  fatalError("unknown archive value kind");
}

KeyedArchiver::KeyedArchiver() : impl_(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;

Data KeyedArchiver::archivedData(const ArchiveValue& rootValue) {
  KeyedArchiver archiver;
  archiver.impl_->append(entryOf(archiver.impl_->root, format::rootKey), rootValue, archiver);
  return archiver.encodedData();
}

Data KeyedArchiver::archivedDataWithRootObject(const Archivable& rootObject) {
  KeyedArchiver archiver;
  archiver.impl_->appendObject(entryOf(archiver.impl_->root, format::rootKey), rootObject, archiver);
  return archiver.encodedData();
}

void KeyedArchiver::encodeBool(std::string_view key, bool value) { cbor::appendBool(impl_->slot(key), value); }
void KeyedArchiver::encodeInteger(std::string_view key, std::int64_t value) {
  cbor::appendInteger(impl_->slot(key), value);
}
void KeyedArchiver::encodeFloat(std::string_view key, float value) {
  cbor::appendDouble(impl_->slot(key), static_cast<double>(value));
}
void KeyedArchiver::encodeDouble(std::string_view key, double value) { cbor::appendDouble(impl_->slot(key), value); }
void KeyedArchiver::encodeString(std::string_view key, std::string_view value) {
  cbor::appendText(impl_->slot(key), value);
}

void KeyedArchiver::encodeData(std::string_view key, std::span<const std::uint8_t> value) {
  cbor::appendBytes(impl_->slot(key), value);
}

void KeyedArchiver::encodeUrl(std::string_view key, const Url& value) { appendUrl(impl_->slot(key), value); }
void KeyedArchiver::encodeRecord(std::string_view key, const BoxedRecord& value) {
  appendRecord(impl_->slot(key), value);
}

void KeyedArchiver::encodeObject(std::string_view key, const Archivable& object) {
  impl_->appendObject(impl_->slot(key), object, *this);
}

void KeyedArchiver::encodeValue(std::string_view key, const ArchiveValue& value) {
  impl_->append(impl_->slot(key), value, *this);
}

Data KeyedArchiver::encodedData() const {
  // Sized at once: grown by doubling, the archive of a large set would hold up to as much again
  // unused for as long as it lives.
  Data out;
  out.reserve(largestEncodedSize(impl_->root));
  appendMap(out, impl_->root);
  return out;
}

}  // namespace tessivane
