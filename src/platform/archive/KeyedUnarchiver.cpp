// KeyedUnarchiver - reads a keyed archive made by KeyedArchiver, treating the bytes as outside
// input.
#include "platform/archive/KeyedUnarchiver.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "platform/archive/ArchiveFormat.h"
#include "platform/archive/DistinctElements.h"
#include "platform/core/CborBounds.h"
#include "platform/core/CborLayout.h"
#include "platform/core/Value.h"

namespace tessivane {

using Json = nlohmann::json;
namespace format = archive_format;

namespace {

// The names carry their article so that they fit straight after "found" in a message, as in
// "expected a string, found an array". Signed and unsigned integers share one name because the
// difference is only how the parser stores them.
std::string_view jsonKindName(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::binary: return "data";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "a map";
    case Json::value_t::discarded: break;
  }
  return "an unknown value";
}

// Requires: json is an integer.
std::string integerText(const Json& json) {
  // The parser keeps a non-negative integer as unsigned. Reading 18446744073709551615 as a signed
  // value would print -1, so the stored signedness picks the type to print.
  return json.is_number_unsigned() ? fmt::format("{}", json.get<std::uint64_t>())
                                   : fmt::format("{}", json.get<std::int64_t>());
}

// Null means that the key is absent. A key that is present with a CBOR null gives a non-null
// pointer to a null value, so callers can tell the two apart. The pointer leads into the map and
// lasts only as long as that tree stays unchanged.
const Json* member(const Json& map, std::string_view key) {
  auto entry = map.find(key);
  return entry == map.end() ? nullptr : &*entry;
}

Expected<Json> parsedCbor(CborBytes bytes) {
  try {
    // The two flags make the parser insist on using up all the bytes, so data trailing after the
    // first item is an error, and make it report errors by throwing. A tag is skipped and the
    // value under it is read as if it were untagged.
    return Json::from_cbor(bytes.begin(), bytes.end(), true, true, Json::cbor_tag_handler_t::ignore);
  } catch (const Json::exception& exception) {
    return unexpected(Error::malformedInput(fmt::format("archive: malformed CBOR: {}", exception.what())));
  }
}

// An archive whose root is a set, as byte ranges: its version and the set's elements.
struct RootSetLayout {
  // Both members are views into the archive's bytes, not copies, so those bytes must outlive the
  // layout.
  CborBytes version;
  std::vector<CborBytes> elements;
};

// The layout of checked bytes whose root is a set; none for any other archive, and for shapes left
// to the reading of the whole tree (a repeated top-level key, lengths left open, tags).
std::optional<RootSetLayout> rootSetLayout(CborBytes bytes) {
  // Finding the boundaries of the entries builds no JSON tree, which is the point of this route.
  // Every early return of none sends the caller to the whole-tree reading, where a wrong shape
  // gets its proper error message.
  const auto entries = cborMapEntries(bytes);
  if (!entries) return std::nullopt;
  std::optional<CborBytes> version;
  std::optional<CborBytes> root;
  for (const auto& [key, value] : *entries) {
    const std::optional<std::string_view> name = cborText(key);
    if (!name) return std::nullopt;
    std::optional<CborBytes>* slot = *name == format::versionKey ? &version : &root;
    // Other top-level keys are passed over. Their values are not parsed on this route, and they do
    // not stop the archive from being read as a root set.
    if (*name != format::versionKey && *name != format::rootKey) continue;
    // A filled slot means the key came twice. Choosing one of the two here could differ from what
    // the whole-tree parser chooses, so the decision is left to it.
    if (*slot) return std::nullopt;
    *slot = value;
  }
  if (!version || !root) return std::nullopt;
  const auto rootEntries = cborMapEntries(*root);
  // The root must hold the set marker and nothing else, the same single-entry rule that
  // convertMap() applies. A key that is not text yields none, which compares unequal to the marker
  // and so is refused as well.
  if (!rootEntries || rootEntries->size() != 1 || cborText(rootEntries->front().first) != format::setKey)
    return std::nullopt;
  std::optional<std::vector<CborBytes>> elements = cborArrayElements(rootEntries->front().second);
  if (!elements) return std::nullopt;
  return RootSetLayout{*version, std::move(*elements)};
}

// The bounds of limits as the decoding counts them: it holds each item twice at the peak, once in
// the parsed tree and once as an archive value, so the memory counted for the items is bounded to
// half of limits' bound.
DecodeLimits heldAtThePeak(const DecodeLimits& limits) {
  // This ties the halving below to the real sizes. If n items are counted as n Values and stay
  // within half the bound, the tree and the archive values together take at most 2n Values, which
  // is the full bound. If either type grows past this, the division has to change too.
  static_assert(sizeof(Json) + sizeof(ArchiveValue) <= 2 * sizeof(Value), "an item is counted as one Value");
  DecodeLimits held = limits;
  held.maxDecodedBytes = limits.maxDecodedBytes / 2;
  return held;
}

}  // namespace

