// ChromatographicIon - one ion an ion group quantifies: a nominal m/z, a charge state and an
// expected elution time, the m/z and elution time the quantification measured, and the ion group
// and peptide it belongs to.
//
// A value object kept archived in its group's "ions" attribute; it names stored objects only by
// object ID. Identity is the object (sets hold shared pointers); across archives, copies and the
// pasteboard an ion is recognised by its UUID `id`, which only reading an archive keeps. Its
// quantities are IonVolumes in the ion group's IonVolumeGroup of each chromatogram, found by `id`.
// The context is not owned: the group that stamps its ions clears it before it goes away; without
// one the process's main context is used. Not thread-safe: used on the thread of its context.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"
#include "platform/core/Uuid.h"
#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/ErrorCodes.h"

namespace tessivane {

class Chromatogram;
class IonGroup;
class IonVolume;
class KeyedUnarchiver;
class ManagedObjectContext;
class Peptide;
class RuvTxtWriterServices;

class ChromatographicIon : public Archivable {
public:
  static constexpr std::string_view typeName = "Tessivane.ChromatographicIon";
  // The Object cell of the ion's ruvTxt line and the cells naming its container.
  static constexpr std::string_view entityName = "ChromatographicIon";
  static constexpr std::string_view containerEntityName = "IonGroup";
  static constexpr std::string_view relationshipName = "ions";
  // The error code of an assignment to a group that is no longer part of a context.
  static constexpr std::int64_t groupNotEmbeddedErrorCode = StoredErrorCodes::code("ionGroupNotEmbedded");
  // Pasteboards and the types ions travel under: their archive, and one line of text.
  static constexpr std::string_view generalPasteboardName = "general";
  static constexpr std::string_view dragPasteboardName = "drag";
  static constexpr std::string_view fileContentsType = "public.data";
  static constexpr std::string_view stringType = "public.utf8-plain-text";
  // The store's attribute type codes of the attribute lists.
  static constexpr std::int64_t integerAttributeType = 200;
  static constexpr std::int64_t doubleAttributeType = 500;

  // A new ion with a new id, nothing measured, no group, peptide or context.
  ChromatographicIon(double mzValue, std::int64_t chargeState, double elutionTime);
  ~ChromatographicIon() override = default;

  const Uuid& id() const { return id_; }
  std::int64_t chargeState() const { return chargeState_; }
  void setChargeState(std::int64_t chargeState) { chargeState_ = chargeState; }
  double elutionTime() const { return elutionTime_; }
  double elutionTimeMeasured() const { return elutionTimeMeasured_; }
  void setElutionTimeMeasured(double time) { elutionTimeMeasured_ = time; }
  double mzValue() const { return mzValue_; }
  double mzMeasured() const { return mzMeasured_; }
  void setMzMeasured(double mz) { mzMeasured_ = mz; }
  const std::optional<ManagedObjectID>& ionGroupID() const { return ionGroupID_; }
  void setIonGroupID(std::optional<ManagedObjectID> id) { ionGroupID_ = std::move(id); }
  const std::optional<ManagedObjectID>& peptideID() const { return peptideID_; }
  void setPeptideID(std::optional<ManagedObjectID> id) { peptideID_ = std::move(id); }
  // The context given, else the process's main context (none without a process delegate).
  ManagedObjectContext* managedObjectContext() const;
  void setManagedObjectContext(ManagedObjectContext* context) { context_ = context; }

  // The measured value unless it is exactly 0, else the nominal one.
  double mz() const { return mzMeasured_ != 0 ? mzMeasured_ : mzValue_; }
  double retentionTime() const { return elutionTimeMeasured_ != 0 ? elutionTimeMeasured_ : elutionTime_; }
  // A value set by hand replaces the nominal one and discards the measurement.
  void setMz(double mz);
  void setRetentionTime(double time);

  // The group of ionGroupID in context; nullptr without ID, for another class or when the object
  // cannot be had (a diagnostic line).
  virtual IonGroup* ionGroupIn(ManagedObjectContext& context) const;
  Peptide* peptideIn(ManagedObjectContext& context) const;
  // Records group (its ID and context); nullptr clears the group ID only. An error (code 165)
  // leaves the ion unchanged when the group belongs to no context or is deleted.
  [[nodiscard]] Expected<void> assignTo(IonGroup* group);

  // A new ion of the same class with the same nominal and measured values, a new id and no group,
  // peptide or context.
  virtual std::shared_ptr<ChromatographicIon> copy() const;

