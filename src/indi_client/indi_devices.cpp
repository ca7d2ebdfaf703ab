/*
 * Drives one camera and one focuser through an INDI server, turning its asynchronous messages into
 * blocking calls. Callbacks file what the server reports in a map of devices and signal a
 * condition variable; a run's call sends a request with the lock released, then waits on that
 * variable until the map shows the outcome, a failure or a timeout. Opening the connection has to
 * come first, as it chooses the two device names that the later calls look up. Failures are thrown
 * as autofocus errors whose text names the device or server concerned.
 */
#include "indi_client/indi_devices.h"

#include "autofocus/autofocus_error.h"

#include <libindi/baseclient.h>
#include <libindi/basedevice.h>
#include <libindi/indiproperty.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace indi_client {

using autofocus::Error;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// What a wait needs still there: a move only the focuser, an exposure only the camera.
enum class Needed { both, focuser, camera };

std::string quoted(const std::string &name)
{
    return "'" + name + "'";
}

// Formats with %g, which drops trailing zeros: 1500 ms gives "1.5 s" and 30000 ms gives "30 s".
std::string seconds(milliseconds duration)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(duration.count()) / 1000);
    return text;
}

} // namespace

// What the server has told of the devices, kept under one lock: the library calls back on its
// own thread, and the run reads it on the run's.
class Client : public INDI::BaseClient {
public:
    Client(const Connection &connection, const autofocus::Timeouts &timeouts,
           std::atomic<bool> *interrupt)
        : connection_(connection), timeouts_(timeouts), interrupt_(interrupt),
          server_(connection.host + ":" + std::to_string(connection.port))
    {
    }

    // Disconnects in the destructor's body, while the mutex and the device map that the callbacks
    // use still exist; the members are destroyed as soon as it ends.
    ~Client() override
    {
        if (isServerConnected())
            disconnectServer();
    }

    // Connects, waits for candidates, chooses the two devices, connects those that are not yet
    // connected, and waits until both have defined what a run uses. Each step relies on the one
    // before, and each may throw.
    void open()
    {
        setServer(connection_.host.c_str(), connection_.port);
        // The library takes whole seconds and the rest in microseconds: 2500 ms becomes 2 and
        // 500000.
        setConnectionTimeout(static_cast<uint32_t>(timeouts_.connect.count() / 1000),
                             static_cast<uint32_t>(timeouts_.connect.count() % 1000 * 1000));
        if (!connectQuietly())
            throw Error("cannot connect to the INDI server at " + server_ +
                        ": is indiserver running there?");
        std::unique_lock lock(mutex_);
        waitForDevices(lock);
        camera_ = choose(INDI::BaseDevice::CCD_INTERFACE, connection_.camera, "camera", "cameras",
                         "--camera");
        focuser_ = choose(INDI::BaseDevice::FOCUSER_INTERFACE, connection_.focuser, "focuser",
                          "focusers", "--focuser");
        // Copied while the lock is held, because a callback may change the entries once it is
        // released for the requests below.
        const bool cameraOn = devices_[camera_].connected;
        const bool focuserOn = devices_[focuser_].connected;
        lock.unlock();
        if (!cameraOn)
            connectDevice(camera_.c_str());
        if (!focuserOn)
            connectDevice(focuser_.c_str());
        // An INDI server sends a client no BLOBs until it asks for them; without this no image
        // would arrive. B_ALSO keeps the other properties coming as well.
        setBLOBMode(B_ALSO, camera_.c_str(), nullptr);
        lock.lock();
        // A driver may define its position only after it has been connected, so this wait has to
        // follow the connection requests.
        wait(
            lock, Needed::both, timeouts_.connect, [&] { return focuser().positionDefined; },
            [&] { return "the focuser " + quoted(focuser_) + " shows no absolute position"; });
        wait(
            lock, Needed::both, timeouts_.connect,
            [&] { return camera().exposureDefined && camera().imageDefined; },
            [&] { return "the camera " + quoted(camera_) + " shows no exposure or image"; });
        lock.unlock();
        setUpCamera();
    }

