// MaxQuantValueConversion - the value a field of a MaxQuant table gives an attribute of a protein
// or peptide identification.
//
// Numbers are read from the start of the field (after blanks; 0 when it does not start with one):
// integers stop at the first character that is no digit ("3;5" gives 3, "2.7" gives 2), the
// masses, times and scores of peptides are single-precision, "mass" of proteins is in kilodaltons
// and stored in daltons. Other attributes take the text as it is.
#pragma once

#include <optional>
#include <string_view>

#include "platform/store/PropertyValue.h"

namespace tessivane {

class ManagedObject;

class MaxQuantValueConversion {
public:
  // The value for attribute of an object of entityName ("ProteinID", "PeptideID"); none for an
  // empty field of a numeric attribute, which is then left unset.
  static std::optional<PropertyValue> convertValueString(std::string_view text, std::string_view entityName,
                                                         std::string_view attribute);

  // Sets attribute of object from the field; nothing for none. A value the object refuses is
  // passed over: a field of a table never stops an import.
  static void setAttributeFromField(ManagedObject& object, std::string_view entityName, std::string_view attribute,
                                    std::string_view field);
};

}  // namespace tessivane
