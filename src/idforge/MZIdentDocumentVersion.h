// MZIdentDocumentVersion - whether an mzIdentML document is of a version the import reads: a root
// element named exactly "MzIdentML" of version 1.1 or later (1.2 reads the same way). The draft 1.0
// names its elements otherwise (its root "mzIdentML"), so that reading it as 1.1 would store
// identifications without sequence, charge, fragment ions or proteins.
//
// The version is the root's "version" attribute, else the last part of its default namespace
// (".../mzIdentML/1.0"); a document that gives neither is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

class MZIdentDocumentVersion {
public:
  static constexpr std::string_view rootElementName = "MzIdentML";

  // None when the import reads the document; else why not, as a sentence for the user.
  static std::optional<std::string> refusal(std::string_view rootName, std::optional<std::string_view> version,
                                            std::optional<std::string_view> defaultNamespace);
  // The same for the root's start tag as written in the file ("<MzIdentML ...>", cut anywhere after
  // its attributes).
  static std::optional<std::string> refusalOfStartTag(std::string_view startTag);
};

}  // namespace tessivane
