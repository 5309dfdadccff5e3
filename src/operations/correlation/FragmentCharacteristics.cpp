// FragmentCharacteristics - a characterised fragment and its stored form.
#include "operations/correlation/FragmentCharacteristics.h"

#include <bit>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "platform/core/Base64.h"
#include "platform/core/ValueCodec.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/groups/ArchivedObjectURIs.h"

namespace tessivane {
namespace {

// Converts a characterised fragment to its stored JSON form and back. The chromatogram is a byte
// buffer of time and intensity doubles in turn, kept in the JSON as Base64 and copied without
// swapping bytes, hence the condition on byte order. Writing goes through a Value or straight to
// text, with the same members. Reading text first cuts out the Base64, parses the small rest and
// joins both in readFromJsonValue, where a Value read directly arrives too. Reading needs a
// coordinator for archived object URIs to be in place, since it turns the stored URIs back into
// object IDs.
static_assert(std::endian::native == std::endian::little, "the chromatogram buffer holds little-endian doubles");

// These names are the stored format: after a rename, forms already written would be refused for a
// missing member, or lose their spectrum without an error. encodedJSON writes them unescaped, so
// they must not hold a quote, a backslash or a control character.
constexpr std::string_view characteristicsGroupKey = "fragmentGroupURI";
constexpr std::string_view characteristicsFragmentKey = "fragmentID";
constexpr std::string_view characteristicsPrecursorKey = "precursorURI";
constexpr std::string_view characteristicsChromatogramKey = "noiseFilteredFragChromData";
constexpr std::string_view characteristicsNoiseKey = "fragChromNoiseLevel";
constexpr std::string_view characteristicsSpectrumKey = "fragSpectrumURIWithMaxInt";

Error characteristicsStoreError(std::string_view message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain),
                                               FragmentCharacteristics::storeResolutionErrorCode, std::string(message));
}

Error characteristicsMemberError(std::string_view key, std::string_view problem) {
  return Error::malformedInput(fmt::format("fragment characteristics: the member \"{}\" {}", key, problem));
}

// JSON has no notation for NaN or infinity, so both writers ask this before they build anything.
bool noiseLevelIsFinite(const NoiseLevel& level) {
  for (const NoiseLevel::Entry& entry : level.noiseLevels())
    if (!std::isfinite(entry.time) || !std::isfinite(entry.intensity)) return false;
  return true;
}

// An absolute URL: a scheme (a letter, then letters, digits, "+", "-" or "."), a colon, and no
// space or control character anywhere.
bool isAbsoluteURL(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isLetter(text[0])) return false;
  for (char c : text.substr(1, colon - 1))
    if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  // Without the cast, bytes from 0x80 up would be negative where char is signed and be taken for
  // control characters; with it they pass.
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  return true;
}

// The view returned points into the string held by members, so it must not outlive the value that
// was read.
Expected<std::string_view> characteristicsURL(const Value::Dictionary& members, std::string_view key) {
  auto found = members.find(key);
  if (found == members.end()) return unexpected(characteristicsMemberError(key, "is missing"));
  const std::string* text = found->second.stringValue();
  if (text == nullptr) return unexpected(characteristicsMemberError(key, "is no text"));
  if (!isAbsoluteURL(*text)) return unexpected(characteristicsMemberError(key, "is no URL"));
  return std::string_view(*text);
}

// The object ID that a URL member names, or the error of code 170 with message.
Expected<ManagedObjectID> characteristicsObjectID(const PersistentStoreCoordinator& coordinator,
                                                  const Value::Dictionary& members, std::string_view key,
                                                  std::string_view message) {
  Expected<std::string_view> url = characteristicsURL(members, key);
  if (!url) return unexpected(url.error());
  std::optional<ManagedObjectID> id = coordinator.managedObjectIDForURIRepresentation(std::string(*url));
  // A proper URL that the coordinator cannot turn into an ID is a store error with the caller's
  // message, unlike a member that is missing or ill-formed, which is malformed input.
  if (!id) return unexpected(characteristicsStoreError(message));
  return *id;
}

