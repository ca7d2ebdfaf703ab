#pragma once

#include <QTableView>

namespace run_window {

/// The readings table. Space on any cell of a selected row leaves its reading out of the fit or
/// takes it back, as a click on its check box does (a table alone toggles only from the check
/// box's cell); on a row only current, it selects the row.
class ReadingsView : public QTableView {
    Q_OBJECT

public:
    using QTableView::QTableView;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace run_window
