// RuvTxtErrors - the errors of the domain "Tessivane_Error" that the ruvTxt readers make, with their
// codes and their exact texts. The import operation's own codes (152 to 155) are its own
// (RuvTxtImportOperation.h); code 154 serves both.
#pragma once

#include <cstdint>
#include <string_view>

#include "exchange/ErrorCodes.h"
#include "platform/core/Error.h"

namespace tessivane::ruvtxt {

inline constexpr std::int64_t environmentNotSetUpCode = ExchangeErrorCodes::code("ruvTxtEnvironmentNotSetUp");
inline constexpr std::int64_t pastLastLineCode = ExchangeErrorCodes::code("ruvTxtPastLastLine");
inline constexpr std::int64_t notReadableEntityCode = ExchangeErrorCodes::code("ruvTxtNotReadableEntity");
inline constexpr std::int64_t unknownEntityCode = ExchangeErrorCodes::code("ruvTxtUnknownEntity");
inline constexpr std::int64_t unknownAttributeCode = ExchangeErrorCodes::code("ruvTxtUnknownAttribute");
inline constexpr std::int64_t malformedCode = ExchangeErrorCodes::code("ruvTxtMalformed");
inline constexpr std::int64_t fileNotReadCode = ExchangeErrorCodes::code("ruvTxtFileNotRead");

// In messages, an object whose entity has no name.
inline constexpr std::string_view unnamedObjectName = "Object Name";

// 154 "The ruvTxt import environment is not properly set up."
Error environmentNotSetUpError();
// 155 "Tried to access the text past the last line read in."
Error pastLastLineError();
// 157: the entity named in a line's first cell makes objects that cannot read ruvTxt.
Error notReadableEntityError(std::string_view entityName);
// 158: no entity of the model has the name in a line's first cell.
Error unknownEntityError(std::string_view entityName);
// 159: a value stands under a header name that is no attribute of the object's entity.
Error unknownAttributeError(std::string_view attributeName, std::string_view objectName);
// 160: a line of one or two cells.
Error tooFewColumnsError();
// 160: a value stands in a column that the header does not reach.
Error beyondLastHeaderColumnError(std::string_view objectName);
// 160: the container has no relationship of that name, or none that holds such objects.
Error noSuchRelationshipError(std::string_view relationshipName, std::string_view containerEntityName);
// 164: the file could not be read as text; reason says why.
Error fileNotReadError(const Error& reason, std::string_view fileName);

}  // namespace tessivane::ruvtxt