  // The ion's quantity in chromatogram; nullptr without context, group or quantity.
  std::shared_ptr<IonVolume> ionVolumeFor(Chromatogram* chromatogram) const;
  // Stores value as the ion's quantity in chromatogram: updates the existing quantity (the type
  // only when it is not 0), else makes one, with the group's IonVolumeGroup for the chromatogram
  // when there is none. Nothing without a context or group; an error when the group for the
  // chromatogram cannot be made.
  [[nodiscard]] Expected<void> setIonVolumeWithValue(double value, std::uint64_t typeOfQuantification,
                                                     Chromatogram& chromatogram) const;

  // ---- pasteboard: the archive as file contents, a text line as string
  static std::vector<std::string_view> writableTypesForPasteboard(std::string_view pasteboardName);
  static std::vector<std::string_view> readableTypesForPasteboard();
  // The archive, or the text line in ASCII; nullopt for another type.
  virtual std::optional<Data> pasteboardPropertyListForType(std::string_view type) const;
  // An ion read from pasted data; never fails: what cannot be read stays 0, with a new id. The
  // archive of pasted file contents is outside input: decoded by type, within small limits.
  static std::shared_ptr<ChromatographicIon> initWithPasteboardPropertyList(const Data& propertyList,
                                                                            std::string_view type);
  // "<m/z>\t<elution time>\t<charge>\r", numbers in the C locale without grouping.
  std::string textLine() const;

  // ---- attribute lists (scripting, exchange formats)
  static std::span<const std::string_view> attributesKeys();
  static std::map<std::string, std::int64_t> attributeTypes();

  // ---- ruvTxt lines
  using RuvTxtValues = std::map<std::string, std::string, std::less<>>;
  struct TextRows {
    std::string entityName;
    std::string headerRow;
    std::string valueRow;
    std::int64_t numberOfColumns = 0;
  };
  // The ion's attributes by name in character order, tab-separated: the charge in decimal, the
  // other numbers in the exchange formats' shortest form ("12.5", "0", "1e-05"; "nan", "inf").
  virtual TextRows attributesAsTxt() const;
  // Registers the header row of attributesAsTxt() with writer, appends the ion's section lines
  // (its entity, its container's entity, "ions") and answers the value row with a CR.
  std::string ruvTxtRow(RuvTxtWriterServices& writer) const;
  // A new ion (new id, no group or peptide) from the texts of a ruvTxt line by attribute name:
  // each number is the whole text (the charge a decimal integer); a text that is not such a
  // number, a missing name and infinities or NaN leave 0; other names are ignored. Never fails.
  static std::shared_ptr<ChromatographicIon> initWithRuvTxtValues(const RuvTxtValues& values);

  std::string_view archiveTypeName() const override { return typeName; }
  void encodeWithCoder(KeyedArchiver& archiver) const override;
  // An error (no ion) when "id" is not a UUID; URIs that name nothing leave the IDs empty.
  static Expected<std::shared_ptr<Archivable>> decodeWithCoder(KeyedUnarchiver& unarchiver);

protected:
  // An empty ion (all 0, a new id) for readers.
  ChromatographicIon();
  // An empty ion whose id the decoder reads next: no new id is drawn for it.
  struct IdReadNext {};
  explicit ChromatographicIon(IdReadNext) {}
  // Reads the ion's own keys, id included, into this ion.
  [[nodiscard]] Expected<void> decodeIonFields(KeyedUnarchiver& unarchiver);
  // Copies the values (not id, IDs or context) of another ion.
  void takeNumbersOf(const ChromatographicIon& other);
  void takePastedValues(const Data& propertyList, std::string_view type);
  // Takes the five numbers of a ruvTxt line (initWithRuvTxtValues).
  void takeRuvTxtValues(const RuvTxtValues& values);
  // The rows of attributesAsTxt() for the attributes of types, a double attribute's value by
  // doubleAttribute().
  TextRows textRows(std::string_view rowsEntityName, const std::map<std::string, std::int64_t>& types) const;
  virtual double doubleAttribute(std::string_view name) const;
  // The Container cell of the ion's ruvTxt line.
  virtual std::string_view ruvTxtContainerEntityName() const { return containerEntityName; }

private:
  Uuid id_;
  std::int64_t chargeState_ = 0;
  double elutionTime_ = 0;
  double elutionTimeMeasured_ = 0;
  double mzValue_ = 0;
  double mzMeasured_ = 0;
  std::optional<ManagedObjectID> ionGroupID_;
  std::optional<ManagedObjectID> peptideID_;
  ManagedObjectContext* context_ = nullptr;
};

using ChromatographicIonSet = std::vector<std::shared_ptr<ChromatographicIon>>;

}  // namespace tessivane