Expected<Uuid> characteristicsUuid(const Value::Dictionary& members) {
  auto found = members.find(characteristicsFragmentKey);
  if (found == members.end()) return unexpected(characteristicsMemberError(characteristicsFragmentKey, "is missing"));
  const std::string* text = found->second.stringValue();
  if (text == nullptr) return unexpected(characteristicsMemberError(characteristicsFragmentKey, "is no text"));
  std::optional<Uuid> id = Uuid::fromString(*text);
  if (!id) return unexpected(characteristicsMemberError(characteristicsFragmentKey, "holds no UUID"));
  return *id;
}

// The chromatogram's Base64 text is the member's, or base64 when the reading took it out before.
Expected<Data> characteristicsChromatogram(const Value::Dictionary& members, std::optional<std::string_view> base64) {
  auto found = members.find(characteristicsChromatogramKey);
  if (found == members.end())
    return unexpected(characteristicsMemberError(characteristicsChromatogramKey, "is missing"));
  // The member must be a text even when base64 is given: decodedJSON leaves an empty string in its
  // place, so this check holds on both ways of reading.
  const std::string* text = found->second.stringValue();
  if (text == nullptr) return unexpected(characteristicsMemberError(characteristicsChromatogramKey, "is no text"));
  Expected<Data> bytes = decodeBase64(base64 ? *base64 : std::string_view(*text));
  if (!bytes)
    return unexpected(bytes.error().withContext(
        fmt::format("fragment characteristics: the member \"{}\"", characteristicsChromatogramKey)));
  // A point is two doubles of 8 bytes. 48 bytes are 3 points; 40 bytes would leave half a point
  // over and are refused. No bytes at all pass as a chromatogram without points.
  if (bytes->size() % FragmentCharacteristics::bytesPerPoint != 0)
    return unexpected(characteristicsMemberError(
        characteristicsChromatogramKey,
        fmt::format("holds {} bytes, which is no whole number of points of 16 bytes", bytes->size())));
  return bytes;
}

Expected<std::optional<NoiseLevel>> characteristicsNoiseLevel(const Value::Dictionary& members) {
  auto found = members.find(characteristicsNoiseKey);
  if (found == members.end()) return unexpected(characteristicsMemberError(characteristicsNoiseKey, "is missing"));
  // Null is a valid answer, no noise level, and comes back as success with an empty optional. A
  // member that is not there at all is an error, since the writers put null.
  if (found->second.isNull()) return std::optional<NoiseLevel>();
  Expected<NoiseLevel> level = NoiseLevel::decoded(found->second);
  if (!level) return unexpected(level.error().withContext("fragment characteristics"));
  return std::optional<NoiseLevel>(std::move(*level));
}

// The spectrum of highest intensity: absent whenever the member cannot be used.
std::optional<ManagedObjectID> characteristicsSpectrumID(const PersistentStoreCoordinator& coordinator,
                                                         const Value::Dictionary& members) {
  Expected<std::string_view> url = characteristicsURL(members, characteristicsSpectrumKey);
  // No error is passed on, because the writers leave this member out when there is no spectrum, so
  // its absence is an ordinary case.
  if (!url) return std::nullopt;
  return coordinator.managedObjectIDForURIRepresentation(std::string(*url));
}

