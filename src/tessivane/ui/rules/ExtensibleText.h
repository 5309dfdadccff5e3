// ExtensibleText - the two texts of a label that opens like a disclosure triangle: closed, it shows
// "▸", a blank and a short text; open, "▾", a blank and a long text; each click switches. The
// label keeps what it displays; this class decides what a click makes of it. Archived as
// "ExtensibleTextField" with the strings "shortString" and "longString".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"

namespace tessivane {

class ArchiveRegistry;
class KeyedUnarchiver;

class ExtensibleText final : public Archivable {
public:
  static constexpr std::string_view closedTriangle = "\u25B8";
  static constexpr std::string_view openTriangle = "\u25BE";
  // The short text of a label given none.
  static constexpr std::string_view placeholderShortString = "Info";
  static constexpr std::string_view archiveType = "ExtensibleTextField";
  static constexpr std::string_view shortStringKey = "shortString";
  static constexpr std::string_view longStringKey = "longString";

  const std::string& shortString() const { return shortString_; }
  const std::string& longString() const { return longString_; }
  // Keeps text as the short text, "Info" when it is empty.
  void setShortString(std::string_view text);
  void setLongString(std::string_view text) { longString_ = text; }

  // The closed display: the closed triangle, a blank and the short text.
  std::string closedDisplay() const;
  // What a click makes of displayed: the closed display when the text after its triangle and blank
  // is the long text, else the open one (a state without text shows no triangle). None when the
  // display stays: displayed holds fewer than two characters, or the new display would be empty.
  std::optional<std::string> toggled(std::string_view displayed) const;

  std::string_view archiveTypeName() const override { return archiveType; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  // Reads both strings; a missing one is empty, one of another kind is an error.
  static Expected<std::shared_ptr<Archivable>> decode(KeyedUnarchiver& unarchiver);
  static void registerArchiveType(ArchiveRegistry& registry);

private:
  std::string shortString_;
  std::string longString_;
};

}  // namespace tessivane
