// FetchedDictionary - one row of a dictionary fetch.
#include "platform/store/FetchedDictionary.h"

#include <any>

namespace tessivane {
namespace {

// Transformable values have no equality of their own: two of them are never taken as equal.
bool sameValue(const FetchedValue& a, const FetchedValue& b) {
  if (a.index() != b.index()) return false;
  if (const ManagedObjectID* id = std::get_if<ManagedObjectID>(&a)) return *id == std::get<ManagedObjectID>(b);
  const PropertyValue& x = std::get<PropertyValue>(a);
  const PropertyValue& y = std::get<PropertyValue>(b);
  if (x.index() != y.index()) return false;
  return std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::any>) return false;
        else return v == std::get<T>(y);
      },
      x);
}

}  // namespace

bool operator==(const FetchedDictionary& a, const FetchedDictionary& b) {
  if (a.keys() != b.keys() || a.values_.size() != b.values_.size()) return false;
  for (std::size_t i = 0; i < a.values_.size(); ++i)
    if (!sameValue(a.values_[i], b.values_[i])) return false;
  return true;
}

}  // namespace tessivane
