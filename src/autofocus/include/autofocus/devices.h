#pragma once

#include "autofocus/settings.h"

#include <chrono>
#include <optional>
#include <string>

namespace autofocus {

/// The camera and the focuser a run drives. Every call waits at most its timeout and throws
/// Error saying why when it fails: the device is gone, the wait ran out, the run was stopped.
class Devices {
public:
    virtual ~Devices() = default;

    /// The focuser's position as it last reported it.
    virtual long focuserPosition() = 0;
    virtual FocuserRange focuserRange() = 0;
    /// The focuser's temperature in °C, when it has a thermometer.
    virtual std::optional<double> focuserTemperature() = 0;
    /// Moves the focuser to `target` and returns once it reports being there.
    virtual void moveFocuser(long target, std::chrono::milliseconds timeout) = 0;
    /// Exposes for `seconds` and returns the FITS file that arrives, waiting `beyond` past the
    /// exposure at most.
    virtual std::string expose(double seconds, std::chrono::milliseconds beyond) = 0;
};

} // namespace autofocus
