#pragma once

#include "plot/draw/layout.h"
#include "plot/figure.h"

#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace run_window {

/// A reading as the plot shows it: where it lies, and whether it is fitted.
struct PlotPoint {
    double position = 0;
    double width = 0;
    int row = -1; ///< its row in the readings table
    bool included = true;
};

/// The plot of the run's fits, drawn as the plot files are, with the readings left out of the fit
/// as rings and the selected reading marked. Hovering over a reading shows it; clicking it, or
/// the arrow keys, select it; Space leaves it out of the fit or takes it back.
///
/// The picture is drawn on a thread of its own whenever the figure or the size changes (a long
/// run is slow to draw), and the last picture drawn stays on show, with the
/// markers of the readings, until the new one is done.
class PlotView : public QWidget {
    Q_OBJECT

public:
    explicit PlotView(QWidget *parent = nullptr);

    /// Shows the figure, and the readings in `points`: the figure's own (the fitted ones) and those
    /// left out, which are drawn as hollow markers and which the axes span too.
    void setFigure(plot::Figure figure, std::vector<PlotPoint> points);
    const plot::Figure &figure() const { return figure_; }
    /// What hovering over the reading of a table row shows; asked only when it is shown, so that
    /// a long run costs nothing until then.
    void setDescriber(std::function<QString(int row)> describe) { describe_ = std::move(describe); }
    /// Marks the reading of this table row; -1 marks none. Assistive technology is told of it as
    /// the plot's focused item.
    void setSelectedRow(int row);
    int selectedRow() const { return selectedRow_; }

    /// The readings on show, in table order.
    const std::vector<PlotPoint> &points() const { return points_; }
    /// The index in points() of the reading of `row`; -1 when it is not on show.
    int indexOfRow(int row) const;
    /// How assistive technology names the reading of `row`: "reading 4: position 9800,
    /// width 5.32, fitted".
    QString readingName(int row) const;

    /// Whether the picture on show is the figure's at the widget's size.
    bool isPictureCurrent() const;

    /// Where the reading of `row` is drawn, in this widget's pixels; nothing when it is not drawn.
    std::optional<QPointF> pixelOfRow(int row) const;
    /// The row of the reading drawn nearest to `pixel` and near enough to point at; -1 for none.
    int rowAt(QPointF pixel) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void rowChosen(int row);
    void toggleRequested(int row);
    /// A newly drawn picture is about to be shown.
    void pictureChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    /// The figure drawn at one size, and the layout it was drawn with (none when the figure
    /// cannot be drawn, and `problem` says why).
    struct Picture {
        QImage image;
        std::optional<plot::Layout> layout;
        QString problem;
        QSize size;
        quint64 figureNumber = 0;
    };
    void drawPicture();
    void pictureDrawn(Picture picture);
    QRectF plotArea() const;
    /// The rows of the readings from the lowest position to the highest.
    const std::vector<int> &rowsByPosition() const;
    void chooseNeighbour(int step);
    void chooseEnd(bool first);
    /// Tells assistive technology which reading has the focus, while the plot has it.
    void tellFocusedReading();

    plot::Figure figure_;
    /// The figure with the readings left out among its readings, as drawn.
    plot::Figure drawn_;
    /// Counts the figures set, so that a picture tells which one it shows.
    quint64 figureNumber_ = 0;
    std::vector<PlotPoint> points_;
    std::function<QString(int row)> describe_;
    /// rowsByPosition, kept until the figure changes.
    mutable std::vector<int> byPosition_;
    int selectedRow_ = -1;
    Picture shown_;
    bool drawing_ = false;
    // Last, so that it is the first to go: it waits for the picture being drawn, whose result
    // is then no longer delivered.
    QThreadPool painter_;
};

} // namespace run_window
