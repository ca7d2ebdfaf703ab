// A camera for the autofocus tests, on INDI's driver library: it snoops the focuser's absolute
// position, as every INDI camera does, and renders a 1280 x 1024 star field whose blur grows as
// a hyperbola about a focus the test hides in its environment, so that the test knows the truth.
// Near focus the stars are Gaussian; far from it the telescope's central obstruction shows, and
// they are rings. Read noise, shot noise and a few hot pixels come with every frame.
//
// The environment: VFOCUS_TEST_FOCUS (the hidden best focus, default 50000; the property
// VFOCUS_TEST.FOCUS sets it for one camera of several), VFOCUS_TEST_BLUR (how many pixels the
// blur's radius grows a focuser step, default 0.02), VFOCUS_TEST_FAULT ("hang": no exposure ever
// ends; "crash:N": the driver aborts as exposure N starts), VFOCUS_TEST_POSITION_LOG (a file
// each focuser position snooped is appended to, a line each).
#include <libindi/indiccd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int sensorWidth = 1280;
constexpr int sensorHeight = 1024;
constexpr double seeingSigma = 1.3; // a FWHM of about 3 pixels at focus
constexpr double obstruction = 0.4; // the central obstruction's share of the aperture's radius
constexpr double background = 500;
constexpr double readNoise = 8;

double environmentNumber(const char *name, double fallback)
{
    const char *text = std::getenv(name);
    return text && *text ? std::strtod(text, nullptr) : fallback;
}

struct Star {
    double x, y, flux;
};

std::vector<Star> starField()
{
    std::mt19937 random(20270103);
    std::uniform_real_distribution<double> x(60, sensorWidth - 60), y(60, sensorHeight - 60);
    std::uniform_real_distribution<double> logFlux(std::log(3e4), std::log(2e5));
    std::vector<Star> stars;
    for (int i = 0; i < 70; ++i)
        stars.push_back({x(random), y(random), std::exp(logFlux(random))});
    return stars;
}

// One star of unit flux: the annulus between the obstruction's shadow and the defocused
// aperture's edge, `radius` pixels out, seen through the seeing's Gaussian; a Gaussian alone
// at focus.
struct Stamp {
    int half = 0;
    std::vector<double> values;

    explicit Stamp(double radius)
    {
        half = static_cast<int>(std::ceil(radius + 5 * seeingSigma));
        const int size = 2 * half + 1;
        values.assign(static_cast<std::size_t>(size * size), 0);
        // Points spread evenly over the annulus by area, each a Gaussian.
        const int rings = std::max(1, static_cast<int>(std::ceil(radius / seeingSigma)));
        double total = 0;
        for (int ring = 0; ring < rings; ++ring) {
            const double inner = obstruction * radius;
            const double share = (ring + 0.5) / rings;
            const double r = std::sqrt(inner * inner + share * (radius * radius - inner * inner));
            const int around = std::max(1, static_cast<int>(std::ceil(2 * M_PI * r / seeingSigma)));
            for (int k = 0; k < around; ++k) {
                const double angle = 2 * M_PI * (k + 0.5 * (ring % 2)) / around;
                addGaussian(r * std::cos(angle), r * std::sin(angle), 1.0 / around, total);
            }
        }
        for (double &value : values)
            value /= total;
    }

    void addGaussian(double cx, double cy, double weight, double &total)
    {
        const int size = 2 * half + 1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double dx = x - half - cx, dy = y - half - cy;
                const double value =
                    weight * std::exp(-(dx * dx + dy * dy) / (2 * seeingSigma * seeingSigma));
                values[static_cast<std::size_t>(y * size + x)] += value;
                total += value;
            }
    }
};

class TestCamera : public INDI::CCD {
public:
    TestCamera() { setVersion(1, 0); }

    const char *getDefaultName() override { return "vfocus Test Camera"; }

    bool initProperties() override
    {
        INDI::CCD::initProperties();
        SetCCDCapability(CCD_CAN_ABORT | CCD_CAN_BIN | CCD_CAN_SUBFRAME);
        addCaptureFormat({"INDI_MONO", "Mono", 16, true});
        IUFillNumber(&focusN_[0], "FOCUS", "Hidden focus", "%.0f", -1e9, 1e9, 1,
                     environmentNumber("VFOCUS_TEST_FOCUS", 50000));
        IUFillNumberVector(&focusNP_, focusN_, 1, getDeviceName(), "VFOCUS_TEST", "Test", "Test",
                           IP_RW, 0, IPS_IDLE);
        return true;
    }

