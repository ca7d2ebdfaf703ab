#include "report/run_text.h"

#include "fit/number_text.h"

namespace report {

std::optional<std::string> runTime(const runfile::FocusRun &run)
{
    if (run.time.empty())
        return std::nullopt;
    const std::string &zone = run.timeZone;
    if (zone.empty())
        return run.time;
    // An offset follows the time, as ISO 8601 writes it; a zone's name stands apart.
    if (zone[0] == '+' || zone[0] == '-' || zone == "Z")
        return run.time + zone;
    return run.time + " " + zone;
}

std::optional<std::string> runTimeShown(const runfile::FocusRun &run)
{
    const std::optional<std::string> time = runTime(run);
    if (time && run.timeAtEnd)
        return *time + " (end)";
    return time;
}

std::string temperatureText(const std::optional<double> &temperature)
{
    return temperature ? fit::numberText(*temperature) + " °C" : "-";
}

} // namespace report