    // Returns the last position the driver reported, without asking the server, rounded to a whole
    // step: 4999.6 gives 5000.
    long position()
    {
        std::lock_guard lock(mutex_);
        return std::lround(focuser().position);
    }

    // Rounds both limits inwards, so that each whole step in the range is one the driver accepts:
    // limits of 0.5 and 999.7 give 1 to 999.
    autofocus::FocuserRange range()
    {
        std::lock_guard lock(mutex_);
        return {static_cast<long>(std::ceil(focuser().minimum)),
                static_cast<long>(std::floor(focuser().maximum))};
    }

    // Empty until the focuser has reported a temperature, and so for the whole run if it has no
    // sensor.
    std::optional<double> temperature()
    {
        std::lock_guard lock(mutex_);
        return focuser().temperature;
    }

    // Sends an absolute position and blocks until the focuser reports that it is there. Throws
    // when the focuser reports a failure, goes away or takes longer than `timeout`.
    void move(long target, milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        checkAlive(Needed::focuser);
        // A focuser already at rest on the target is sent nothing. One that is still busy may only
        // be passing through it, so it gets the request all the same.
        if (std::lround(focuser().position) == target && focuser().moveState != IPS_BUSY)
            return;
        // Marked busy before the request goes out: an OK or alert left by the previous move would
        // otherwise end the wait below at once. Doing it after sending could overwrite the
        // driver's answer.
        focuser().moveState = IPS_BUSY;
        lock.unlock();
        send(focuser_, "ABS_FOCUS_POSITION",
             {{"FOCUS_ABSOLUTE_POSITION", static_cast<double>(target)}});
        lock.lock();
        wait(
            lock, Needed::focuser, timeout,
            [&] {
                if (focuser().moveState == IPS_ALERT)
                    throw Error("the focuser " + quoted(focuser_) + " reports the move to " +
                                std::to_string(target) + " failed, at " +
                                std::to_string(std::lround(focuser().position)));
                // Both are needed: an OK with the position still elsewhere, or the right position
                // while still moving, keeps the wait going.
                return focuser().moveState == IPS_OK && std::lround(focuser().position) == target;
            },
            [&] {
                return "the focuser " + quoted(focuser_) + " did not reach " +
                       std::to_string(target) + " within " + seconds(timeout) + ": it is at " +
                       std::to_string(std::lround(focuser().position));
            });
    }

    // Starts an exposure and blocks until its image arrives, for at most the exposure time plus
    // `beyond`. Returns the bytes of an uncompressed FITS file.
    std::string expose(double exposure, milliseconds beyond)
    {
        std::unique_lock lock(mutex_);
        checkAlive(Needed::camera);
        // Read before the request is sent, so that the new image shows as a higher count, whatever
        // image is still held from earlier: with 3 before, the wait ends at 4.
        const std::size_t before = camera().images;
        // Clears an alert left by an earlier exposure, which would fail this one before it began.
        camera().exposureState = IPS_BUSY;
        lock.unlock();
        send(camera_, "CCD_EXPOSURE", {{"CCD_EXPOSURE_VALUE", exposure}});
        lock.lock();
        // An exposure of 2.5 s with 30 s beyond it may take 32500 ms in all.
        const milliseconds timeout =
            std::chrono::duration_cast<milliseconds>(std::chrono::duration<double>(exposure)) +
            beyond;
        wait(
            lock, Needed::camera, timeout,
            [&] {
                if (camera().exposureState == IPS_ALERT)
                    throw Error("the camera " + quoted(camera_) + " reports the exposure failed");
                return camera().images > before;
            },
            [&] {
                return "no image arrived from the camera " + quoted(camera_) + " within " +
                       seconds(timeout) + " of starting a " +
                       seconds(milliseconds(std::lround(exposure * 1000))) + " exposure";
            });
        // The format has to begin with ".fits" and carry no compression suffix: ".fits" passes,
        // while ".fits.fz", ".fits.z" and ".jpg" are refused.
        if (camera().imageFormat.find(".fits") != 0 || camera().imageFormat.ends_with(".z") ||
            camera().imageFormat.ends_with(".fz"))
            throw Error("the camera " + quoted(camera_) + " sends " + camera().imageFormat +
                        " images: set its upload to uncompressed FITS");
        // Moved out rather than copied, as images are large. The lock has been held since the wait
        // ended, so no later image can have replaced this one; the next to arrive is assigned
        // afresh.
        return std::move(camera().image);
    }

