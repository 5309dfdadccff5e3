// Shorthands for writing the model description of the stored entities, and its parts by subsystem.
#pragma once

#include <string>
#include <vector>

#include "foundations/ChromatogramMapDataTransformer.h"
#include "platform/store/EntityDescription.h"
#include "stored/ArchivedBytesTransformer.h"

namespace tessivane {

// A yes/no flag that fetches compare with FALSE: required, so a stored row never holds nil.
inline AttributeOptions flagAttribute() {
  return {.optional = false, .defaultValue = false};
}

// A flag that fetches select by ("destinedForDeletion", "objectStoreMember"): indexed as well.
inline AttributeOptions selectingFlagAttribute() {
  return {.optional = false, .defaultValue = false, .indexed = true};
}

// An optional attribute that fetches select or sort by.
inline AttributeOptions indexedAttribute() {
  return {.indexed = true};
}

// A value kept in memory only.
inline AttributeOptions transientAttribute() {
  return {.transient = true};
}

// A transient object (a decoded model, ...); never stored, so its transformer is never called.
inline AttributeOptions transientObjectAttribute() {
  return {.transient = true, .valueTransformerName = std::string(ArchivedBytesTransformer::name)};
}

// The data of a chromatogram map.
inline AttributeOptions mapDataAttribute() {
  return {.valueTransformerName = std::string(ChromatogramMapDataTransformer::name)};
}

// An archived value held as opaque bytes until its value class takes the attribute over.
inline AttributeOptions archivedAttribute() {
  return {.valueTransformerName = std::string(ArchivedBytesTransformer::name)};
}

inline RelationshipOptions toOneRelationship(std::string inverse, DeleteRule rule = DeleteRule::nullify) {
  return {.inverse = std::move(inverse), .toMany = false, .deleteRule = rule};
}

inline RelationshipOptions toManyRelationship(std::string inverse, DeleteRule rule = DeleteRule::nullify) {
  return {.inverse = std::move(inverse), .toMany = true, .deleteRule = rule};
}

// The parts of the model, each in its own file.
void addEntitiesOfRuns(std::vector<EntityDescription>& entities);
void addEntitiesOfIdentifications(std::vector<EntityDescription>& entities);
void addEntitiesOfIonsAndMarkers(std::vector<EntityDescription>& entities);

}  // namespace tessivane
