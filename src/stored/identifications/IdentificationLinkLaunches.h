// IdentificationLinkLaunches - what the link actions of search results, search groups and protein
// groups share: starting the quantification of a container's peptides or the correlation of search
// data with a chromatogram's fragment spectra through the link launcher, and what the user is told
// once a peptide quantification has ended.
//
// Used on the main thread with objects of the main context; the operations get object IDs only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/ReportSink.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class DatabaseSearchDataCorrelation;
class LinkActionLaunch;
class PeptideQuantification;

// An error of the system's domain with code and message; the underlying error's text follows as
// the reason.
Error linkError(const Error& underlying, std::int64_t code, std::string_view message);
Error linkError(std::int64_t code, std::string_view message);

// What the user is told once the operation has ended; worked out on the main queue.
template <typename Op>
using LinkOutcome = std::function<std::optional<Report>(const Op&)>;

// Where the peptides of a container are quantified, and how.
struct PeptideQuantificationTarget {
  ManagedObjectID proteinContainerID;
  std::optional<ManagedObjectID> chromatogramID{};
  std::optional<ManagedObjectID> chromatogramGroupID{};
  bool fixedRetentionTime = false;
  // Whether the progress display is shown at once; otherwise the operation shows it when it starts.
  bool progressShownAtOnce = true;
};

// Makes the peptide quantification of the operations registry of context's store for target, with
// the progress display "Quantifying Peptides", and launches it with outcome. An error of errorCode
// when no quantification can be made or started.
[[nodiscard]] Expected<std::shared_ptr<PeptideQuantification>> launchPeptideQuantification(
    const LinkActionLaunch& launch, const ManagedObjectContext& context, const PeptideQuantificationTarget& target,
    std::int64_t errorCode, LinkOutcome<PeptideQuantification> outcome);

// Which identifications are correlated with which chromatogram's fragment spectra.
struct SearchDataCorrelationTarget {
  ManagedObjectID searchID;  // a search result or search group
  ManagedObjectID chromatogramID;
  bool fixedRetentionTime = false;
  // The maximum of the progress display, which the operation shows when it starts; negative:
  // indeterminate.
  double progressMaximum = -1.0;
};

// The same for the correlation of search data, with the progress display "Correlating Identified
// Peptides\r and Fragment Spectra".
[[nodiscard]] Expected<std::shared_ptr<DatabaseSearchDataCorrelation>> launchSearchDataCorrelation(
    const LinkActionLaunch& launch, const ManagedObjectContext& context, const SearchDataCorrelationTarget& target,
    std::int64_t errorCode, LinkOutcome<DatabaseSearchDataCorrelation> outcome);

// The end of a quantification of a search result or protein group: "Peptide quantification
// cancelled.", the alert of the operation's errors met while doing activityMessage, a warning when
// context cannot be saved, or else, once onceSaved has run, the count of peptides quantified.
std::optional<Report> peptideQuantificationOutcome(const PeptideQuantification& operation,
                                                   ManagedObjectContext& context, std::string_view activityMessage,
                                                   const std::function<void()>& onceSaved);

// The end of a quantification in a chromatogram group of a search result or search group: nothing
// when cancelled; the operation's errors presented as error 95; else context is saved, a failure
// presented as error 143. Success is not told.
std::optional<Report> groupQuantificationOutcome(const PeptideQuantification& operation, ManagedObjectContext& context);

}  // namespace tessivane