    // A new value for one element, made here rather than through the library's copy of the
    // device: the library drops the wrong device from its list when a driver dies (1.9.9), and
    // its sendNewNumber by names then sends nothing without a word.
    void send(const std::string &device, const char *property,
              const std::vector<std::pair<const char *, double>> &values)
    {
        INDI::PropertyNumber number(values.size());
        number.setDeviceName(device.c_str());
        number.setName(property);
        for (std::size_t i = 0; i < values.size(); ++i) {
            number[i].setName(values[i].first);
            number[i].setValue(values[i].second);
        }
        sendNewNumber(number);
    }

    // The client library tells every connection on stderr, which is the program's own.
    bool connectQuietly()
    {
        // Text still buffered for stderr has to go out first, or it would end up in /dev/null with
        // the library's.
        std::fflush(stderr);
        const int saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Without both descriptors stderr could not be silenced and then restored, so the
        // connection is made with the library's messages showing.
        if (saved < 0 || null < 0) {
            if (saved >= 0)
                ::close(saved);
            if (null >= 0)
                ::close(null);
            return connectServer();
        }
        ::dup2(null, STDERR_FILENO);
        ::close(null);
        const bool connected = connectServer();
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        return connected;
    }

    // The names are read without the lock: open sets them, and nothing writes them afterwards.
    const std::string &cameraName() const { return camera_; }
    const std::string &focuserName() const { return focuser_; }

protected:
    void newDevice(INDI::BaseDevice device) override
    {
        std::lock_guard lock(mutex_);
        // Creates the entry with its defaults, so the device counts as not yet described until its
        // DRIVER_INFO arrives; an existing entry is kept as it is.
        devices_[device.getDeviceName()];
        // Starts anew the quiet time that waitForDevices requires before it takes the list as
        // complete.
        lastDevice_ = Clock::now();
        changed_.notify_all();
    }

    void removeDevice(INDI::BaseDevice device) override
    {
        std::lock_guard lock(mutex_);
        gone(device.getDeviceName());
    }

    // A property's definition and its later changes are filed alike, since both carry its current
    // values and state.
    void newProperty(INDI::Property property) override { take(property); }
    void updateProperty(INDI::Property property) override { take(property); }

    void removeProperty(INDI::Property property) override
    {
        std::lock_guard lock(mutex_);
        const std::string device = property.getDeviceName();
        const std::string name = property.getName();
        // A driver may delete these properties when its device is disconnected, though the device
        // itself stays listed. Losing one of them is therefore treated like losing the device;
        // other deletions are ignored.
        if ((device == focuser_ && name == "ABS_FOCUS_POSITION") ||
            (device == camera_ && (name == "CCD_EXPOSURE" || name == "CCD1")))
            gone(device);
    }

