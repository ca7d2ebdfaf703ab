#pragma once

#include "plot/figure.h"
#include "plot_draw/layout.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace runwindow {

/// A reading as the plot shows it: where it lies, whether it is fitted, and what hovering over it
/// tells.
struct PlotPoint {
    double position = 0;
    double width = 0;
    int row = -1; ///< its row in the readings table
    bool included = true;
    QString description;
};

/// The plot of the run's fits, drawn as the plot files are, with the readings left out of the fit
/// as rings and the selected reading marked. Hovering over a reading shows it; clicking it, or
/// the arrow keys, select it; Space leaves it out of the fit or takes it back.
class PlotView : public QWidget {
    Q_OBJECT

public:
    explicit PlotView(QWidget *parent = nullptr);

    /// Shows the figure, and the readings in `points`: the figure's own (the fitted ones) and those
    /// left out.
    void setFigure(plot::Figure figure, std::vector<PlotPoint> points);
    const plot::Figure &figure() const { return figure_; }
    /// Marks the reading of this table row; -1 marks none.
    void setSelectedRow(int row);
    int selectedRow() const { return selectedRow_; }

    /// Where the reading of `row` is drawn, in this widget's pixels; nothing when it is not drawn.
    std::optional<QPointF> pixelOfRow(int row) const;
    /// The row of the reading drawn nearest to `pixel` and near enough to point at; -1 for none.
    int rowAt(QPointF pixel) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void rowChosen(int row);
    void toggleRequested(int row);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// The layout the figure is drawn with at the widget's size, kept with the picture.
    const std::optional<plot::Layout> &currentLayout() const;
    void renderPicture() const;
    QRectF plotArea() const;
    /// The rows of the readings from the lowest position to the highest.
    std::vector<int> rowsByPosition() const;
    void chooseNeighbour(int step);
    void chooseEnd(bool first);

    plot::Figure figure_;
    std::vector<PlotPoint> points_;
    int selectedRow_ = -1;
    // The picture is drawn again only when the figure or the size changes, not for a selection.
    mutable QPixmap picture_;
    mutable std::optional<plot::Layout> layout_;
    mutable QString problem_;
};

} // namespace runwindow