struct KeyedUnarchiver::Impl {
  // The tree owns all the text and bytes that the decoding looks at. The pointers in open lead
  // into it, or into a set element that is alive for the time being, so it must not be altered
  // once opened() has run.
  Json root;
  const ArchiveRegistry* registry = nullptr;
  // The map of the object being decoded; the root map at first.
  std::vector<const Json*> open;
  // Key path of the value being converted; built into text only for error messages.
  struct PathSegment {
    // The key is a view of text owned by the tree or by the caller. That is enough because a
    // segment is popped again before the text can go away.
    enum class Kind { root, key, index } kind;
    std::string_view key;
    std::size_t index = 0;
  };
  std::vector<PathSegment> path;

  // Builds the place named in error messages. The segments root, index 3 and key "name" give:
  // archive root[3]."name". Archive keys are quoted and the root is not, so a key that happens to
  // be called root stays distinguishable. A non-empty argument is added as one more key, and an
  // empty one adds nothing.
  std::string pathText(std::string_view key = {}) const {
    std::string text = "archive";
    bool first = true;
    auto appendKey = [&](std::string_view name, bool quoted) {
      text += first ? " " : ".";
      text += quoted ? fmt::format("\"{}\"", name) : std::string(name);
      first = false;
    };
    for (const PathSegment& segment : path) {
      if (segment.kind == PathSegment::Kind::index) text += fmt::format("[{}]", segment.index);
      else appendKey(segment.kind == PathSegment::Kind::root ? "root" : segment.key, segment.kind == PathSegment::Kind::key);
    }
    if (!key.empty()) appendKey(key, true);
    return text;
  }

  // Must be called while the path still describes the value at fault, since the text is built here
  // and not when the error is read.
  Error failure(std::string_view key, std::string message) const {
    return Error::malformedInput(fmt::format("{}: {}", pathText(key), message));
  }

  // Looks only in the innermost open object, so a decoder sees its own keys and not those of the
  // objects around it. A reserved key is reported as missing even when the map holds it, which
  // keeps the format's own markers out of reach of decoders. A missing key is a "not found" error,
  // unlike the malformed-input errors for a wrong value.
  Expected<const Json*> require(std::string_view key) const {
    const Json* value = format::isReservedKey(key) ? nullptr : member(*open.back(), key);
    if (!value) return unexpected(Error::notFound(fmt::format("{}: the key is missing", pathText(key))));
    return value;
  }

  Error wrongJson(std::string_view key, std::string_view expected, const Json& found) const {
    return failure(key, fmt::format("expected {}, found {}", expected, jsonKindName(found)));
  }