    void serverDisconnected(int) override
    {
        std::lock_guard lock(mutex_);
        serverGone_ = true;
        changed_.notify_all();
    }

private:
    // What one device has shown: every device's, since those of the devices a run chooses
    // arrive before it chooses them.
    struct Device {
        // Bits of INDI's driver interfaces; one device can have several, so a camera with a
        // built-in focuser is a candidate for both roles.
        std::uint16_t interfaces = 0;
        bool described = false; ///< its DRIVER_INFO has arrived
        bool connected = false;
        // Nothing clears it, so a device that comes back later still counts as lost to this
        // client.
        bool gone = false; ///< removed, or its properties the run needs deleted
        // A focuser's.
        bool positionDefined = false;
        double position = 0, minimum = 0, maximum = 0;
        IPState moveState = IPS_IDLE;
        std::optional<double> temperature;
        // A camera's.
        bool exposureDefined = false, imageDefined = false;
        IPState exposureState = IPS_IDLE;
        std::string image, imageFormat;
        // Counts the images received and is never reset; expose compares it with an earlier
        // reading.
        std::size_t images = 0;
        /// Every number property's values, and every switch's states, by property and element.
        std::map<std::string, std::map<std::string, double>> numbers;
        std::map<std::string, std::map<std::string, bool>> switches;
    };

    // Call these two under the lock and only once the name is chosen: operator[] would add an
    // entry for an empty name.
    Device &focuser() { return devices_[focuser_]; }
    Device &camera() { return devices_[camera_]; }

    // The caller holds the lock. The run is not told directly: its wait wakes, and checkAlive
    // throws there.
    void gone(const std::string &device)
    {
        devices_[device].gone = true;
        changed_.notify_all();
    }

    // Files one property, on the library's thread. Numbers and switches go into the general maps,
    // which the camera's setup reads; the properties a run follows also update their own fields.
    void take(INDI::Property property)
    {
        std::lock_guard lock(mutex_);
        const std::string name = property.getName();
        Device &device = devices_[property.getDeviceName()];
        if (property.getType() == INDI_NUMBER) {
            INDI::PropertyNumber number(property);
            auto &values = device.numbers[name];
            for (const auto &widget : number)
                values[widget.getName()] = widget.getValue();
        } else if (property.getType() == INDI_SWITCH) {
            INDI::PropertySwitch switches(property);
            auto &states = device.switches[name];
            for (const auto &widget : switches)
                states[widget.getName()] = widget.getState() == ISS_ON;
        }
        if (name == "DRIVER_INFO") {
            INDI::PropertyText text(property);
            if (auto *widget = text.findWidgetByName("DRIVER_INTERFACE")) {
                // The bit mask arrives as decimal text: "10" is 2 + 8, the camera and the focuser
                // bits.
                device.interfaces = static_cast<std::uint16_t>(std::atoi(widget->getText()));
                device.described = true;
            }
        } else if (name == "CONNECTION") {
            INDI::PropertySwitch connection(property);
            if (auto *widget = connection.findWidgetByName("CONNECT"))
                device.connected = widget->getState() == ISS_ON;
        } else if (name == "ABS_FOCUS_POSITION") {
            INDI::PropertyNumber number(property);
            if (auto *widget = number.findWidgetByName("FOCUS_ABSOLUTE_POSITION")) {
                device.position = widget->getValue();
                device.minimum = widget->getMin();
                device.maximum = widget->getMax();
                // The state belongs to the whole property: busy while the focuser moves, then OK
                // or alert. It is stored together with the position, so move sees a consistent
                // pair.
                device.moveState = number.getState();
                device.positionDefined = true;
            }
        } else if (name == "FOCUS_TEMPERATURE") {
            INDI::PropertyNumber number(property);
            if (auto *widget = number.findWidgetByName("TEMPERATURE"))
                device.temperature = widget->getValue();
        } else if (name == "CCD_EXPOSURE") {
            device.exposureState = property.getState();
            device.exposureDefined = true;
        } else if (name == "CCD1") {
            // Set by the definition alone, which shows that the camera can send images before it
            // has sent one.
            device.imageDefined = true;
            INDI::PropertyBlob blob(property);
            // A definition carries no data, so only a blob with bytes and an OK state counts as an
            // image.
            if (blob.size() > 0 && blob[0].getBlobLen() > 0 && property.getState() == IPS_OK) {
                // Copied, because the blob's buffer is the library's and the run reads the image
                // later, on another thread.
                device.image.assign(static_cast<const char *>(blob[0].getBlob()),
                                    static_cast<std::size_t>(blob[0].getBlobLen()));
                device.imageFormat = blob[0].getFormat();
                ++device.images;
            }
        }
        changed_.notify_all();
    }

