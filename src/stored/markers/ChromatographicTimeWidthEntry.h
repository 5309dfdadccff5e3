// ChromatographicTimeWidthEntry - how the marker characterisation asks the user for the time
// window around a marker's retention time: the application installs in its services a prompt (its data entry
// window, as a sheet or, for a script, a window of its own) that answers once, on the main thread,
// with the number confirmed (none when confirmed empty) or with a cancellation.
//
// Thread-safe to install; asked on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tessivane {

class ProcessServices;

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

  // Installs prompt in services; nullptr removes it.
  static void setPrompt(const ProcessServices& services, Prompt prompt);
  // Shows the prompt installed in services; false, with answer never called, when none is.
  static bool ask(const ProcessServices& services, const ChromatographicTimeWidthRequest& request, Answer answer);
};

}  // namespace tessivane
