// Notification - a named event with the object that sent it and extra information.
//
// object identifies the sender for filtering; observers that know its type may read it while
// the notification is delivered. userInfo is a dictionary or null.
#pragma once

#include <string>

#include "platform/core/Value.h"

namespace tessivane {

struct Notification {
  std::string name;
  const void* object = nullptr;
  Value userInfo;
};

}  // namespace tessivane