    // Waits until `ready` (called under the lock, which may throw) holds, at most `timeout`.
    void wait(std::unique_lock<std::mutex> &lock, Needed needed, milliseconds timeout,
              const std::function<bool()> &ready, const std::function<std::string()> &late)
    {
        // The deadline is fixed once, so wake-ups for unrelated properties do not extend it.
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            // Comes before `ready`, so that a lost device is reported as such and not as a
            // timeout.
            checkAlive(needed);
            // Takes the stop request as it reads it, so that one request ends one wait and a later
            // call is not stopped by it too.
            if (interrupt_ && interrupt_->exchange(false))
                throw Error("the run was stopped");
            if (ready())
                return;
            // Tested after `ready`, so a result that is there by the deadline still counts. The
            // message is built only now and shows the latest state.
            if (Clock::now() >= deadline)
                throw Error(late());
            // Whoever sets the interrupt flag does not signal this variable, so the wait wakes at
            // least every 100 ms to look at it. A timeout of 250 ms is checked at about 100, 200
            // and 250 ms.
            changed_.wait_until(lock, std::min(deadline, Clock::now() + milliseconds(100)));
        }
    }

    // Throws if the server or a device that matters to the caller is gone; the lock has to be
    // held. A lost camera does not stop a move, nor a lost focuser an exposure.
    void checkAlive(Needed needed = Needed::both)
    {
        if (serverGone_)
            throw Error("the INDI server at " + server_ + " went away");
        // The name is empty until open has chosen. Looking it up then would add a nameless entry
        // that is never described, and waitForDevices would not settle.
        if (!camera_.empty() && camera().gone && needed != Needed::focuser)
            throw Error("the camera " + quoted(camera_) +
                        " went away: its driver stopped or it "
                        "was disconnected");
        if (!focuser_.empty() && focuser().gone && needed != Needed::camera)
            throw Error("the focuser " + quoted(focuser_) +
                        " went away: its driver stopped or "
                        "it was disconnected");
    }

    // The devices named, described; or every device the server shows, described, at least one
    // of each kind among them, and then no new one for a moment, so that all candidates are
    // known.
    void waitForDevices(std::unique_lock<std::mutex> &lock)
    {
        const bool named = !connection_.camera.empty() && !connection_.focuser.empty();
        // A named device only has to be described here; whether it is of the right kind is for
        // choose to check.
        const auto found = [&](const std::string &wanted, std::uint16_t interface) {
            for (const auto &[name, device] : devices_)
                if (device.described &&
                    (wanted.empty() ? (device.interfaces & interface) != 0 : name == wanted))
                    return true;
            return false;
        };
        const auto settled = [&] {
            if (!found(connection_.camera, INDI::BaseDevice::CCD_INTERFACE) ||
                !found(connection_.focuser, INDI::BaseDevice::FOCUSER_INTERFACE))
                return false;
            if (named)
                return true;
            // A device not yet described could turn out to be a second camera or focuser, so the
            // choice waits for it.
            for (const auto &entry : devices_)
                if (!entry.second.described)
                    return false;
            return Clock::now() - lastDevice_ > milliseconds(150);
        };
        const auto deadline = Clock::now() + timeouts_.connect;
        // Running out of time is no error here: choose then works with what is known, and its
        // message says what is missing or ambiguous.
        while (!settled() && Clock::now() < deadline) {
            checkAlive();
            if (interrupt_ && interrupt_->exchange(false))
                throw Error("the run was stopped");
            // The quiet time passes without any callback to signal it, so the loop has to wake by
            // itself.
            changed_.wait_for(lock, milliseconds(50));
        }
    }

    // Returns the named device if it exists and has the interface, or else the only device that
    // has it. None or several is an error, since picking one could drive the wrong hardware. The
    // lock has to be held.
    std::string choose(std::uint16_t interface, const std::string &named, const char *kind,
                       const char *kinds, const char *option)
    {
        if (!named.empty()) {
            const auto found = devices_.find(named);
            if (found == devices_.end())
                throw Error("no device " + quoted(named) + " on the INDI server at " + server_);
            if (!(found->second.interfaces & interface))
                throw Error(quoted(named) + " is no " + kind);
            return named;
        }
        std::vector<std::string> candidates;
        for (const auto &[name, device] : devices_)
            if (device.interfaces & interface)
                candidates.push_back(name);
        if (candidates.empty())
            throw Error(std::string("no ") + kind + " on the INDI server at " + server_);
        if (candidates.size() > 1) {
            std::string names;
            for (const std::string &name : candidates) {
                if (!names.empty())
                    names += ", ";
                names += quoted(name);
            }
            throw Error(std::string("several ") + kinds + " on the INDI server at " + server_ +
                        ": " + names + "; choose one with " + option);
        }
        return candidates.front();
    }

    // Bins the camera and sets its region, each confirmed by the camera before the first
    // exposure: a region is computed from the sensor's size, which the camera may tell late.
    void setUpCamera()
    {
        std::unique_lock lock(mutex_);
        // Images saved on the camera's computer alone, or compressed, never reach the run.
        turnOn(lock, "UPLOAD_MODE", "UPLOAD_CLIENT", {"UPLOAD_CLIENT", "UPLOAD_BOTH"});
        turnOn(lock, "CCD_COMPRESSION", "INDI_DISABLED", {"INDI_DISABLED"});
        // Zero or less means that no binning was asked for, and the region is then computed with a
        // factor of 1.
        const int bin = connection_.binning > 0 ? connection_.binning : 1;
        if (connection_.binning > 0)
            configure(lock, "CCD_BINNING", {{"HOR_BIN", bin}, {"VER_BIN", bin}}, "cannot bin");
        if (connection_.roiWidth <= 0)
            return;
        // Gives 0 for a size not reported yet, which keeps the wait below going.
        const auto sensor = [&](const char *element) {
            const auto info = camera().numbers.find("CCD_INFO");
            if (info == camera().numbers.end())
                return 0.0;
            const auto value = info->second.find(element);
            return value == info->second.end() ? 0.0 : value->second;
        };
        wait(
            lock, Needed::camera, timeouts_.connect,
            [&] { return sensor("CCD_MAX_X") > 0 && sensor("CCD_MAX_Y") > 0; },
            [&] { return "the camera " + quoted(camera_) + " has no region of interest"; });
        // The region is given in binned pixels and CCD_FRAME in sensor pixels: 800 x 600 at bin 2
        // takes 1600 x 1200 of the sensor.
        const double width = connection_.roiWidth * bin, height = connection_.roiHeight * bin;
        if (width > sensor("CCD_MAX_X") || height > sensor("CCD_MAX_Y"))
            throw Error("--roi " + std::to_string(connection_.roiWidth) + "x" +
                        std::to_string(connection_.roiHeight) + " is larger than the sensor");
        // Centres the region: 1600 x 1200 on a 4000 x 3000 sensor starts at X 1200, Y 900. An odd
        // remainder is rounded down to a whole pixel, as configure waits for exactly the values
        // sent.
        configure(lock, "CCD_FRAME",
                  {{"X", std::floor((sensor("CCD_MAX_X") - width) / 2)},
                   {"Y", std::floor((sensor("CCD_MAX_Y") - height) / 2)},
                   {"WIDTH", width},
                   {"HEIGHT", height}},
                  "has no region of interest");
    }

    // Turns the camera's switch `element` on, unless one of `enough` is on already or the camera
    // has no such property, and waits until it reports it.
    void turnOn(std::unique_lock<std::mutex> &lock, const char *property, const char *element,
                const std::vector<const char *> &enough)
    {
        const auto on = [&](const char *name) {
            const auto states = camera().switches.find(property);
            // A missing property counts as on, so a camera without the setting is neither sent it
            // nor waited for.
            if (states == camera().switches.end())
                return true;
            const auto state = states->second.find(name);
            return state != states->second.end() && state->second;
        };
        for (const char *name : enough)
            if (on(name))
                return;
        // Released while sending, so that the library's thread can file the camera's answer.
        lock.unlock();
        INDI::PropertySwitch switches(1);
        switches.setDeviceName(camera_.c_str());
        switches.setName(property);
        switches[0].setName(element);
        switches[0].setState(ISS_ON);
        sendNewSwitch(switches);
        lock.lock();
        wait(
            lock, Needed::camera, timeouts_.connect, [&] { return on(element); },
            [&] {
                return "the camera " + quoted(camera_) + " did not set " + property + " within " +
                       seconds(timeouts_.connect);
            });
    }

    // Sends the camera's `property` the values and waits until it reports them.
    void configure(std::unique_lock<std::mutex> &lock, const char *property,
                   const std::vector<std::pair<const char *, double>> &values, const char *lacking)
    {
        // Unlike in turnOn, a missing property is an error, because the user asked for this
        // setting. `lacking` completes the sentence, as in "the camera 'A' cannot bin".
        if (!camera().numbers.count(property))
            throw Error("the camera " + quoted(camera_) + " " + lacking);
        lock.unlock();
        send(camera_, property, values);
        lock.lock();
        wait(
            lock, Needed::camera, timeouts_.connect,
            [&] {
                const auto &reported = camera().numbers[property];
                for (const auto &[element, value] : values) {
                    const auto found = reported.find(element);
                    // Exact comparison works because the values sent are whole numbers, which a
                    // double holds exactly. An element not reported counts as not set.
                    if (found == reported.end() || found->second != value)
                        return false;
                }
                return true;
            },
            [&] {
                return "the camera " + quoted(camera_) + " did not set " + property + " within " +
                       seconds(timeouts_.connect);
            });
    }

    Connection connection_;
    autofocus::Timeouts timeouts_;
    // Not owned, and may be null when the run cannot be stopped from outside.
    std::atomic<bool> *interrupt_;
    std::string server_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Device> devices_;
    // Starts at construction, so that the quiet time has a beginning even before the first device.
    Clock::time_point lastDevice_ = Clock::now();
    std::string camera_, focuser_;
    bool serverGone_ = false;
};

