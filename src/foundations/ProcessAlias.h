// ProcessAlias - how shared code finds the delegate of its own program.
//
// Each program installs its delegate once at start, before any shared code runs, and keeps it
// alive until its end. delegate() may be called from any thread.
#pragma once

namespace tessivane {

class ProcessDelegateProtocol;

class ProcessAlias {
public:
  // The installed delegate; nullptr in a program (or test) that installed none.
  static ProcessDelegateProtocol* delegate();
  // Installs (or, with nullptr, removes) the process's delegate; the caller keeps it alive.
  static void setDelegate(ProcessDelegateProtocol* delegate);
};

}  // namespace tessivane