  Expected<ArchiveValue> convert(const Json& json, AllowedTypes allowed, KeyedUnarchiver& owner);
  Expected<ArchiveValue> convertMap(const Json& json, AllowedTypes allowed, KeyedUnarchiver& owner);
  Expected<ArchiveValue> convertObject(const Json& json, const Json& typeName, AllowedTypes allowed,
                                       KeyedUnarchiver& owner);
  Expected<ArchiveValue> convertRecord(const Json& json, AllowedTypes allowed);
  Expected<ArchiveValue> convertSet(const Json& elements, AllowedTypes allowed, KeyedUnarchiver& owner);
  Expected<ArchiveValue> convertSetElements(std::span<const CborBytes> elements, AllowedTypes allowed,
                                            KeyedUnarchiver& owner);
  Expected<ArchiveValue> convertDictionary(const Json& entries, AllowedTypes allowed, KeyedUnarchiver& owner);
  Expected<ArchiveValue::Array> convertElements(const Json& elements, std::span<const std::size_t> indexes,
                                                AllowedTypes allowed, KeyedUnarchiver& owner);

  Expected<ArchiveValue> convertAt(PathSegment segment, const Json& json, AllowedTypes allowed,
                                   KeyedUnarchiver& owner) {
    // The segment stays on the path for the whole conversion, including any decoder run inside it,
    // so nested errors name the full way down. It is removed on failure too, because errors come
    // back as values, and the next sibling must start from the same path.
    path.push_back(segment);
    Expected<ArchiveValue> value = convert(json, allowed, owner);
    path.pop_back();
    return value;
  }

  // For a key of the object now open. A missing key is reported before the segment is pushed,
  // since require() adds the key to the path itself and would otherwise name it twice.
  Expected<ArchiveValue> convertKey(std::string_view key, AllowedTypes allowed, KeyedUnarchiver& owner) {
    Expected<const Json*> json = require(key);
    if (!json) return unexpected(json.error());
    return convertAt({PathSegment::Kind::key, key}, **json, allowed, owner);
  }
};

Expected<ArchiveValue> KeyedUnarchiver::Impl::convert(const Json& json, AllowedTypes allowed,
                                                      KeyedUnarchiver& owner) {
  switch (json.type()) {
    case Json::value_t::null: return ArchiveValue();
    case Json::value_t::boolean: return ArchiveValue(json.get<bool>());
    case Json::value_t::number_integer: return ArchiveValue(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      std::uint64_t number = json.get<std::uint64_t>();
      // Archive values hold signed 64-bit integers. 9223372036854775807 still fits, while
      // 9223372036854775808 would turn negative in the cast below and is refused instead.
      if (number > static_cast<std::uint64_t>(INT64_MAX)) {
        return unexpected(failure({}, fmt::format("integer {} is out of range", number)));
      }
      return ArchiveValue(static_cast<std::int64_t>(number));
    }
    case Json::value_t::number_float: return ArchiveValue(json.get<double>());
    case Json::value_t::string: return ArchiveValue(json.get<std::string>());
    case Json::value_t::binary: {
      const Json::binary_t& binary = json.get_binary();
      return ArchiveValue(Data(binary.begin(), binary.end()));
    }
    case Json::value_t::array: {
      // A plain array takes all its indexes in order, so three elements give 0, 1, 2. This lets
      // arrays share convertElements() with sets, which pass only the indexes they keep.
      std::vector<std::size_t> all(json.size());
      std::iota(all.begin(), all.end(), std::size_t{0});
      Expected<ArchiveValue::Array> elements = convertElements(json, all, allowed, owner);
      if (!elements) return unexpected(elements.error());
      return ArchiveValue(std::move(*elements));
    }
    case Json::value_t::object: return convertMap(json, allowed, owner);
    case Json::value_t::discarded: break;
  }
  return unexpected(failure({}, "unsupported value"));
}