    bool ISNewNumber(const char *dev, const char *name, double values[], char *names[],
                     int n) override
    {
        if (dev && std::strcmp(dev, getDeviceName()) == 0 &&
            std::strcmp(name, "VFOCUS_TEST") == 0) {
            IUUpdateNumber(&focusNP_, values, names, n);
            focusNP_.s = IPS_OK;
            IDSetNumber(&focusNP_, nullptr);
            return true;
        }
        return INDI::CCD::ISNewNumber(dev, name, values, names, n);
    }

    bool ISSnoopDevice(XMLEle *root) override
    {
        const long before = FocuserPos;
        const bool taken = INDI::CCD::ISSnoopDevice(root);
        const char *log = std::getenv("VFOCUS_TEST_POSITION_LOG");
        if (log && *log && FocuserPos != before)
            if (FILE *file = std::fopen(log, "a")) {
                std::fprintf(file, "%ld\n", FocuserPos);
                std::fclose(file);
            }
        return taken;
    }

    bool updateProperties() override
    {
        INDI::CCD::updateProperties();
        if (isConnected()) {
            SetCCDParams(sensorWidth, sensorHeight, 16, 3.76f, 3.76f);
            defineProperty(&focusNP_);
        } else {
            deleteProperty(focusNP_.name);
        }
        return true;
    }

    bool Connect() override { return true; }
    bool Disconnect() override { return true; }

    bool StartExposure(float duration) override
    {
        ++exposures_;
        const std::string fault =
            std::getenv("VFOCUS_TEST_FAULT") ? std::getenv("VFOCUS_TEST_FAULT") : "";
        if (fault.rfind("crash:", 0) == 0 && exposures_ >= std::atoi(fault.c_str() + 6))
            std::abort();
        hang_ = fault == "hang";
        position_ = static_cast<double>(FocuserPos);
        PrimaryCCD.setExposureDuration(duration);
        ends_ = std::chrono::steady_clock::now() +
                std::chrono::microseconds(static_cast<long>(duration * 1e6));
        InExposure = true;
        SetTimer(20);
        return true;
    }

    bool AbortExposure() override
    {
        InExposure = false;
        return true;
    }

    void TimerHit() override
    {
        if (!InExposure)
            return;
        if (hang_ || std::chrono::steady_clock::now() < ends_) {
            SetTimer(20);
            return;
        }
        render();
        PrimaryCCD.setExposureLeft(0);
        InExposure = false;
        ExposureComplete(&PrimaryCCD);
    }

private:
    void render()
    {
        const double focus = focusN_[0].value;
        const double blur = environmentNumber("VFOCUS_TEST_BLUR", 0.02);
        const Stamp stamp(blur * std::abs(position_ - focus));
        std::vector<double> sky(static_cast<std::size_t>(sensorWidth * sensorHeight), background);
        const int size = 2 * stamp.half + 1;
        for (const Star &star : stars_) {
            const int x0 = static_cast<int>(std::lround(star.x)) - stamp.half;
            const int y0 = static_cast<int>(std::lround(star.y)) - stamp.half;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const int px = x0 + x, py = y0 + y;
                    if (px >= 0 && py >= 0 && px < sensorWidth && py < sensorHeight)
                        sky[static_cast<std::size_t>(py * sensorWidth + px)] +=
                            star.flux * stamp.values[static_cast<std::size_t>(y * size + x)];
                }
        }
        std::mt19937 random(static_cast<unsigned>(exposures_));
        std::normal_distribution<double> unit(0, 1);
        for (double &value : sky)
            value += std::sqrt(value + readNoise * readNoise) * unit(random);
        std::mt19937 hot(7);
        for (int i = 0; i < 12; ++i)
            sky[hot() % static_cast<unsigned>(sky.size())] = 60000;

        const int binX = PrimaryCCD.getBinX(), binY = PrimaryCCD.getBinY();
        const int width = PrimaryCCD.getSubW() / binX, height = PrimaryCCD.getSubH() / binY;
        PrimaryCCD.setFrameBufferSize(static_cast<uint32_t>(width * height * 2));
        auto *pixels = reinterpret_cast<uint16_t *>(PrimaryCCD.getFrameBuffer());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double sum = 0;
                for (int by = 0; by < binY; ++by)
                    for (int bx = 0; bx < binX; ++bx)
                        sum += sky[static_cast<std::size_t>((PrimaryCCD.getSubY() + y * binY + by) *
                                                                sensorWidth +
                                                            PrimaryCCD.getSubX() + x * binX + bx)];
                pixels[y * width + x] = static_cast<uint16_t>(std::clamp(sum, 0.0, 65535.0));
            }
    }

    INumber focusN_[1]{};
    INumberVectorProperty focusNP_{};
    std::vector<Star> stars_ = starField();
    std::chrono::steady_clock::time_point ends_;
    double position_ = 0;
    int exposures_ = 0;
    bool hang_ = false;
};

std::unique_ptr<TestCamera> camera(new TestCamera());

} // namespace
