/*
 * Turns typed peptide text into residues and marked runs of text. parseTypedSequence strips spaces
 * and line breaks, then alternates between stretches of one-letter codes and codes in parentheses,
 * feeding both to a SequenceBuilder. The builder looks each code up in the library and appends its
 * text to the runs, so the joined runs give back the cleaned text exactly.
 */
#include "tessivane/displays/sequence/rules/TypedSequence.h"

#include <map>
#include <memory>

#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "platform/text/Utf8Text.h"

namespace tessivane {
namespace {

std::string withoutLineBreaksAndSpaces(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n' && c != ' ') cleaned.push_back(c);
  return cleaned;
}

// Builds the result: residues of the library by code, unknown codes as bare residues, and the runs
// of the text with neighbouring runs of the same kind joined.
class SequenceBuilder {
public:
  // try_emplace keeps the first residue when several share a code. The library is held by
  // reference and must outlive the builder.
  explicit SequenceBuilder(const ResidueLibrarySnapshot& library) : library_(library) {
    for (const std::shared_ptr<Residue>& residue : library.allResiduesWithCodes())
      if (std::optional<std::string> code = residue->code()) residueByCode_.try_emplace(*code, residue);
  }

  // A code written as writtenCode (in parentheses for long codes); its text in the entry is text.
  void addCode(std::string_view code, std::string_view writtenCode, std::string_view text) {
    std::shared_ptr<Residue> residue;
    // The library is asked for the code as written, parentheses included, while the map is
    // searched by the bare code. Both must succeed for the code to count as known.
    if (library_.isActiveCode(writtenCode)) {
      auto found = residueByCode_.find(code);
      if (found != residueByCode_.end()) residue = found->second;
    }
    const bool unknown = residue == nullptr;
    if (unknown) {
      // An unknown code gets a new residue of its own on each occurrence, whereas known codes
      // share the library's object.
      residue = std::make_shared<Residue>();
      residue->setCode(std::string(code));
    }
    result_.residues.push_back(std::move(residue));
    addText(text, unknown);
  }

  void addText(std::string_view text, bool unknown) {
    if (text.empty()) return;
    // With Mox unknown and the other codes known, "PEP(Mox)TIDE" ends as three runs: "PEP(", "Mox"
    // marked unknown, and ")TIDE". If Mox is known too, there is a single run.
    if (!result_.runs.empty() && result_.runs.back().unknown == unknown) result_.runs.back().text.append(text);
    else result_.runs.push_back({std::string(text), unknown});
  }

  // Moves the result out, so it must be the last call on the builder.
  TypedSequence take() { return std::move(result_); }

private:
  const ResidueLibrarySnapshot& library_;
  std::map<std::string, std::shared_ptr<Residue>, std::less<>> residueByCode_;
  TypedSequence result_;
};

void addOneLetterCodes(SequenceBuilder& builder, std::string_view chunk) {
  std::size_t at = 0;
  while (at < chunk.size()) {
    // At least one byte is taken even where no well-formed sequence starts, otherwise the loop
    // would not advance.
    const std::size_t length = std::max<std::size_t>(wellFormedUtf8SequenceLength(chunk, at), 1);
    const std::string_view code = chunk.substr(at, length);
    builder.addCode(code, code, code);
    at += length;
  }
}

}  // namespace

std::string TypedSequence::cleanedText() const {
  std::string text;
  for (const Run& run : runs) text += run.text;
  return text;
}

bool TypedSequence::hasUnknownCodes() const {
  for (const Run& run : runs)
    if (run.unknown) return true;
  return false;
}

TypedSequence parseTypedSequence(std::string_view text, const ResidueLibrarySnapshot& library) {
  const std::string cleaned = withoutLineBreaksAndSpaces(text);
  const std::string_view rest(cleaned);
  SequenceBuilder builder(library);
  std::size_t at = 0;
  while (at < rest.size()) {
    // A failed find gives npos, which min turns into the end of the text, so the remainder is read
    // as one-letter codes.
    const std::size_t open = std::min(rest.find('(', at), rest.size());
    addOneLetterCodes(builder, rest.substr(at, open - at));
    if (open == rest.size()) break;
    builder.addText("(", false);
    const std::size_t innerStart = open + 1;
    // The first ")" closes the code, with no nesting: "(a(b)" yields the code "a(b".
    const std::size_t close = std::min(rest.find(')', innerStart), rest.size());
    const std::string_view inner = rest.substr(innerStart, close - innerStart);
    if (!inner.empty()) builder.addCode(inner, "(" + std::string(inner) + ")", inner);
    if (close == rest.size()) break;
    builder.addText(")", false);
    at = close + 1;
  }
  return builder.take();
}

}  // namespace tessivane
