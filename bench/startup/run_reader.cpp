// The least a C++ program can do with vfocus-fit's input: read a run file of lines of position
// and width separated by a comma, and print how many readings it holds and where the narrowest
// lies. No checks, no fit: the floor that vfocus-fit's start-up is measured against.
#include <charconv>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Reading {
    double position = 0, width = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    std::ifstream file(argv[1]);
    std::vector<Reading> readings;
    for (std::string line; std::getline(file, line);) {
        Reading reading;
        const char *end = line.data() + line.size();
        const auto position = std::from_chars(line.data(), end, reading.position);
        if (position.ptr != end && *position.ptr == ',' &&
            std::from_chars(position.ptr + 1, end, reading.width).ec == std::errc{})
            readings.push_back(reading);
    }
    if (readings.empty())
        return 1;
    Reading narrowest = readings.front();
    for (const Reading &reading : readings)
        if (reading.width < narrowest.width)
            narrowest = reading;
    std::cout << readings.size() << " readings, the narrowest at " << narrowest.position << '\n';
}
