// ErrorValue - an Error as a Value {"domain", "code", "message", "underlying"} and back, so that
// errors can travel in messages between processes.
#pragma once

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

Value errorToValue(const Error& error);

// Refuses anything but a dictionary with a string domain, an integer code and a string message;
// "underlying" is optional.
Expected<Error> errorFromValue(const Value& value);

}  // namespace tessivane