// The end of the string whose contents start at from: the next quote that no backslash escapes,
// i.e. that follows an even number of backslashes.
std::size_t closingQuote(std::string_view text, std::size_t from) {
  while (true) {
    const std::size_t found = text.find('"', from);
    if (found == std::string_view::npos) return found;
    // In a\"b" the quote at 2 follows one backslash, so the search goes on from 3 and ends at the
    // quote at 4. In a\\" the quote at 3 follows two, which are an escaped backslash, so it closes
    // the string. Stopping the count at from is enough: what lies before it is a quote, never part
    // of the same run of backslashes.
    std::size_t backslashes = 0;
    while (found - backslashes > from && text[found - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return found;
    from = found + 1;
  }
}

// Skips the four characters JSON allows as space. May return text.size(), so callers check the
// bound before they read.
std::size_t afterSpace(std::string_view text, std::size_t from) {
  while (from < text.size() && (text[from] == ' ' || text[from] == '\n' || text[from] == '\r' || text[from] == '\t'))
    ++from;
  return from;
}

// Where the Base64 text of the chromatogram lies in a stored form: the contents of the string of
// the member of that name in the outer object, written without escapes (as encodedJSON writes it).
// None when it is not found so or named twice; the whole text is then read as any JSON. Taking the
// one long string out before the text goes through the general JSON reader keeps reading fast.
struct StoredChromatogramText {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// One pass that follows only the nesting depth and whether the next string of the outer object is
// a key. Strings are stepped over whole, so brackets and commas inside them do not count. It does
// not check the JSON; that is left to the reader that parses the text afterwards.
std::optional<StoredChromatogramText> storedChromatogramText(std::string_view text) {
  std::optional<StoredChromatogramText> found;
  std::size_t depth = 0;
  bool atKey = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t close = closingQuote(text, i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      // Both conditions are needed: the depth keeps out a member of the same name in a nested
      // object, and atKey keeps out a value that happens to equal the name.
      const bool isChromatogramKey =
          depth == 1 && atKey && text.substr(i + 1, close - i - 1) == characteristicsChromatogramKey;
      atKey = false;
      // Stands on the closing quote; the loop's own step then moves past it.
      i = close;
      if (!isChromatogramKey) continue;
      std::size_t value = afterSpace(text, close + 1);
      if (value >= text.size() || text[value] != ':') return std::nullopt;
      value = afterSpace(text, value + 1);
      // A second member of the name ends the search without a result, so the general reader
      // decides what a repeated key means.
      if (value >= text.size() || text[value] != '"' || found) return std::nullopt;
      const std::size_t valueEnd = closingQuote(text, value + 1);
      // The raw characters are decoded as Base64 without undoing escapes. A writer that puts "/"
      // as "\/" would yield text that is no Base64, so such a form takes the general way.
      if (valueEnd == std::string_view::npos || text.substr(value + 1, valueEnd - value - 1).find('\\') != std::string_view::npos)
        return std::nullopt;
      // The range lies inside the quotes, begin included and end not, so cutting it out leaves an
      // empty string behind.
      found = StoredChromatogramText{value + 1, valueEnd};
      i = valueEnd;
    } else if (c == '{' || c == '[') {
      ++depth;
      // Set for the outer object alone. A nested object or an array clears it, and the next comma
      // at depth 1 sets it again.
      atKey = c == '{' && depth == 1;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return std::nullopt;
      --depth;
    } else if (c == ',' && depth == 1) {
      atKey = true;
    }
  }
  return found;
}

double characteristicsDoubleAt(const Data& buffer, std::size_t offset) {
  double value = 0;
  // Copied instead of read through a cast pointer, so offset needs no alignment. There is no
  // bounds check: the 8 bytes from offset must lie inside buffer.
  std::memcpy(&value, buffer.data() + offset, sizeof value);
  return value;
}

}  // namespace

FragmentCharacteristics::FragmentCharacteristics(ManagedObjectID fragmentGroupID, Uuid fragmentID,
                                                 ManagedObjectID precursorID)
    : fragmentGroupID(std::move(fragmentGroupID)), fragmentID(fragmentID), precursorID(std::move(precursorID)) {}

// i must name an existing point. The time is the first double of its 16 bytes: point 2 starts at
// 32.
double FragmentCharacteristics::timeAt(std::size_t i) const {
  return characteristicsDoubleAt(noiseFilteredFragChromData, i * bytesPerPoint);
}

// The second double of the point, under the same condition on i: for point 2 it is at 2 * 16 + 8 =
// 40.
double FragmentCharacteristics::intensityAt(std::size_t i) const {
  return characteristicsDoubleAt(noiseFilteredFragChromData, i * bytesPerPoint + sizeof(double));
}

std::vector<XYPoint> FragmentCharacteristics::chromatogramPoints() const {
  std::vector<XYPoint> points(numberOfPoints());
  // Copies all points at once, which relies on XYPoint having the buffer's layout, time and then
  // intensity in 16 bytes. An empty chromatogram is left out because memcpy must not be given null
  // pointers, even for no bytes.
  if (!points.empty()) std::memcpy(points.data(), noiseFilteredFragChromData.data(), points.size() * sizeof(XYPoint));
  return points;
}

// Must stay in step with encodedJSON: the same members under the same conditions, because one
// reader serves both.
Expected<Value> FragmentCharacteristics::jsonValue() const {
  if (fragChromNoiseLevel && !noiseLevelIsFinite(*fragChromNoiseLevel))
    return unexpected(Error::invalidArgument(
        "fragment characteristics: the noise level holds a number that is not finite and cannot be written"));
  Value::Dictionary members;
  members.emplace(characteristicsGroupKey, fragmentGroupID.uriRepresentation());
  members.emplace(characteristicsFragmentKey, fragmentID.string());
  members.emplace(characteristicsPrecursorKey, precursorID.uriRepresentation());
  members.emplace(characteristicsChromatogramKey, encodeBase64(noiseFilteredFragChromData));
  // Without a noise level the member is written as null rather than left out, since the reader
  // refuses a form that lacks it.
  members.emplace(characteristicsNoiseKey, fragChromNoiseLevel ? fragChromNoiseLevel->encoded() : Value());
  if (fragmentSpectrumIDWithMaxIntensity)
    members.emplace(characteristicsSpectrumKey, fragmentSpectrumIDWithMaxIntensity->uriRepresentation());
  return Value(std::move(members));
}

// Written by hand rather than through a Value: the chromatogram, nearly all of the text, is then
// encoded once straight into its place and never copied or escaped.
Expected<std::string> FragmentCharacteristics::encodedJSON() const {
  if (fragChromNoiseLevel && !noiseLevelIsFinite(*fragChromNoiseLevel))
    return unexpected(Error::invalidArgument(
        "fragment characteristics: the noise level holds a number that is not finite and cannot be written"));
  const std::string base64 = encodeBase64(noiseFilteredFragChromData);
  std::string text;
  // The 512 is room for the short members around the Base64. Longer URIs or noise levels merely
  // make the string grow again.
  text.reserve(base64.size() + 512);
  auto appendMember = [&text](std::string_view key, std::string_view jsonText) {
    // The empty text marks the first member, which opens the object; the later ones are set off by
    // a comma. Nothing may be put into text before the first call.
    text += text.empty() ? '{' : ',';
    text += '"';
    text += key;
    text += "\":";
    text += jsonText;
  };
  appendMember(characteristicsGroupKey, encodeJsonText(Value(fragmentGroupID.uriRepresentation())));
  appendMember(characteristicsFragmentKey, encodeJsonText(Value(fragmentID.string())));
  appendMember(characteristicsPrecursorKey, encodeJsonText(Value(precursorID.uriRepresentation())));
  // The empty value leaves the text ending after the colon, so that the quoted Base64 can follow
  // directly. Its alphabet holds nothing that JSON escapes.
  appendMember(characteristicsChromatogramKey, "");
  text += '"';
  text += base64;
  text += '"';
  appendMember(characteristicsNoiseKey, fragChromNoiseLevel ? encodeJsonText(fragChromNoiseLevel->encoded()) : "null");
  if (fragmentSpectrumIDWithMaxIntensity)
    appendMember(characteristicsSpectrumKey, encodeJsonText(Value(fragmentSpectrumIDWithMaxIntensity->uriRepresentation())));
  text += '}';
  return text;
}

Expected<FragmentCharacteristics> FragmentCharacteristics::fromJsonValue(const Value& value) {
  // Without a separate Base64 text, the chromatogram is decoded from the member itself.
  return readFromJsonValue(value, std::nullopt);
}

// The first problem met is the one reported, in the order coordinator, object, group, fragment,
// precursor, chromatogram, noise level; no partly filled record is returned. The spectrum comes
// last and cannot fail the reading. A given base64 stands in for the chromatogram member's own
// text.
Expected<FragmentCharacteristics> FragmentCharacteristics::readFromJsonValue(const Value& value,
                                                                            std::optional<std::string_view> base64) {
  const PersistentStoreCoordinator* coordinator = coordinatorForArchivedObjectURIs();
  if (coordinator == nullptr) return unexpected(characteristicsStoreError(noCoordinatorMessage));
  const Value::Dictionary* members = value.dictionaryValue();
  if (members == nullptr) return unexpected(Error::malformedInput("fragment characteristics: the value is no object"));
  Expected<ManagedObjectID> group =
      characteristicsObjectID(*coordinator, *members, characteristicsGroupKey, unknownFragmentGroupMessage);
  if (!group) return unexpected(group.error());
  Expected<Uuid> fragment = characteristicsUuid(*members);
  if (!fragment) return unexpected(fragment.error());
  Expected<ManagedObjectID> precursor =
      characteristicsObjectID(*coordinator, *members, characteristicsPrecursorKey, unknownPrecursorMessage);
  if (!precursor) return unexpected(precursor.error());
  FragmentCharacteristics record(std::move(*group), *fragment, std::move(*precursor));
  Expected<Data> chromatogram = characteristicsChromatogram(*members, base64);
  if (!chromatogram) return unexpected(chromatogram.error());
  record.noiseFilteredFragChromData = std::move(*chromatogram);
  Expected<std::optional<NoiseLevel>> noiseLevel = characteristicsNoiseLevel(*members);
  if (!noiseLevel) return unexpected(noiseLevel.error());
  record.fragChromNoiseLevel = std::move(*noiseLevel);
  record.fragmentSpectrumIDWithMaxIntensity = characteristicsSpectrumID(*coordinator, *members);
  return record;
}

Expected<FragmentCharacteristics> FragmentCharacteristics::decodedJSON(std::string_view text) {
  // The coordinator is asked for before anything of the text is read.
  if (coordinatorForArchivedObjectURIs() == nullptr) return unexpected(characteristicsStoreError(noCoordinatorMessage));
  // Tested before the scan for the chromatogram, so an oversized text is refused without being
  // gone through.
  if (text.size() > storedFormLimits.maxBytes)
    return unexpected(Error::limitExceeded(
        fmt::format("fragment characteristics: a stored form of {} bytes is larger than any chromatogram", text.size())));
  const std::optional<StoredChromatogramText> chromatogram = storedChromatogramText(text);
  // Not finding the chromatogram is no error yet: the whole text goes through the general reader,
  // which accepts other spellings of the same JSON or names what is wrong.
  if (!chromatogram) {
    Expected<Value> value = decodeJsonText(text, storedFormLimits);
    if (!value) return unexpected(value.error().withContext("fragment characteristics"));
    return fromJsonValue(*value);
  }
  std::string rest;
  rest.reserve(text.size() - (chromatogram->end - chromatogram->begin));
  // With k for the member's name, {"k":"QUJD","n":null} has the range 6 to 10 and becomes
  // {"k":"","n":null}: the quotes stay, so the rest is still JSON and the member still a text.
  rest.append(text.substr(0, chromatogram->begin));
  rest.append(text.substr(chromatogram->end));
  Expected<Value> value = decodeJsonText(rest, storedFormLimits);
  if (!value) return unexpected(value.error().withContext("fragment characteristics"));
  // The Base64 is a view into the caller's text, not into rest, and is decoded before this call
  // returns, so the long string is not copied on the way.
  return readFromJsonValue(*value, text.substr(chromatogram->begin, chromatogram->end - chromatogram->begin));
}

}  // namespace tessivane