Expected<ArchiveValue::Array> KeyedUnarchiver::Impl::convertElements(const Json& elements,
                                                                     std::span<const std::size_t> indexes,
                                                                     AllowedTypes allowed, KeyedUnarchiver& owner) {
  ArchiveValue::Array array;
  array.reserve(indexes.size());
  for (std::size_t index : indexes) {
    // The path gets the element's index in the archive, not its place in the result. With indexes
    // 0 and 2, a failure in the second one is reported at [2]. The first failure gives up the
    // whole array.
    Expected<ArchiveValue> element = convertAt({PathSegment::Kind::index, {}, index}, elements[index], allowed, owner);
    if (!element) return unexpected(element.error());
    array.push_back(std::move(*element));
  }
  return array;
}

Expected<ArchiveValue> KeyedUnarchiver::Impl::convertMap(const Json& json, AllowedTypes allowed,
                                                         KeyedUnarchiver& owner) {
  // The order decides what a map is: a class marker wins over a record marker, and both come
  // before the wrappers. Objects have their own keys beside the marker, so their size is not
  // checked here.
  if (const Json* typeName = member(json, format::classKey)) return convertObject(json, *typeName, allowed, owner);
  if (member(json, format::recordKey)) return convertRecord(json, allowed);
  // A wrapper must have its marker as the only key and the right kind of content under it.
  // Anything else falls through to the error, so a plain map is never quietly taken for a
  // dictionary.
  if (json.size() == 1) {
    const Json* set = member(json, format::setKey);
    if (set && set->is_array()) return convertSet(*set, allowed, owner);
    const Json* entries = member(json, format::dictionaryKey);
    if (entries && entries->is_object()) return convertDictionary(*entries, allowed, owner);
    const Json* uri = member(json, format::urlKey);
    if (uri && uri->is_string()) return ArchiveValue(Url{uri->get<std::string>()});
  }
  return unexpected(failure({}, "a map that is neither an object, a set, a dictionary, a URL nor a record"));
}

Expected<ArchiveValue> KeyedUnarchiver::Impl::convertObject(const Json& json, const Json& typeName,
                                                            AllowedTypes allowed, KeyedUnarchiver& owner) {
  if (!typeName.is_string()) return unexpected(wrongJson(format::classKey, "a type name", typeName));
  const std::string& name = typeName.get_ref<const std::string&>();
  // The allowed types are checked before the registry is asked, so no decoder runs for a type the
  // caller did not list, even a registered one.
  if (!allowed.contains(name)) {
    return unexpected(failure({}, fmt::format("type \"{}\" is not allowed here (allowed: {})", name,
                                              fmt::join(allowed.names(), ", "))));
  }
  ArchiveRegistry::Decoder decoder = registry->decoder(name);
  if (!decoder) return unexpected(failure({}, fmt::format("type \"{}\" is not a known archive type", name)));
  // Makes this map the one that the decoder's key lookups go to. The decoder calls back into the
  // same unarchiver and may open further objects, each popped before its own convertObject()
  // returns, so the pop below removes exactly this map.
  open.push_back(&json);
  Expected<std::shared_ptr<Archivable>> object = decoder(owner);
  open.pop_back();
  if (!object) return unexpected(object.error());
  // A decoder can succeed and still hand back a null pointer. Stopping it here means that an
  // object value made by this function is never null.
  if (!*object) return unexpected(failure({}, fmt::format("the decoder of \"{}\" answered no object", name)));
  return ArchiveValue(std::move(*object));
}

