/*
 * Lets the space and select keys tick or clear the current row's check box from whichever column
 * the user is in.
 */
#include "run_window/readings_view.h"

#include "run_window/readings_model.h"

#include <QKeyEvent>

namespace run_window {

void ReadingsView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // The row must be selected and no modifier held; otherwise the key keeps its usual meaning in
    // the table.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) &&
        event->modifiers() == Qt::NoModifier && current.isValid() && model() != nullptr &&
        selectionModel()->isRowSelected(current.row())) {
        const QModelIndex box = current.siblingAtColumn(ReadingsModel::useColumn);
        if (box.flags() & Qt::ItemIsUserCheckable) {
            const bool checked =
                box.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
            model()->setData(box, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        // The key is used up even where the row has no box to tick.
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace run_window
