// ProcessDelegateProtocol - what the delegate of every program offers to shared code: the store
// stack, the data library, the default operation queue, value formatters, fixed strings, the
// application's residue library and the report sink through which the user is told of errors.
//
// The application and the services each install one delegate at start (ProcessAlias); shared
// code reaches it from any thread. The defaults below are the same in every program.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "foundations/ProcessServices.h"
#include "platform/progress/ActivityCounter.h"
#include "platform/core/UserInteraction.h"
#include "platform/text/NumberFormatter.h"

namespace tessivane {

class ApplicationDataContainer;
class DataLibrary;
class ManagedObjectContext;
class OperationQueue;
class PersistentStore;
class PersistentStoreCoordinator;
class ReportSink;
class ResidueLibrary;

class ProcessDelegateProtocol {
public:
  static constexpr std::string_view xLabelDigitsKey = "NumberOfXLabelDigits";
  static constexpr std::string_view yLabelDigitsKey = "NumberOfYLabelDigits";

  ProcessDelegateProtocol() : services_(*this) {}
  virtual ~ProcessDelegateProtocol() = default;
  ProcessDelegateProtocol(const ProcessDelegateProtocol&) = delete;
  ProcessDelegateProtocol& operator=(const ProcessDelegateProtocol&) = delete;

  // What the program lends the code it runs: made with the delegate, handed by the program to the
  // operations and exchange objects it makes, and lent to every store the delegate takes.
  const ProcessServices& services() const { return services_; }

  // The container's coordinator, its store and the store file; empty without a container.
  virtual std::shared_ptr<PersistentStoreCoordinator> persistentStoreCoordinator();
  virtual PersistentStore* persistentStore();
  virtual std::filesystem::path URLForStore();
  // The program's main context (the container's view context in the application).
  virtual ManagedObjectContext& managedObjectContext() = 0;
  // Whether batch deletions merge the IDs they delete into managedObjectContext(), so that what it
  // shows drops them at once. The deletion program shows nothing and tells the application through
  // its info files instead, so it leaves its main context alone.
  virtual bool mergesBatchDeletionsIntoMainContext() const { return true; }

  virtual ApplicationDataContainer* persistentDataContainer() = 0;
  virtual void setPersistentDataContainer(std::shared_ptr<ApplicationDataContainer> container) = 0;
  virtual DataLibrary* dataLibrary() = 0;
  virtual void setDataLibrary(std::shared_ptr<DataLibrary> library) = 0;

  // The queue for long work: the process's default queue.
  virtual OperationQueue& defaultOperationQueue();
  // A new formatter at every call: standardXValueFormatter().
  virtual NumberFormatter xValueFormatter() const;
  // A new formatter at every call: standardYValueFormatter().
  virtual NumberFormatter yValueFormatter() const;
  // At least 1 integer digit, 1 to "NumberOfXLabelDigits" fraction digits, grouped by 3 with a
  // space.
  static NumberFormatter standardXValueFormatter();
  // At least 0 integer digits, at most "NumberOfYLabelDigits" fraction digits, grouped by 3 with a
  // space.
  static NumberFormatter standardYValueFormatter();
  // The number of processors (at least 1).
  virtual std::int64_t maximumNumberOfThreads() const;
  virtual std::string_view xmlNameSpaceURI() const;
  virtual std::string_view uriSeparatorString() const { return "-@@-"; }

  // The application's residue library; the services have none (nullptr).
  virtual ResidueLibrary* residueLibrary() { return nullptr; }

  // Where the user is told of errors: alerts in the application, log lines in the services.
  virtual ReportSink& reportSink() = 0;
  // Where the user answers a question before work goes on: a modal alert in the application; the
  // programs without a user answer each question with its unattended answer.
  virtual UserInteraction& userInteraction() { return unattendedInteraction_; }

  // ---- Termination and script commands (callable from any thread) ------------------------------
  // Work the program must not be ended during: sudden and automatic termination stay disabled
  // while this counter is busy (the application's quit handler and the services' idle exit ask
  // it). Its reasons are those the work began with.
  ActivityCounter& terminationActivityCounter() { return terminationActivities_; }
  // Disables sudden and automatic termination for work that begins now, named by reason.
  void disableSuddenAndAutomaticTermination(std::string_view reason);
  // Enables them again for work begun with beganReason; finishedReason says how it ended and is
  // kept for diagnostics as lastTerminationEnablingReason().
  void enableSuddenAndAutomaticTermination(std::string_view beganReason, std::string_view finishedReason);
  std::string lastTerminationEnablingReason() const;

  // Operations started while a script command ran that have not finished yet.
  ActivityCounter& scriptOperationCounter() { return scriptOperations_; }
  // Whether a script command is being executed now, so that work started by it is counted. False
  // unless set (a program's script interface, or a test, sets it).
  virtual bool isExecutingScriptCommand() const { return executingScriptCommand_.load(); }
  void setExecutingScriptCommand(bool executing) { executingScriptCommand_.store(executing); }

protected:
  // Lends services() to the store of container (and to the read-only coordinators it makes); each
  // delegate calls it when it takes a store.
  void lendServicesToStoreOf(ApplicationDataContainer& container);

private:
  ProcessServices services_;
  UnattendedUserInteraction unattendedInteraction_;
  ActivityCounter terminationActivities_;
  ActivityCounter scriptOperations_;
  std::atomic<bool> executingScriptCommand_{false};
  mutable std::mutex enablingReasonMutex_;
  std::string lastEnablingReason_;
};

}  // namespace tessivane
