// KeyedArchiver - writes values under keys into a keyed archive (CBOR bytes).
#include "platform/archive/KeyedArchiver.h"

#include <string>
#include <vector>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "platform/archive/ArchiveFormat.h"
#include "platform/archive/DistinctElements.h"
#include "platform/core/Fatal.h"

namespace tessivane {

using Json = nlohmann::json;
namespace format = archive_format;

struct KeyedArchiver::Impl {
  Json root = Json::object({{archive_format::versionKey, archive_format::currentVersion}});
  // The map of the object being encoded; the root map when no object is open.
  std::vector<Json*> open{&root};

  Json& slot(std::string_view key) {
    if (format::isReservedKey(key)) fatalError(fmt::format("archive key \"{}\" is reserved", key));
    return (*open.back())[std::string(key)];
  }

  Json objectJson(const Archivable& object, KeyedArchiver& archiver) {
    Json map = Json::object();
    map[std::string(format::classKey)] = object.archiveTypeName();
    open.push_back(&map);
    object.encodeWithCoder(archiver);
    open.pop_back();
    return map;
  }

  Json toJson(const ArchiveValue& value, KeyedArchiver& archiver);
  Json setJson(const ArchiveSet& set, KeyedArchiver& archiver);
};

namespace {

Json recordJson(const BoxedRecord& record) {
  return Json::object({{format::recordKey, record.typeEncoding}, {format::recordBytesKey, Json::binary(record.bytes)}});
}

Json urlJson(const Url& uri) { return Json::object({{format::urlKey, uri.absoluteString}}); }

}  // namespace

Json KeyedArchiver::Impl::setJson(const ArchiveSet& set, KeyedArchiver& archiver) {
  Json::array_t elements;
  elements.reserve(set.elements.size());
  for (const ArchiveValue& element : set.elements) elements.push_back(toJson(element, archiver));
  Json::array_t distinct;
  for (std::size_t index : distinctElementIndexes(elements)) distinct.push_back(std::move(elements[index]));
  return Json::object({{format::setKey, std::move(distinct)}});
}

Json KeyedArchiver::Impl::toJson(const ArchiveValue& value, KeyedArchiver& archiver) {
  switch (value.kind()) {
    case ArchiveValue::Kind::null: return nullptr;
    case ArchiveValue::Kind::boolean: return *value.boolValue();
    case ArchiveValue::Kind::integer: return *value.integerValue();
    case ArchiveValue::Kind::real: return *value.doubleValue();
    case ArchiveValue::Kind::string: return *value.stringValue();
    case ArchiveValue::Kind::data: return Json::binary(*value.dataValue());
    case ArchiveValue::Kind::url: return urlJson(*value.urlValue());
    case ArchiveValue::Kind::record: return recordJson(*value.recordValue());
    case ArchiveValue::Kind::set: return setJson(*value.setValue(), archiver);
    case ArchiveValue::Kind::object: {
      ArchiveValue::Object object = value.objectValue();
      return object ? objectJson(*object, archiver) : Json(nullptr);
    }
    case ArchiveValue::Kind::array: {
      Json array = Json::array();
      for (const ArchiveValue& element : *value.arrayValue()) array.push_back(toJson(element, archiver));
      return array;
    }
    case ArchiveValue::Kind::dictionary: {
      Json entries = Json::object();
      for (const auto& [key, element] : *value.dictionaryValue()) entries[key] = toJson(element, archiver);
      return Json::object({{format::dictionaryKey, std::move(entries)}});
    }
  }
  fatalError("unknown archive value kind");
}

KeyedArchiver::KeyedArchiver() : impl_(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;

Data KeyedArchiver::archivedData(const ArchiveValue& rootValue) {
  KeyedArchiver archiver;
  archiver.impl_->root[std::string(format::rootKey)] = archiver.impl_->toJson(rootValue, archiver);
  return archiver.encodedData();
}

Data KeyedArchiver::archivedDataWithRootObject(const Archivable& rootObject) {
  KeyedArchiver archiver;
  archiver.impl_->root[std::string(format::rootKey)] = archiver.impl_->objectJson(rootObject, archiver);
  return archiver.encodedData();
}

void KeyedArchiver::encodeBool(std::string_view key, bool value) { impl_->slot(key) = value; }
void KeyedArchiver::encodeInteger(std::string_view key, std::int64_t value) { impl_->slot(key) = value; }
void KeyedArchiver::encodeFloat(std::string_view key, float value) { impl_->slot(key) = static_cast<double>(value); }
void KeyedArchiver::encodeDouble(std::string_view key, double value) { impl_->slot(key) = value; }
void KeyedArchiver::encodeString(std::string_view key, std::string_view value) { impl_->slot(key) = value; }

void KeyedArchiver::encodeData(std::string_view key, std::span<const std::uint8_t> value) {
  impl_->slot(key) = Json::binary(Json::binary_t::container_type(value.begin(), value.end()));
}

void KeyedArchiver::encodeUrl(std::string_view key, const Url& value) { impl_->slot(key) = urlJson(value); }
void KeyedArchiver::encodeRecord(std::string_view key, const BoxedRecord& value) {
  impl_->slot(key) = recordJson(value);
}

void KeyedArchiver::encodeObject(std::string_view key, const Archivable& object) {
  Json& slot = impl_->slot(key);
  slot = impl_->objectJson(object, *this);
}

void KeyedArchiver::encodeValue(std::string_view key, const ArchiveValue& value) {
  Json& slot = impl_->slot(key);
  slot = impl_->toJson(value, *this);
}

Data KeyedArchiver::encodedData() const { return Json::to_cbor(impl_->root); }

}  // namespace tessivane