Expected<ArchiveValue> KeyedUnarchiver::Impl::convertRecord(const Json& json, AllowedTypes allowed) {
  // The caller must have found the record marker already: reading a missing key with [] on a const
  // map is undefined.
  const Json& encoding = json[format::recordKey];
  const Json* bytes = member(json, format::recordBytesKey);
  // Exactly two keys are accepted, the encoding and the bytes, so a record with anything extra is
  // refused.
  if (json.size() != 2 || !encoding.is_string() || !bytes || !bytes->is_binary()) {
    return unexpected(failure({}, "a record needs a type encoding and its bytes"));
  }
  const std::string& typeEncoding = encoding.get_ref<const std::string&>();
  // The allow list holds the name that recordTypeName() derives from the encoding, not the
  // encoding itself.
  if (!allowed.contains(recordTypeName(typeEncoding))) {
    return unexpected(failure({}, fmt::format("record type \"{}\" is not allowed here (allowed: {})", typeEncoding,
                                              fmt::join(allowed.names(), ", "))));
  }
  std::optional<std::size_t> size = registry->recordByteSize(typeEncoding);
  if (!size) return unexpected(failure({}, fmt::format("record type \"{}\" is not known", typeEncoding)));
  const Json::binary_t& binary = bytes->get_binary();
  // The registry's size for the type is the measure, not the archive's. If it says 16 and the
  // archive holds 12 bytes, the record is refused, so code that later reads the bytes as that type
  // gets the full length.
  if (binary.size() != *size) {
    return unexpected(failure({}, fmt::format("record \"{}\" holds {} bytes instead of {}", typeEncoding,
                                              binary.size(), *size)));
  }
  return ArchiveValue(BoxedRecord{typeEncoding, Data(binary.begin(), binary.end())});
}

// A hostile archive may repeat elements of a set: equal CBOR forms are decoded once.
Expected<ArchiveValue> KeyedUnarchiver::Impl::convertSet(const Json& elements, AllowedTypes allowed,
                                                         KeyedUnarchiver& owner) {
  // The array access relies on convertMap() having checked that the set's content is an array.
  // Repeats are dropped without an error.
  std::vector<std::size_t> distinct = distinctElementIndexes(elements.get_ref<const Json::array_t&>());
  Expected<ArchiveValue::Array> unique = convertElements(elements, distinct, allowed, owner);
  if (!unique) return unexpected(unique.error());
  return ArchiveValue(ArchiveSet{std::move(*unique)});
}

// The same for a set whose elements are still bytes: each is parsed, decoded and let go in turn, so
// that a large set is never a whole tree at once.
Expected<ArchiveValue> KeyedUnarchiver::Impl::convertSetElements(std::span<const CborBytes> elements,
                                                                 AllowedTypes allowed, KeyedUnarchiver& owner) {
  // Kept as text: ordering byte vectors makes GCC 12 see a comparison of more bytes than any
  // object can hold, and warn of an overread that cannot happen.
  std::set<std::string> forms;
  ArchiveValue::Array unique;
  // Room for every element is an upper bound, as repeats are skipped.
  unique.reserve(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    Expected<Json> element = parsedCbor(elements[index]);
    if (!element) return unexpected(element.error());
    std::string form;
    // Writing the element out again gives one form for different spellings of the same value: 5
    // stored as the byte 05 or as 18 05 both become 05. The integer 1 and the float 1.0 keep
    // different forms and both stay.
    Json::to_cbor(*element, form);
    if (!forms.insert(std::move(form)).second) continue;
    // The parsed element lives only for this round. The path and the open objects may point into
    // it during this call, but both are back to their earlier state when it returns. For elements
    // 5, 5, 7 the second is skipped and an error in the third still says [2].
    Expected<ArchiveValue> value = convertAt({PathSegment::Kind::index, {}, index}, *element, allowed, owner);
    if (!value) return unexpected(value.error());
    unique.push_back(std::move(*value));
  }
  return ArchiveValue(ArchiveSet{std::move(unique)});
}

Expected<ArchiveValue> KeyedUnarchiver::Impl::convertDictionary(const Json& entries, AllowedTypes allowed,
                                                                KeyedUnarchiver& owner) {
  ArchiveValue::Dictionary dictionary;
  // The keys inside are the caller's data and are not looked at as markers, so a dictionary may
  // hold any key. The parsed map has one entry per key by now.
  for (const auto& [key, element] : entries.get_ref<const Json::object_t&>()) {
    Expected<ArchiveValue> value = convertAt({PathSegment::Kind::key, key}, element, allowed, owner);
    if (!value) return unexpected(value.error());
    dictionary.emplace(key, std::move(*value));
  }
  return ArchiveValue(std::move(dictionary));
}

