// OffscreenRendering - marks drawing that goes elsewhere than to the screen (a PDF or an image of a
// pane): while a scope lives on the main thread, draw containers paint as for printing. Scopes nest.
#pragma once

namespace tessivane {

class OffscreenRendering {
public:
  OffscreenRendering() { ++depth_; }
  ~OffscreenRendering() { --depth_; }
  OffscreenRendering(const OffscreenRendering&) = delete;
  OffscreenRendering& operator=(const OffscreenRendering&) = delete;

  static bool active() { return depth_ > 0; }

private:
  static inline thread_local int depth_ = 0;
};

}  // namespace tessivane
