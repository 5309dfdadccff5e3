// ExtractionLaunch - starts extraction work on the program's default operation queue, keeping the
// program from terminating until it has finished.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace tessivane {

class Operation;
class ProcessServices;

// The reason termination is disabled for while chromatograms and summed spectra are made.
inline constexpr std::string_view generatingChromatogramReason = "Generating a chromatogram";
// The reasons termination is enabled again with once that work has finished.
inline constexpr std::string_view chromatogramGenerationFinishedReason = "Chromatogram generation finished";
inline constexpr std::string_view spectrumGenerationFinishedReason = "Spectrum generation finished";

// Queues work on the default queue of services, followed there by an internal completion step that
// runs finishing (may be empty), enables termination again with finishedReason and, for a start
// made while a script command ran, lowers the script-operation counter. Until that step has run,
// termination stays disabled (generatingChromatogramReason) and such a start counts in the
// script-operation counter. completion (may be null) depends on the step and is added to the main
// queue. Answers false, with nothing queued or counted, without work.
// Requires: work has not been added to a queue.
bool launchExtractionOnDefaultQueue(const ProcessServices& services, const std::shared_ptr<Operation>& work,
                                    std::function<void()> finishing, std::string_view finishedReason,
                                    const std::shared_ptr<Operation>& completion);

}  // namespace tessivane