IndiDevices::IndiDevices(const Connection &connection, const autofocus::Timeouts &timeouts,
                         std::atomic<bool> *interrupt)
    : client_(std::make_unique<Client>(connection, timeouts, interrupt))
{
    // If this throws, the client already made is destroyed with the half-built object, which
    // closes a connection that was open.
    client_->open();
}

// Defined here because destroying the client needs its complete type, which only this source has.
IndiDevices::~IndiDevices() = default;

const std::string &IndiDevices::cameraName() const
{
    return client_->cameraName();
}

const std::string &IndiDevices::focuserName() const
{
    return client_->focuserName();
}

long IndiDevices::focuserPosition()
{
    return client_->position();
}

autofocus::FocuserRange IndiDevices::focuserRange()
{
    return client_->range();
}

std::optional<double> IndiDevices::focuserTemperature()
{
    return client_->temperature();
}

// Blocks the calling thread until the focuser has arrived, and throws otherwise.
void IndiDevices::moveFocuser(long target, milliseconds timeout)
{
    client_->move(target, timeout);
}

// `beyond` is the time allowed after the exposure itself, for readout and transfer.
std::string IndiDevices::expose(double seconds, milliseconds beyond)
{
    return client_->expose(seconds, beyond);
}

} // namespace indi_client
