// The least an autofocus does over INDI, for the benchmark's floor: connect, move to each
// position given, wait for the focuser to report it, expose, wait for the image and save it.
// No measuring, no fitting, no checks beyond a bound on each wait.
//
// Usage: minimal_client HOST PORT CAMERA FOCUSER EXPOSURE DIR POSITION...
#include <libindi/baseclient.h>
#include <libindi/basedevice.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

// BaseClient delivers properties on its own listening thread while main waits, so the mutex guards
// every field take() writes. The two device names are set before connecting and only read
// afterwards, so they need no lock.
class Client : public INDI::BaseClient {
public:
    std::mutex mutex;
    std::condition_variable changed;
    // NaN stands for no position reported yet, which main's first wait tests for.
    double position = NAN;
    IPState moveState = IPS_IDLE;
    bool exposureDefined = false;
    std::string image;
    std::size_t images = 0;
    std::string camera, focuser;

    // The condition runs with the mutex held, so it may read the fields directly but must not lock
    // again. Gives false if it still fails after 60 seconds, a bound that also covers the exposure
    // itself.
    template <class Ready> bool waitFor(Ready ready)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), ready);
    }

    void send(const std::string &device, const char *property, const char *element, double value)
    {
        INDI::PropertyNumber number(1);
        number.setDeviceName(device.c_str());
        number.setName(property);
        number[0].setName(element);
        number[0].setValue(value);
        sendNewNumber(number);
    }

protected:
    void newProperty(INDI::Property property) override { take(property); }
    void updateProperty(INDI::Property property) override { take(property); }

private:
    void take(INDI::Property property)
    {
        std::lock_guard lock(mutex);
        const std::string name = property.getName();
        if (property.getDeviceName() == focuser && name == "ABS_FOCUS_POSITION") {
            INDI::PropertyNumber number(property);
            position = number[0].getValue();
            moveState = number.getState();
        } else if (property.getDeviceName() == camera && name == "CCD_EXPOSURE") {
            exposureDefined = true;
        } else if (property.getDeviceName() == camera && name == "CCD1") {
            INDI::PropertyBlob blob(property);
            // An image property can arrive without data, as when it is first defined; counting
            // that would end the wait for an exposure too early.
            if (blob[0].getBlobLen() > 0) {
                image.assign(static_cast<const char *>(blob[0].getBlob()),
                             static_cast<std::size_t>(blob[0].getBlobLen()));
                ++images;
            }
        }
        changed.notify_all();
    }
};

} // namespace

int main(int argc, char **argv)
{
    // The program name, six fixed arguments and at least one position make eight.
    if (argc < 8) {
        std::fprintf(stderr, "Usage: minimal_client HOST PORT CAMERA FOCUSER EXPOSURE DIR "
                             "POSITION...\n");
        return 2;
    }
    Client client;
    client.camera = argv[3];
    client.focuser = argv[4];
    const double exposure = std::atof(argv[5]);
    const std::string folder = argv[6];
    client.setServer(argv[1], static_cast<unsigned>(std::atoi(argv[2])));
    if (!client.connectServer())
        return 1;
    client.connectDevice(client.camera.c_str());
    client.connectDevice(client.focuser.c_str());
    // An INDI server withholds BLOBs from a client until asked, so without this no image would
    // arrive.
    client.setBLOBMode(B_ALSO, client.camera.c_str(), nullptr);
    if (!client.waitFor([&] { return !std::isnan(client.position) && client.exposureDefined; }))
        return 1;
    for (int i = 7; i < argc; ++i) {
        const long target = std::atol(argv[i]);
        {
            std::lock_guard lock(client.mutex);
            // A focuser already at the target keeps its state: at 1000.3 with target 1000, an
            // earlier OK ends the wait below at once.
            if (std::lround(client.position) != target)
                client.moveState = IPS_BUSY;
        }
        client.send(client.focuser, "ABS_FOCUS_POSITION", "FOCUS_ABSOLUTE_POSITION",
                    static_cast<double>(target));
        // Both tests matter: a focuser may report the target position while its move is still
        // busy.
        if (!client.waitFor([&] {
                return client.moveState == IPS_OK && std::lround(client.position) == target;
            }))
            return 1;
        std::size_t before;
        {
            std::lock_guard lock(client.mutex);
            // Counted before the exposure is requested; read afterwards, the count might already
            // include the new image and the wait would run out.
            before = client.images;
        }
        client.send(client.camera, "CCD_EXPOSURE", "CCD_EXPOSURE_VALUE", exposure);
        if (!client.waitFor([&] { return client.images > before; }))
            return 1;
        // Positions start at argv[7], so the first image is saved as frame_1.fits.
        std::ofstream(folder + "/frame_" + std::to_string(i - 6) + ".fits", std::ios::binary)
            << client.image;
    }
    client.disconnectServer();
    return 0;
}
