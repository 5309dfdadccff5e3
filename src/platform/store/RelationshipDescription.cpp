// RelationshipDescription - one relationship of an entity: destination, inverse, cardinality, delete rule.
#include "platform/store/RelationshipDescription.h"

namespace tessivane {

RelationshipDescription::RelationshipDescription(std::string name, std::string destinationEntityName,
                                                 RelationshipOptions options)
    : name_(std::move(name)), destinationName_(std::move(destinationEntityName)), options_(std::move(options)) {}

}  // namespace tessivane
