// AllowedTypes - the object and record type names a decoding site accepts, e.g.
// {"DataPoint", "Interval"}. Records are named by their type name ("Interval" for
// "{Interval=dd}"). Plain values (numbers, strings, data, URIs, arrays, sets, dictionaries) are
// always accepted.
//
// Holds a view: valid for the call it is passed to (a braced list lives that long).
#pragma once

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string_view>

namespace tessivane {

class AllowedTypes {
public:
  AllowedTypes(std::initializer_list<std::string_view> names) : names_(names.begin(), names.size()) {}
  explicit AllowedTypes(std::span<const std::string_view> names) : names_(names) {}

  bool contains(std::string_view name) const { return std::ranges::find(names_, name) != names_.end(); }
  std::span<const std::string_view> names() const { return names_; }

private:
  std::span<const std::string_view> names_;
};

}  // namespace tessivane
