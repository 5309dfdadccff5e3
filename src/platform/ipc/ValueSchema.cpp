// ValueSchema - the types a value in a message may have.
#include "platform/ipc/ValueSchema.h"

#include <fmt/core.h>

#include "platform/core/PeerText.h"

namespace tessivane {
namespace {

// Keeps each set of allowed types as a bit mask, one bit per type, and checks a value by walking
// it depth first. The outermost value is tested against one mask and everything below it against
// the other. The walk keeps a stack of keys and indexes, which is turned into text only when an
// element is refused. The first refusal ends the walk and is passed up unchanged.
constexpr std::uint32_t bitOf(Value::Type type) { return std::uint32_t{1} << static_cast<unsigned>(type); }
// Relies on dictionary being the last enumerator: if its number were 3, its bit would be 8 and 8 *
// 2 - 1 = 15 would set bits 0 to 3.
constexpr std::uint32_t allTypes = bitOf(Value::Type::dictionary) * 2 - 1;

std::string describeMask(std::uint32_t mask) {
  std::string text;
  for (unsigned index = 0; index <= static_cast<unsigned>(Value::Type::dictionary); ++index) {
    if ((mask & (std::uint32_t{1} << index)) == 0) continue;
    if (!text.empty()) text += ", ";
    text += Value::typeName(static_cast<Value::Type>(index));
  }
  return text.empty() ? "nothing" : text;
}

}  // namespace

ValueSchema ValueSchema::any() { return ValueSchema(allTypes, allTypes); }

// One list serves both levels, so a container passes with contents only if the types of its
// elements are listed too.
ValueSchema ValueSchema::of(std::initializer_list<Value::Type> allowed) {
  return ValueSchema(maskOf(allowed), maskOf(allowed));
}

ValueSchema ValueSchema::of(std::initializer_list<Value::Type> types, std::initializer_list<Value::Type> nestedTypes) {
  return ValueSchema(maskOf(types), maskOf(nestedTypes));
}

std::uint32_t ValueSchema::maskOf(std::initializer_list<Value::Type> types) {
  std::uint32_t mask = 0;
  for (Value::Type type : types) mask |= bitOf(type);
  return mask;
}

std::string ValueSchema::describeTypes() const { return describeMask(types_); }

// Tests only the outermost type here, then hands its contents to checkNested. A value that is
// neither array nor dictionary has nothing nested and passes at once.
Expected<void> ValueSchema::check(const Value& value, std::string_view where) const {
  if ((types_ & bitOf(value.type())) == 0) {
    return unexpected(Error::malformedInput(fmt::format("{} is of type {} where only {} is allowed", where,
                                                        Value::typeName(value.type()), describeMask(types_))));
  }
  std::vector<PathStep> path;
  return checkNested(value, where, path);
}

// Depth is bounded by the decoder's limits, so recursion is safe here.
Expected<void> ValueSchema::checkNested(const Value& value, std::string_view where, std::vector<PathStep>& path) const {
  if (const Value::Array* array = value.arrayValue()) {
    for (std::size_t index = 0; index < array->size(); ++index) {
      // The step is pushed before the check so that a failure inside can name it. On failure it is
      // not popped, since the whole walk ends there.
      path.push_back({nullptr, index});
      if (Expected<void> checked = checkElement((*array)[index], where, path); !checked) return checked;
      path.pop_back();
    }
  } else if (const Value::Dictionary* dictionary = value.dictionaryValue()) {
    for (const auto& [key, element] : *dictionary) {
      // Points at the key inside the dictionary rather than copying it; the value outlives the
      // walk, so the pointer stays valid.
      path.push_back({&key, 0});
      if (Expected<void> checked = checkElement(element, where, path); !checked) return checked;
      path.pop_back();
    }
  }
  return {};
}

// Calls checkNested again for the element's own contents, so the two methods alternate down the
// tree, and nestedTypes_ applies at every level below the first.
Expected<void> ValueSchema::checkElement(const Value& element, std::string_view where,
                                         std::vector<PathStep>& path) const {
  if ((nestedTypes_ & bitOf(element.type())) == 0) {
    return unexpected(
        Error::malformedInput(fmt::format("{} is of type {} where only {} is allowed", describePath(where, path),
                                          Value::typeName(element.type()), describeMask(nestedTypes_))));
  }
  return checkNested(element, where, path);
}

// Appends one bracket per step: "argument 1" with the index steps 2 and 0 becomes "argument
// 1[2][0]".
std::string ValueSchema::describePath(std::string_view where, const std::vector<PathStep>& path) {
  std::string text(where);
  for (const PathStep& step : path) {
    text += step.key != nullptr ? fmt::format("[{}]", quotedPeerText(*step.key)) : fmt::format("[{}]", step.index);
  }
  return text;
}

}  // namespace tessivane