KeyedUnarchiver::KeyedUnarchiver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the pointer needs the complete Impl, which only this file has.
KeyedUnarchiver::~KeyedUnarchiver() = default;
// Moving hands over the pointer and leaves Impl where it is on the heap, so the address of its
// root held in open stays valid.
KeyedUnarchiver::KeyedUnarchiver(KeyedUnarchiver&&) noexcept = default;
KeyedUnarchiver& KeyedUnarchiver::operator=(KeyedUnarchiver&&) noexcept = default;

// These come to 256 MiB of input, 16777216 elements and 512 MiB decoded. The decoded bound is
// halved to 256 MiB before the bytes are checked. Conversion recurses once per nesting level, so a
// greater depth also means more stack.
DecodeLimits KeyedUnarchiver::defaultLimits() {
  // Our archives are small (models, label sets, pane layouts); bulk data lives in files. One byte
  // of an archive may stand for a whole decoded value, so the memory is bounded too.
  return DecodeLimits{.maxBytes = std::size_t{256} << 20,
                      .maxDepth = 128,
                      .maxElements = std::size_t{1} << 24,
                      .maxDecodedBytes = std::size_t{512} << 20};
}

Expected<KeyedUnarchiver> KeyedUnarchiver::create(std::span<const std::uint8_t> bytes,
                                                  const ArchiveRegistry& registry, const DecodeLimits& limits) {
  // The bounds come first because parsing is what allocates the tree: a check afterwards would be
  // too late to limit it.
  if (Expected<void> bounded = checkCborBounds(bytes, heldAtThePeak(limits)); !bounded) {
    return unexpected(bounded.error().withContext("archive"));
  }
  Expected<Json> root = parsedCbor(bytes);
  if (!root) return unexpected(root.error());
  auto impl = std::make_unique<Impl>();
  impl->root = std::move(*root);
  return opened(std::move(impl), registry);
}

// Both ways of reading pass through here, so the version is checked in one place. The root must be
// filled in beforehand. The registry is kept by address and must outlive the unarchiver.
Expected<KeyedUnarchiver> KeyedUnarchiver::opened(std::unique_ptr<Impl> impl, const ArchiveRegistry& registry) {
  if (!impl->root.is_object()) {
    return unexpected(Error::malformedInput(fmt::format("archive: expected a map, found {}", jsonKindName(impl->root))));
  }
  const Json* version = member(impl->root, format::versionKey);
  if (!version) return unexpected(Error::malformedInput("archive: not a keyed archive (no version)"));
  // Values from outside are described by their kind, never dumped: dump() throws on a string that
  // is no valid UTF-8.
  if (!version->is_number_integer()) {
    return unexpected(
        Error::malformedInput(fmt::format("archive: the version is {}, not an integer", jsonKindName(*version))));
  }
  if (version->get<std::int64_t>() != format::currentVersion) {
    return unexpected(Error::unsupported(fmt::format("archive: version {} is not supported", integerText(*version))));
  }
  impl->registry = &registry;
  // The bottom entry of the stack. Key lookups use the last entry without testing for an empty
  // stack, so no unarchiver may be handed out without it.
  impl->open.push_back(&impl->root);
  return KeyedUnarchiver(std::move(impl));
}

