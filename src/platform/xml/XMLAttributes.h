// XMLAttributes - a view of the attributes of one start tag, in document order.
//
// Valid only during the startElement call that hands it out; copy the values that must live on.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace tessivane {

struct XMLAttribute {
  std::string_view name;
  std::string_view value;
};

class XMLAttributes {
public:
  // pairs: name, value, name, value, ..., nullptr (the layout the parser delivers).
  explicit XMLAttributes(const char* const* pairs) : pairs_(pairs) {}

  class Iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = XMLAttribute;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = XMLAttribute;

    Iterator() = default;
    explicit Iterator(const char* const* position) : position_(position) {}
    XMLAttribute operator*() const { return {position_[0], position_[1]}; }
    Iterator& operator++() {
      position_ += 2;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      position_ += 2;
      return before;
    }
    friend bool operator==(const Iterator&, const Iterator&) = default;

  private:
    const char* const* position_ = nullptr;
  };

  Iterator begin() const { return Iterator(pairs_); }
  Iterator end() const;
  std::size_t size() const;
  bool empty() const { return pairs_ == nullptr || pairs_[0] == nullptr; }

  // The value of the named attribute, or nullopt when the tag does not have it.
  std::optional<std::string_view> find(std::string_view name) const;

private:
  const char* const* pairs_;
};

}  // namespace tessivane
