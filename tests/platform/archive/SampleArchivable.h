// SampleArchivable - small archivable types for the archive tests.
#pragma once

#include <memory>
#include <string>

#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane::testing {

// A labelled point with an optional child, archived with a float and a double.
struct Sample final : Archivable {
  // The same constant is written into archives and used for registration, so a sample's name and
  // its decoder cannot drift apart.
  static constexpr std::string_view typeName = "Sample";

  std::string label;
  float weight = 0;
  double position = 0;
  std::shared_ptr<Sample> child;

  std::string_view archiveTypeName() const override { return typeName; }

  void encodeWithCoder(KeyedArchiver& archiver) const override {
    archiver.encodeString("label", label);
    archiver.encodeFloat("weight", weight);
    archiver.encodeDouble("position", position);
    // A null child writes no key at all, and decode takes the missing key to mean no child.
    // Children of children follow through the same call.
    if (child) archiver.encodeObject("child", *child);
  }

  // Reads the three required keys first and then reports the first failure in the order label,
  // weight, position.
  static Expected<std::shared_ptr<Archivable>> decode(KeyedUnarchiver& unarchiver) {
    auto sample = std::make_shared<Sample>();
    Expected<std::string> label = unarchiver.decodeString("label");
    Expected<float> weight = unarchiver.decodeFloat("weight");
    Expected<double> position = unarchiver.decodeDouble("position");
    if (!label) return unexpected(label.error());
    if (!weight) return unexpected(weight.error());
    if (!position) return unexpected(position.error());
    sample->label = *label;
    sample->weight = *weight;
    sample->position = *position;
    // Asking first keeps an absent child apart from a broken one: absence is normal, while a child
    // that is there but fails to decode fails its parent too.
    if (unarchiver.containsValueForKey("child")) {
      Expected<std::shared_ptr<Sample>> child = unarchiver.decodeObject<Sample>("child", {"Sample"});
      if (!child) return unexpected(child.error());
      sample->child = *child;
    }
    return sample;
  }
};

// Archivable but never registered with the test registry.
struct Unregistered final : Archivable {
  std::string_view archiveTypeName() const override { return "Unregistered"; }
  void encodeWithCoder(KeyedArchiver& archiver) const override { archiver.encodeInteger("n", 1); }
};

inline std::shared_ptr<Sample> makeSample(std::string label, float weight, double position) {
  auto sample = std::make_shared<Sample>();
  sample->label = std::move(label);
  sample->weight = weight;
  sample->position = position;
  return sample;
}

// Two doubles, which is why the registry below gives this encoding a size of 16 bytes.
inline constexpr std::string_view pairEncoding = "{Pair=dd}";

// The registry is built on the first call and shared by all later ones. It is never deleted, so
// the reference stays valid until the process ends, even while other statics are being destroyed.
inline const ArchiveRegistry& sampleRegistry() {
  static ArchiveRegistry* registry = [] {
    auto* made = new ArchiveRegistry;
    made->registerType(std::string(Sample::typeName), &Sample::decode);
    made->registerRecordType(std::string(pairEncoding), 16);
    return made;
  }();
  return *registry;
}

}  // namespace tessivane::testing
