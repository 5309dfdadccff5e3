// ExtensibleText - what a click makes of an extensible label's display.
#include "tessivane/ui/rules/ExtensibleText.h"

#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

// The text after its first count characters (code points of UTF-8); none when it has fewer.
std::optional<std::string_view> afterCharacters(std::string_view text, std::size_t count) {
  // Counts in bytes but steps by whole characters: each lead byte is skipped, then its
  // continuation bytes (10xxxxxx). In "▸ Info" the triangle takes three bytes and the blank one,
  // so two characters end at offset 4.
  std::size_t offset = 0;
  for (std::size_t character = 0; character < count; ++character) {
    if (offset >= text.size()) return std::nullopt;
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0U) == 0x80U) ++offset;
  }
  return text.substr(offset);
}

std::string withTriangle(std::string_view triangle, std::string_view text) {
  // No text means no triangle either; toggled relies on this empty result to see that there is
  // nothing to switch to.
  if (text.empty()) return {};
  std::string display(triangle);
  display += ' ';
  display += text;
  return display;
}

Expected<std::string> optionalString(KeyedUnarchiver& unarchiver, std::string_view key) {
  // An absent key must be told apart from a failed decode: absence gives an empty string, while a
  // value that cannot be decoded passes its error on.
  if (!unarchiver.containsValueForKey(key)) return std::string();
  return unarchiver.decodeString(key);
}

}  // namespace

void ExtensibleText::setShortString(std::string_view text) {
  shortString_ = text.empty() ? std::string(placeholderShortString) : std::string(text);
}

std::string ExtensibleText::closedDisplay() const {
  return withTriangle(closedTriangle, shortString_);
}

std::optional<std::string> ExtensibleText::toggled(std::string_view displayed) const {
  // Two characters are the triangle and the blank. The triangle itself is not checked; the state
  // is read from the text behind it alone.
  const std::optional<std::string_view> body = afterCharacters(displayed, 2);
  if (!body) return std::nullopt;
  // With short text "Info" and long text "More", "▸ Info" becomes "▾ More", and the next click
  // finds "More" and goes back. A display that matches neither text opens.
  std::string next =
      *body == longString_ ? withTriangle(closedTriangle, shortString_) : withTriangle(openTriangle, longString_);
  // Reached, for example, when the long text is empty and the label is closed: the click then
  // leaves the display alone.
  if (next.empty()) return std::nullopt;
  return next;
}

void ExtensibleText::encodeWithCoder(KeyedArchiver& archiver) const {
  archiver.encodeString(shortStringKey, shortString_);
  archiver.encodeString(longStringKey, longString_);
}

Expected<std::shared_ptr<Archivable>> ExtensibleText::decode(KeyedUnarchiver& unarchiver) {
  Expected<std::string> longString = optionalString(unarchiver, longStringKey);
  if (!longString) return unexpected(longString.error());
  Expected<std::string> shortString = optionalString(unarchiver, shortStringKey);
  if (!shortString) return unexpected(shortString.error());
  auto text = std::make_shared<ExtensibleText>();
  text->setLongString(*longString);
  // Goes through the setter so that a missing or empty short string becomes the placeholder.
  text->setShortString(*shortString);
  return std::shared_ptr<Archivable>(std::move(text));
}

void ExtensibleText::registerArchiveType(ArchiveRegistry& registry) {
  registry.registerType(std::string(archiveType), &ExtensibleText::decode);
}

}  // namespace tessivane
