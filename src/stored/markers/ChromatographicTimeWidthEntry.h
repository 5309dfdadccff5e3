// ChromatographicTimeWidthEntry - how the marker characterisation asks the user for the time
// window around a marker's retention time: the application installs a prompt (its data entry
// window, as a sheet or, for a script, a window of its own) that answers once, on the main thread,
// with the number confirmed (none when confirmed empty) or with a cancellation.
//
// Thread-safe to install; asked on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tessivane {

struct ChromatographicTimeWidthRequest {
  double presetValue = 0.0;
  std::string toolTip;
  // A window of its own (a script asked) rather than a sheet on the main window.
  bool asOwnWindow = false;
};

struct ChromatographicTimeWidthAnswer {
  bool confirmed = false;
  std::optional<double> width;
};

class ChromatographicTimeWidthEntry {
public:
  using Answer = std::function<void(ChromatographicTimeWidthAnswer)>;
  using Prompt = std::function<void(const ChromatographicTimeWidthRequest&, Answer)>;

  // nullptr removes the prompt.
  static void setPrompt(Prompt prompt);
  // Shows the installed prompt; false, with answer never called, when none is installed.
  static bool ask(const ChromatographicTimeWidthRequest& request, Answer answer);
};

}  // namespace tessivane