Expected<ArchiveValue> KeyedUnarchiver::unarchivedValue(std::span<const std::uint8_t> bytes, AllowedTypes allowed,
                                                        const ArchiveRegistry& registry,
                                                        const DecodeLimits& limits) {
  if (Expected<void> bounded = checkCborBounds(bytes, heldAtThePeak(limits)); !bounded) {
    return unexpected(bounded.error().withContext("archive"));
  }
  // Only bytes that passed the bounds check may be taken apart here. With none as the answer, the
  // archive is parsed whole below, and the same version check applies.
  if (std::optional<RootSetLayout> layout = rootSetLayout(bytes))
    return unarchivedRootSet(layout->version, layout->elements, allowed, registry);
  Expected<Json> parsed = parsedCbor(bytes);
  if (!parsed) return unexpected(parsed.error());
  auto whole = std::make_unique<Impl>();
  whole->root = std::move(*parsed);
  Expected<KeyedUnarchiver> unarchiver = opened(std::move(whole), registry);
  if (!unarchiver) return unexpected(unarchiver.error());
  Impl& impl = *unarchiver->impl_;
  const Json* root = member(impl.root, format::rootKey);
  if (!root) return unexpected(Error::malformedInput("archive: there is no root value"));
  // The unarchiver is local and its tree ends with this call, so the result must not refer to it.
  // The conversions copy text and bytes out for this reason.
  return impl.convertAt({Impl::PathSegment::Kind::root, {}}, *root, allowed, *unarchiver);
}

// A set at the root (the members of a group, thousands of them) is read without the tree of the
// whole archive: only its version is parsed beside the element at hand.
Expected<ArchiveValue> KeyedUnarchiver::unarchivedRootSet(std::span<const std::uint8_t> versionItem,
                                                          std::span<const std::span<const std::uint8_t>> elements,
                                                          AllowedTypes allowed, const ArchiveRegistry& registry) {
  Expected<Json> version = parsedCbor(versionItem);
  if (!version) return unexpected(version.error());
  auto impl = std::make_unique<Impl>();
  // A stand-alone root with just the version is enough for opened() to do its checks. The set's
  // elements are handed over separately as bytes.
  impl->root = Json::object();
  impl->root[std::string(format::versionKey)] = std::move(*version);
  Expected<KeyedUnarchiver> unarchiver = opened(std::move(impl), registry);
  if (!unarchiver) return unexpected(unarchiver.error());
  Impl& opened = *unarchiver->impl_;
  // Gives errors the same "archive root[...]" start as the whole-tree reading. It is not popped
  // because the unarchiver is dropped on return.
  opened.path.push_back({Impl::PathSegment::Kind::root, {}});
  return opened.convertSetElements(elements, allowed, *unarchiver);
}

Error KeyedUnarchiver::rootTypeMismatch(const ArchiveValue& root) {
  // Null unless the value is an object. An object is described by its type name, any other value
  // by its kind.
  ArchiveValue::Object object = root.objectValue();
  std::string found = object ? fmt::format("an object of type \"{}\"", object->archiveTypeName())
                             : std::string(ArchiveValue::kindName(root.kind()));
  return Error::malformedInput(fmt::format("archive root: expected an object of the requested type, found {}", found));
}

// The counterpart of wrongJson() for a value already converted. By then convertKey() has taken its
// segment off the path, so the key is added here.
Error KeyedUnarchiver::wrongKind(std::string_view key, std::string_view expected, const ArchiveValue& found) const {
  ArchiveValue::Object object = found.objectValue();
  std::string foundText = object ? fmt::format("an object of type \"{}\"", object->archiveTypeName())
                                 : std::string(ArchiveValue::kindName(found.kind()));
  return impl_->failure(key, fmt::format("expected {}, found {}", expected, foundText));
}

// A key holding null counts as present, whatever type the caller means to read. A reserved key
// counts as absent, in line with require().
bool KeyedUnarchiver::containsValueForKey(std::string_view key) const {
  return !format::isReservedKey(key) && member(*impl_->open.back(), key) != nullptr;
}

Expected<bool> KeyedUnarchiver::decodeBool(std::string_view key) const {
  Expected<const Json*> json = impl_->require(key);
  if (!json) return unexpected(json.error());
  if (!(*json)->is_boolean()) return unexpected(impl_->wrongJson(key, "a boolean", **json));
  return (*json)->get<bool>();
}

