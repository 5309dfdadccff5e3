// XMLDocumentEnd - whether an XML file ends as its document does: with the end tag of the root
// element that its first bytes open, white space aside. A file cut short (a copy or download broken
// off, a disk that filled) fails this, also where every element before the cut is whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class XMLDocumentEnd {
public:
  // What is read of each end of a file: the prolog and root start tag fit in the head, the root
  // end tag and trailing white space in the tail.
  static constexpr std::size_t headBytes = 64 * 1024;
  static constexpr std::size_t tailBytes = 4 * 1024;

  // The name of the root element from the document's first bytes (declaration, comments,
  // processing instructions and document type skipped); none when head holds no start tag.
  static std::optional<std::string> rootElementName(std::string_view head);
  // True when tail (the document's last bytes) ends with the end tag of root, white space aside.
  static bool endsWithEndTag(std::string_view tail, std::string_view root);

  // An error naming the file and the byte where it ends, unless the file at path ends with the end
  // tag of its root or of one of alsoAccepted (a format's wrapper, whose end a writer may leave
  // after another root); also an error when it cannot be read. A file that opens no element (an
  // empty one) passes: it has no end to check.
  [[nodiscard]] static Expected<void> checkFile(const std::filesystem::path& path,
                                                std::initializer_list<std::string_view> alsoAccepted = {});
};

}  // namespace tessivane
