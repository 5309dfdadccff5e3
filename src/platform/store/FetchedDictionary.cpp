// FetchedDictionary - one row of a dictionary fetch.
#include "platform/store/FetchedDictionary.h"

#include <any>
#include <functional>

namespace tessivane {
namespace {

// Transformable values have no equality of their own: two of them are never taken as equal.
bool sameValue(const FetchedValue& a, const FetchedValue& b) {
  // Both indexes must match before std::get below, which throws on the wrong alternative. An ID is
  // thus unequal to a nil value.
  if (a.index() != b.index()) return false;
  if (const ManagedObjectID* id = std::get_if<ManagedObjectID>(&a)) return *id == std::get<ManagedObjectID>(b);
  const PropertyValue& x = std::get<PropertyValue>(a);
  const PropertyValue& y = std::get<PropertyValue>(b);
  if (x.index() != y.index()) return false;
  // y is read as x's type, so the kinds were compared first. A floating-point NaN differs from
  // itself, and a row holding one equals no row.
  return std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::any>) return false;
        else return v == std::get<T>(y);
      },
      x);
}

// The shifts of the running seed make the order count: the same values in other columns mostly
// give another hash.
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::size_t hashOf(const PropertyValue& value) {
  return std::visit(
      [](const auto& v) -> std::size_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T>) return std::hash<std::int64_t>{}(v);
        else if constexpr (std::is_floating_point_v<T>) return v == 0 ? 0 : std::hash<T>{}(v);  // -0 == 0
        else if constexpr (std::is_same_v<T, std::string>) return std::hash<std::string>{}(v);
        else if constexpr (std::is_same_v<T, Data>)
          return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
        else return 0;
      },
      value);
}

}  // namespace

std::size_t FetchedDictionary::hash() const {
  std::size_t seed = values_.size();
  for (const FetchedValue& value : values_) {
    combine(seed, value.index());
    if (const ManagedObjectID* id = std::get_if<ManagedObjectID>(&value)) {
      // The primary key alone stands for the ID. IDs that differ elsewhere may collide, which
      // costs a comparison but no wrong answer.
      combine(seed, std::hash<std::int64_t>{}(id->primaryKey()));
    } else {
      const PropertyValue& property = std::get<PropertyValue>(value);
      combine(seed, property.index());
      combine(seed, hashOf(property));
    }
  }
  return seed;
}

bool operator==(const FetchedDictionary& a, const FetchedDictionary& b) {
  // The names are compared by content, so rows of different fetches can be equal. hash() leaves
  // the names out, which keeps equal rows hashing alike.
  if (a.keys() != b.keys() || a.values_.size() != b.values_.size()) return false;
  for (std::size_t i = 0; i < a.values_.size(); ++i)
    if (!sameValue(a.values_[i], b.values_[i])) return false;
  return true;
}

}  // namespace tessivane
