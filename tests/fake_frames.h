#pragma once

// Frames for the tests of the run window, measured by a fake in place of a star measurer: a
// frame file's text is "position width [error [stars]]", or "fail: reason" for a frame that
// cannot be measured.

#include "run_window/frame_measurer.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QThread>

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

inline void writeFakeFrame(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write the frame %s", qPrintable(path));
}

/// Measures fake frames. Before each it waits for `gate`, if given, so that a test can hold
/// frames "being measured" for as long as it wants; a frame measured on the interface's thread
/// fails, so that the test sees it.
inline run_window::FrameMeasurer fakeMeasurer(QSemaphore *gate = nullptr)
{
    return [gate](const std::string &path) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            throw std::runtime_error("measured on the interface's thread");
        if (gate)
            gate->acquire();
        std::ifstream file(path);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file && !file.eof())
            throw std::runtime_error("cannot read the frame");
        if (text.rfind("fail: ", 0) == 0)
            throw std::runtime_error(text.substr(6));
        std::istringstream fields(text);
        run_window::FrameReading reading;
        double error = 0;
        if (!(fields >> reading.position >> reading.width))
            throw std::runtime_error("not a fake frame: '" + text + "'");
        if (fields >> error)
            reading.error = error;
        fields >> reading.stars;
        // Then the header's temperature and filter, when it gives them.
        if (double temperature = 0; fields >> temperature)
            reading.temperature = temperature;
        if (std::string filter; fields >> filter)
            reading.filter = QString::fromStdString(filter);
        // Its stars in a row, the first with a FWHM, and one rejected below them, saturated.
        for (std::size_t star = 0; star < reading.stars; ++star)
            reading.marks.push_back({20.0 + 30 * double(star % 6), 30, 6, true, 0,
                                     2 + 0.25 * double(star % 6),
                                     star == 0 ? std::optional(4.5) : std::nullopt});
        reading.marks.push_back({40, 70, 6, false, 'S', 3.125, std::nullopt});
        return reading;
    };
}

/// Reads a fake frame's pixels: 200 × 100 of a dark sky.
inline run_window::FramePixels fakeLoader(const std::string &)
{
    return {200, 100, std::vector<float>(200 * 100, 100.f)};
}
