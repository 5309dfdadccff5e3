// RuvTxtErrors - the errors the ruvTxt readers make.
#include "exchange/RuvTxtErrors.h"

#include <string>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"

namespace tessivane::ruvtxt {
namespace {

// Composes the errors of the ruvTxt readers from a code, a fixed text and the names at fault, all
// in one domain. ruvTxtError makes those that stand alone, while fileNotReadError passes on a
// cause. Three of the functions share malformedCode, so callers can tell those apart by their text
// only.
Error ruvTxtError(std::int64_t code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

// Names come from the document: one that is absurdly long is cut, at a character boundary, so that
// the message stays readable.
constexpr std::size_t longestNameInMessages = 256;

// The limit counts bytes, not characters: 256 bytes pass whole, and a longer text becomes at most
// 256 bytes plus the three dots.
std::string boundedName(std::string_view text) {
  if (text.size() <= longestNameInMessages) return std::string(text);
  // text[end] is the first byte left out, and it exists because the text is longer than the limit.
  // While it is a UTF-8 continuation byte, the cut would split a character, so end moves back.
  // With a three-byte character at bytes 255 to 257, end goes from 256 to 255 and the whole
  // character is left out.
  std::size_t end = longestNameInMessages;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "...";
}

// An empty name shows as a bare pair of quotes, so the message still reads as a sentence.
std::string quotedNameInMessage(std::string_view text) { return "\"" + boundedName(text) + "\""; }

}  // namespace

Error environmentNotSetUpError() {
  return ruvTxtError(environmentNotSetUpCode, "The ruvTxt import environment is not properly set up.");
}

Error pastLastLineError() {
  return ruvTxtError(pastLastLineCode, "Tried to access the text past the last line read in.");
}

Error notReadableEntityError(std::string_view entityName) {
  return ruvTxtError(notReadableEntityCode, "Tried to read in an object called " + quotedNameInMessage(entityName) +
                                                " which can not be read in via the ruvTxt format.");
}

Error unknownEntityError(std::string_view entityName) {
  return ruvTxtError(unknownEntityCode, "Tried to read in an object called " + quotedNameInMessage(entityName) +
                                            " which does not exist in the current store.");
}

// The attribute name is a header text and gets bounded; objectName goes in at full length.
Error unknownAttributeError(std::string_view attributeName, std::string_view objectName) {
  return ruvTxtError(unknownAttributeCode,
                     "The ruvTxt file seems to be malformed. Tried to assign an attribute value of the attribute " +
                         boundedName(attributeName) + " to the object " + std::string(objectName) +
                         ". But the object does not possess this attribute.");
}

Error tooFewColumnsError() {
  return ruvTxtError(malformedCode, "The ruvTxt file seems to be malformed. There are too few columns in the text file.");
}

Error beyondLastHeaderColumnError(std::string_view objectName) {
  return ruvTxtError(malformedCode,
                     "The ruvTxt file seems to be malformed. Tried to read in an attribute value for the object " +
                         std::string(objectName) + " in a column beyond the last header column.");
}

// Only the relationship name is quoted and bounded; the container's entity name goes in as given.
Error noSuchRelationshipError(std::string_view relationshipName, std::string_view containerEntityName) {
  return ruvTxtError(malformedCode,
                     "The ruvTxt file seems to be malformed. Tried to add an object to the relationship " +
                         quotedNameInMessage(relationshipName) + " of object " + std::string(containerEntityName) +
                         " which does not exist.");
}

// The file name is bounded like a name from the document.
Error fileNotReadError(const Error& reason, std::string_view fileName) {
  // "rutTxt" is the text users and support know; it stays as it is.
  return customErrorWithDomainCodeErrorMessage(reason, std::string(tessivaneErrorDomain), fileNotReadCode,
                                               "Error when reading the rutTxt-file " + quotedNameInMessage(fileName));
}

}  // namespace tessivane::ruvtxt