Expected<std::int64_t> KeyedUnarchiver::decodeInteger(std::string_view key) const {
  Expected<const Json*> json = impl_->require(key);
  if (!json) return unexpected(json.error());
  const Json& value = **json;
  // Tested before the kind so that an integer too large for the result is called out of range, not
  // a wrong type.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return unexpected(impl_->failure(key, fmt::format("integer {} is out of range", value.get<std::uint64_t>())));
  }
  if (!value.is_number_integer()) return unexpected(impl_->wrongJson(key, "an integer", value));
  return value.get<std::int64_t>();
}

Expected<double> KeyedUnarchiver::decodeDouble(std::string_view key) const {
  Expected<const Json*> json = impl_->require(key);
  if (!json) return unexpected(json.error());
  // Integers are accepted too. Above 2^53 they may be rounded: 9007199254740993 reads back as
  // 9007199254740992.
  if (!(*json)->is_number()) return unexpected(impl_->wrongJson(key, "a number", **json));
  return (*json)->get<double>();
}

Expected<float> KeyedUnarchiver::decodeFloat(std::string_view key) const {
  // Widening a 32-bit float to double is exact, so narrowing it again returns the same float. A
  // number stored with double precision is rounded.
  Expected<double> value = decodeDouble(key);
  if (!value) return unexpected(value.error());
  return static_cast<float>(*value);
}

Expected<std::string> KeyedUnarchiver::decodeString(std::string_view key) const {
  Expected<const Json*> json = impl_->require(key);
  if (!json) return unexpected(json.error());
  if (!(*json)->is_string()) return unexpected(impl_->wrongJson(key, "a string", **json));
  return (*json)->get<std::string>();
}

Expected<Data> KeyedUnarchiver::decodeData(std::string_view key) const {
  Expected<const Json*> json = impl_->require(key);
  if (!json) return unexpected(json.error());
  if (!(*json)->is_binary()) return unexpected(impl_->wrongJson(key, "data", **json));
  const Json::binary_t& binary = (*json)->get_binary();
  return Data(binary.begin(), binary.end());
}

Expected<Url> KeyedUnarchiver::decodeUrl(std::string_view key) const {
  Expected<const Json*> json = impl_->require(key);
  if (!json) return unexpected(json.error());
  // Accepts the same shape as convertMap(): one entry, the URL marker, with text under it. Bare
  // text is refused.
  const Json* text = (*json)->is_object() && (*json)->size() == 1 ? member(**json, format::urlKey) : nullptr;
  if (!text || !text->is_string()) return unexpected(impl_->wrongJson(key, "a URL", **json));
  return Url{text->get<std::string>()};
}

Expected<BoxedRecord> KeyedUnarchiver::decodeRecord(std::string_view key, std::string_view typeEncoding) {
  std::string_view name = recordTypeName(typeEncoding);
  Expected<ArchiveValue> value = decodeValue(key, AllowedTypes(std::span<const std::string_view>(&name, 1)));
  if (!value) return unexpected(value.error());
  const BoxedRecord* record = value->recordValue();
  // Being on the allow list is not enough: a null converts without consulting the list, and the
  // list compares derived names, so the full encoding is compared here.
  if (!record || record->typeEncoding != typeEncoding) {
    return unexpected(wrongKind(key, fmt::format("a record \"{}\"", typeEncoding), *value));
  }
  return *record;
}

// Passes this unarchiver along so that decoders of nested objects read from the same stack and
// path.
Expected<ArchiveValue> KeyedUnarchiver::decodeValue(std::string_view key, AllowedTypes allowed) {
  return impl_->convertKey(key, allowed, *this);
}

// Inside a decoder this is the place of the object being decoded.
std::string KeyedUnarchiver::currentPath() const { return impl_->pathText(); }

}  // namespace tessivane
