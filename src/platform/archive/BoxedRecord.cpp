// BoxedRecord - a plain record carried as bytes under a type-encoding string.
#include "platform/archive/BoxedRecord.h"

namespace tessivane {

std::string_view recordTypeName(std::string_view typeEncoding) {
  if (typeEncoding.size() < 3 || typeEncoding.front() != '{' || typeEncoding.back() != '}') return {};
  std::size_t equals = typeEncoding.find('=');
  if (equals == std::string_view::npos || equals < 2) return {};
  return typeEncoding.substr(1, equals - 1);
}

}  // namespace tessivane
