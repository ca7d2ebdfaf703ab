#pragma once

#include "autofocus/devices.h"
#include "autofocus/settings.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace indi_client {

/// Which server and devices a run drives, and how the camera is set up.
struct Connection {
    std::string host = "localhost";
    unsigned port = 7624;
    /// The devices by name; empty for the only one of its kind on the server.
    std::string camera;
    std::string focuser;
    /// 0 leaves the camera's binning as it is.
    int binning = 0;
    /// A region of interest, centred on the sensor; 0 leaves the frame as it is.
    int roiWidth = 0;
    int roiHeight = 0;
};

class Client;

/// The camera and the focuser over an INDI server: connected, found and set up by the
/// constructor, which throws autofocus::Error saying why it cannot (no server, no such device,
/// several candidates named, a device that never shows its properties). Every wait is bounded by
/// `timeouts`, and ends early with an Error when the server or a device goes away, or when
/// `interrupt` is set (which the wait clears, so that the focuser can still be sent back).
class IndiDevices : public autofocus::Devices {
public:
    IndiDevices(const Connection &connection, const autofocus::Timeouts &timeouts,
                std::atomic<bool> *interrupt);
    ~IndiDevices() override;

    const std::string &cameraName() const;
    const std::string &focuserName() const;

    long focuserPosition() override;
    autofocus::FocuserRange focuserRange() override;
    std::optional<double> focuserTemperature() override;
    void moveFocuser(long target, std::chrono::milliseconds timeout) override;
    std::string expose(double seconds, std::chrono::milliseconds beyond) override;

private:
    std::unique_ptr<Client> client_;
};

} // namespace indi_client
