// SetterRules - the setters an entity class runs when one of its modeled properties is set by key.
//
// ManagedObject::setValueForKey looks the key up in the rules of the object's class: a key with a
// rule runs the class's own setter (which may do more than store the value: keep a cache, delete
// what the new value replaces), any other key is stored as the store's own accessor stores it.
// The value reaches the setter already checked as setValueForKey checks it: an attribute's value
// coerced to its type (or nil), a to-one's object of the destination entity in the same context
// (or null), a to-many's objects likewise.
//
// A class keeps one table, built once, and answers it from ManagedObject::setterRules; a subclass
// starts its table from its base class's:
//
//   const SetterRules* Chromatogram::setterRules() const {
//     static const SetterRules rules = SetterRules(StoredObject::setterRules())
//         .addToOne("molecularReferenceGroup", &Chromatogram::setMolecularReferenceGroup);
//     return &rules;
//   }
//
// Tables are read only once built and may be read from any thread.
#pragma once

#include <fmt/format.h>

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/PropertyValue.h"

namespace tessivane {

class ManagedObject;

class SetterRules {
public:
  using Rule = std::function<Expected<void>(ManagedObject& object, PropertyValue value)>;

  SetterRules() = default;
  // A table that starts with the rules of inherited (none for nullptr).
  explicit SetterRules(const SetterRules* inherited);

  // Adds the rule of key, replacing an inherited one.
  SetterRules& add(std::string_view key, Rule rule);
  // The rule of key; nullptr when the class has none.
  const Rule* find(std::string_view key) const;
  bool empty() const { return rules_.empty(); }

  // An attribute's setter taking std::optional<T> (T as the typed accessors read it).
  template <typename Object, typename T>
  SetterRules& addAttribute(std::string_view key, void (Object::*setter)(std::optional<T>));
  // A to-one relationship's setter.
  template <typename Object, typename Destination>
  SetterRules& addToOne(std::string_view key, void (Object::*setter)(Destination*));
  // A to-many relationship's setter taking the whole set.
  template <typename Object, typename Destination>
  SetterRules& addToMany(std::string_view key, void (Object::*setter)(const std::vector<Destination*>&));

private:
  [[nodiscard]] static Error wrongClass(const ManagedObject& object, std::string_view key);
  template <typename Object> static Expected<Object*> receiver(ManagedObject& object, std::string_view key);
  template <typename T> static Expected<std::optional<T>> attributeValue(const PropertyValue& value);

  std::vector<std::pair<std::string, Rule>> rules_;  // a handful per class: a list is fastest
};

template <typename Object> Expected<Object*> SetterRules::receiver(ManagedObject& object, std::string_view key) {
  auto* typed = dynamic_cast<Object*>(&object);
  if (typed == nullptr) return unexpected(wrongClass(object, key));
  return typed;
}

namespace store_detail {
template <typename T, typename Variant> struct IsAlternative : std::false_type {};
template <typename T, typename... Ts>
struct IsAlternative<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};
}  // namespace store_detail

template <typename T> Expected<std::optional<T>> SetterRules::attributeValue(const PropertyValue& value) {
  if (isNil(value)) return std::optional<T>();
  if constexpr (store_detail::IsAlternative<T, PropertyValue>::value) {
    if (const T* plain = std::get_if<T>(&value)) return std::optional<T>(*plain);
  } else if (const std::any* held = std::get_if<std::any>(&value)) {
    if (const T* transformed = std::any_cast<T>(held)) return std::optional<T>(*transformed);
  }
  return unexpected(Error::invalidArgument(fmt::format("a value of kind {} is not of the class the setter takes",
                                                       propertyValueKindName(value))));
}

template <typename Object, typename T>
SetterRules& SetterRules::addAttribute(std::string_view key, void (Object::*setter)(std::optional<T>)) {
  return add(key, [key = std::string(key), setter](ManagedObject& object, PropertyValue value) -> Expected<void> {
    Expected<Object*> typed = receiver<Object>(object, key);
    if (!typed) return unexpected(typed.error());
    Expected<std::optional<T>> argument = attributeValue<T>(value);
    if (!argument) return unexpected(argument.error().withContext(key));
    ((*typed)->*setter)(std::move(*argument));
    return {};
  });
}

template <typename Object, typename Destination>
SetterRules& SetterRules::addToOne(std::string_view key, void (Object::*setter)(Destination*)) {
  return add(key, [key = std::string(key), setter](ManagedObject& object, PropertyValue value) -> Expected<void> {
    Expected<Object*> typed = receiver<Object>(object, key);
    if (!typed) return unexpected(typed.error());
    Destination* destination = nullptr;
    if (ManagedObject** given = std::get_if<ManagedObject*>(&value); given != nullptr && *given != nullptr) {
      destination = dynamic_cast<Destination*>(*given);
      if (destination == nullptr) return unexpected(wrongClass(**given, key));
    }
    ((*typed)->*setter)(destination);
    return {};
  });
}

template <typename Object, typename Destination>
SetterRules& SetterRules::addToMany(std::string_view key, void (Object::*setter)(const std::vector<Destination*>&)) {
  return add(key, [key = std::string(key), setter](ManagedObject& object, PropertyValue value) -> Expected<void> {
    Expected<Object*> typed = receiver<Object>(object, key);
    if (!typed) return unexpected(typed.error());
    std::vector<Destination*> members;
    if (const ObjectList* given = std::get_if<ObjectList>(&value)) {
      members.reserve(given->size());
      for (ManagedObject* member : *given) {
        if (member == nullptr) continue;
        auto* destination = dynamic_cast<Destination*>(member);
        if (destination == nullptr) return unexpected(wrongClass(*member, key));
        members.push_back(destination);
      }
    }
    ((*typed)->*setter)(members);
    return {};
  });
}

}  // namespace tessivane
