// AttributeDescription - one attribute of an entity: name, type, optionality, default, transient and
// indexed flags.
#include "platform/store/AttributeDescription.h"

namespace tessivane {

AttributeDescription::AttributeDescription(std::string name, AttributeType type, AttributeOptions options)
    : name_(std::move(name)), type_(type), options_(std::move(options)) {}

}  // namespace tessivane
