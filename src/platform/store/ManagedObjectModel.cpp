// ManagedObjectModel - the single source of truth for the stored object graph.
#include "platform/store/ManagedObjectModel.h"

#include <fmt/format.h>

#include <set>

#include "platform/store/AttributeValueCoercion.h"

namespace tessivane {
namespace {

// Invariant 2: a letter, then letters, digits or '_'. Names starting with '_' are the store's own.
bool isIdentifier(std::string_view name) {
  // Plain ASCII ranges, so the result does not depend on the locale and a byte of a multi-byte
  // character is refused.
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // The empty test must come first, since front() of an empty view is undefined. A name of 100
  // characters passes, one of 101 does not.
  if (name.empty() || name.size() > 100 || !isLetter(name.front())) return false;
  for (char c : name)
    if (!isLetter(c) && !isDigit(c) && c != '_') return false;
  return true;
}

Error modelError(std::string message) { return Error::invalidArgument("managed object model: " + std::move(message)); }

// Returns the first rule the attribute breaks, with entity and attribute named in the message.
// link() calls it for declared attributes only; inherited ones are checked with the entity that
// declares them.
Expected<void> checkAttribute(const EntityDescription& entity, const AttributeDescription& attribute) {
  if (!isIdentifier(attribute.name()))
    return unexpected(modelError(fmt::format("{}: \"{}\" is not a valid attribute name", entity.name(), attribute.name())));
  if (attribute.attributeType() == AttributeType::transformable && attribute.valueTransformerName().empty())
    return unexpected(modelError(fmt::format("{}.{}: a transformable attribute needs a value transformer name",
                                             entity.name(), attribute.name())));
  if (attribute.attributeType() == AttributeType::transformable && !isNil(attribute.defaultValue()))
    return unexpected(modelError(fmt::format("{}.{}: a transformable attribute has no default", entity.name(),
                                             attribute.name())));
  if (attribute.isIndexed() && attribute.isTransient())
    return unexpected(modelError(fmt::format("{}.{}: a transient attribute has no column to index", entity.name(),
                                             attribute.name())));
  if (!holdsAttributeForm(attribute.attributeType(), attribute.defaultValue()))
    return unexpected(modelError(fmt::format("{}.{}: the default value ({}) is not of the attribute's type {}",
                                             entity.name(), attribute.name(),
                                             propertyValueKindName(attribute.defaultValue()),
                                             attributeTypeName(attribute.attributeType()))));
  return {};
}

// Invariant 1 for one entity: no property name twice along its inheritance chain.
Expected<void> checkPropertyNamesUnique(const EntityDescription& entity) {
  std::set<std::string_view> names;
  // Attributes and relationships go into one set, so an attribute and a relationship cannot share
  // a name either.
  for (const AttributeDescription* attribute : entity.attributes())
    if (!names.insert(attribute->name()).second)
      return unexpected(modelError(fmt::format("{}: property \"{}\" is declared twice", entity.name(), attribute->name())));
  for (const RelationshipDescription* relationship : entity.relationships()) {
    // Relationship names get their identifier check here; those of attributes get it in
    // checkAttribute.
    if (!isIdentifier(relationship->name()))
      return unexpected(modelError(
          fmt::format("{}: \"{}\" is not a valid relationship name", entity.name(), relationship->name())));
    if (!names.insert(relationship->name()).second)
      return unexpected(
          modelError(fmt::format("{}: property \"{}\" is declared twice", entity.name(), relationship->name())));
  }
  return {};
}

}  // namespace

// Takes the entities over one by one, then links them. An error at any step drops the half-built
// model, so a caller receives either a fully linked one or the error.
Expected<std::shared_ptr<const ManagedObjectModel>> ManagedObjectModel::create(std::string versionIdentifier,
                                                                                std::vector<EntityDescription> entities) {
  // The constructor is private, which std::make_shared could not reach.
  std::shared_ptr<ManagedObjectModel> model(new ManagedObjectModel());
  model->versionIdentifier_ = std::move(versionIdentifier);
  if (model->versionIdentifier_.empty()) return unexpected(modelError("the version identifier is empty"));
  for (EntityDescription& entity : entities) {
    if (!isIdentifier(entity.name()))
      return unexpected(modelError(fmt::format("\"{}\" is not a valid entity name", entity.name())));
    // Each entity gets its own heap place before its address is taken: the map, the list and the
    // links between entities hold raw pointers, which must stay good while entities_ grows.
    auto owned = std::make_unique<EntityDescription>(std::move(entity));
    // emplace leaves the first entry alone when the name is taken, and its false result is what
    // reveals the duplicate.
    if (!model->entitiesByName_.emplace(owned->name(), owned.get()).second)
      return unexpected(modelError(fmt::format("entity \"{}\" is declared twice", owned->name())));
    // Must come before the move below, after which owned is null.
    model->entityList_.push_back(owned.get());
    model->entities_.push_back(std::move(owned));
  }
  if (Expected<void> linked = model->link(); !linked) return unexpected(linked.error());
  return std::shared_ptr<const ManagedObjectModel>(std::move(model));
}

const EntityDescription* ManagedObjectModel::entity(std::string_view name) const {
  auto found = entitiesByName_.find(name);
  return found == entitiesByName_.end() ? nullptr : found->second;
}

// Same lookup as entity(), for callers that want an unknown name as an error and not as a null
// pointer.
Expected<const EntityDescription*> ManagedObjectModel::entityNamed(std::string_view name) const {
  if (const EntityDescription* found = entity(name)) return found;
  return unexpected(Error::notFound(fmt::format("no entity named \"{}\" in model {}", name, versionIdentifier_)));
}

// The order matters: parents are linked first because the name check covers the whole inheritance
// chain, and names are known to be unique before linkRelationships looks up inverses by name.
Expected<void> ManagedObjectModel::link() {
  if (Expected<void> parents = linkParents(); !parents) return parents;
  for (const auto& entity : entities_) {
    if (Expected<void> names = checkPropertyNamesUnique(*entity); !names) return names;
    for (const auto& attribute : entity->declaredAttributes_)
      if (Expected<void> checked = checkAttribute(*entity, *attribute); !checked) return checked;
  }
  return linkRelationships();
}

// Invariant 3, then the properties, parents before children.
Expected<void> ManagedObjectModel::linkParents() {
  // All parent pointers are set before any chain is walked, since a parent may be declared after
  // its child. An empty parent name marks a root.
  for (const auto& entity : entities_) {
    if (entity->parentName_.empty()) continue;
    auto parent = entitiesByName_.find(entity->parentName_);
    if (parent == entitiesByName_.end())
      return unexpected(modelError(fmt::format("{}: parent entity \"{}\" does not exist", entity->name(), entity->parentName_)));
    entity->parent_ = parent->second;
  }
  for (const auto& entity : entities_) {
    std::size_t depth = 0;
    // Without a cycle an entity has fewer ancestors than the model has entities, so a longer walk
    // proves one. With A and B as each other's parent, the walk from A visits B, A, B and stops at
    // depth 3 > 2.
    for (const EntityDescription* ancestor = entity->parent_; ancestor != nullptr; ancestor = ancestor->parent_)
      if (++depth > entities_.size())
        return unexpected(modelError(fmt::format("{}: the inheritance of entities forms a cycle", entity->name())));
    // The cast is sound because entities_ owns the entities as non-const objects; only parent_
    // views them as const.
    if (entity->parent_ != nullptr) const_cast<EntityDescription*>(entity->parent_)->subEntities_.push_back(entity.get());
  }
  std::set<const EntityDescription*> linked;
  // Each pass links at least one entity, which holds only because cycles were refused above; with
  // one, this loop would not end. Declared as C, B, A, where C's parent is B and B's is A, the
  // passes link A, then B, then C; declared as A, B, C, one pass is enough.
  while (linked.size() < entities_.size()) {
    for (const auto& entity : entities_) {
      bool ready = entity->parent_ == nullptr || linked.contains(entity->parent_);
      if (ready && !linked.contains(entity.get())) {
        entity->linkProperties();
        linked.insert(entity.get());
      }
    }
  }
  return {};
}

// Invariant 4.
Expected<void> ManagedObjectModel::linkRelationships() {
  for (const auto& entity : entities_)
    for (const auto& relationship : entity->declaredRelationships_) {
      // this-> is needed because the loop variable hides the method of the same name.
      const EntityDescription* destination = this->entity(relationship->destinationEntityName());
      if (destination == nullptr)
        return unexpected(modelError(fmt::format("{}.{}: destination entity \"{}\" does not exist", entity->name(),
                                                 relationship->name(), relationship->destinationEntityName())));
      relationship->destination_ = destination;
    }
  // A second pass over all entities, because the check below reads the destination of the inverse,
  // which may belong to an entity declared later.
  for (const auto& entity : entities_)
    for (const auto& relationship : entity->declaredRelationships_) {
      const RelationshipDescription* inverse = relationship->destination_->relationship(relationship->inverseName());
      std::string where = fmt::format("{}.{}", entity->name(), relationship->name());
      if (inverse == nullptr)
        return unexpected(modelError(fmt::format("{}: inverse \"{}\" does not exist on {}", where,
                                                 relationship->inverseName(), relationship->destination_->name())));
      // Both halves are needed: the inverse must name this relationship, and its destination must
      // fit this entity. For Note.folder with inverse "notes", Folder.notes must have the inverse
      // "folder" and lead to Note. A relationship from an entity to itself may be its own inverse.
      bool pointsBack = inverse->inverseName() == relationship->name() &&
                        entity->isKindOfEntity(*inverse->destination_);
      if (!pointsBack)
        return unexpected(modelError(fmt::format("{}: inverse {}.{} does not point back", where,
                                                 inverse->entity().name(), inverse->name())));
      // Sets this side only; the other side is set when the loop reaches it, after the same check
      // from there.
      relationship->inverse_ = inverse;
    }
  return {};
}

}  // namespace tessivane
