// TableOfContentView - the outline of the library window's source list, over its
// TableOfContentController: rows drawn by ImageTextFieldCell, 26 high, group rows expanded. Drags
// held over a row are offered to the drop handlers, which answer the operation (none refuses) and
// take the drop; the window's restorable state of the source list goes through the state handlers.
// Main thread.
#pragma once

#include <cstdint>
#include <functional>

#include <QtWidgets/QTreeView>

#include "tessivane/ui/RestorableResponder.h"

namespace tessivane {

struct DragInfo;

class TableOfContentView final : public QTreeView, public RestorableResponder {
public:
  struct DropHandlers {
    // The operation (DragOperation) a drop onto the row at index would make; none refuses it.
    std::function<std::uint32_t(const QModelIndex& index, const DragInfo& drag)> validateDrop;
    // Takes the drop onto the row at index; false refuses it.
    std::function<bool(const QModelIndex& index, const DragInfo& drag)> acceptDrop;
  };
  struct StateHandlers {
    std::function<Value::Dictionary()> encode;
    std::function<void(const Value::Dictionary& state)> restore;
  };

  explicit TableOfContentView(QWidget* parent = nullptr);

  void setDropHandlers(DropHandlers handlers) { dropHandlers_ = std::move(handlers); }
  void setStateHandlers(StateHandlers handlers) { stateHandlers_ = std::move(handlers); }

  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  // The operation of the drag of event over its row, none outside the rows.
  std::uint32_t proposedOperation(QDropEvent& event);

  DropHandlers dropHandlers_;
  StateHandlers stateHandlers_;
};

}  // namespace tessivane
