// Sequence - a stored amino acid sequence.
//
// Typed accessors over the model description (TessivaneModel), the copy and the texts and property
// rows shown in the library. Objects belong to their context and are used on its queue.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/PropertyDescriptor.h"
#include "platform/core/Error.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class DataCollection;
class SpectrumView;

class Sequence : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view sequenceName = "sequenceName";
    static constexpr std::string_view value = "value";
    static constexpr std::string_view objectStoreMember = "objectStoreMember";
    static constexpr std::string_view dataCollection = "dataCollection";
    static constexpr std::string_view spectrumViews = "spectrumViews";
  };
  using StoredObject::StoredObject;

  static constexpr std::string_view entityName = "Sequence";
  static FetchRequest fetchRequest();

  // A new sequence in the same context with this one's attributes, named "<name> copy" (a sequence
  // without a name gives a copy without one); the caller sets objectStoreMember as it needs.
  [[nodiscard]] Expected<Sequence*> objectStoreCopy();

  // Texts and rows of the library.
  std::string kindOfObject() const override { return "Sequence"; }
  std::string objectName() const override { return sequenceName().value_or(std::string()); }
  void setObjectName(std::string name) override { setSequenceName(std::move(name)); }
  std::string name() const { return objectName(); }
  std::string objectDescription() const override { return value().value_or(std::string()); }
  // The value itself up to 6 characters; else its first 3 and last 3 characters around "…".
  std::string shortObjectDescription() const override;
  // "Name: " (editable) and "Sequence: ". Built anew on each call; the rows answer nothing once
  // the sequence is gone.
  std::vector<PropertyDescriptor> propertiesDescription() override;

  std::optional<std::string> sequenceName() const;
  void setSequenceName(std::optional<std::string> value);
  std::optional<std::string> value() const;
  void setValue(std::optional<std::string> value);
  bool objectStoreMember() const;
  void setObjectStoreMember(bool value);

  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);
  std::vector<SpectrumView*> spectrumViews() const;
  RelationshipSet mutableSpectrumViews();

protected:
  std::span<const std::string_view> keysAffectingValueForKey(std::string_view key) const override;
};

}  // namespace tessivane
