// The loaders of the frame measuring module's entries. modules::loadEntry loads the module at
// the first call and finds it loaded at the next ones (dlopen is safe from any thread), so
// frames measured on several workers at once need no lock of their own.
#include "frames/frames.h"

#include "frames_entries.h"
#include "modules/loader.h"

#ifndef VFOCUS_FRAMES_MODULE
#error "VFOCUS_FRAMES_MODULE: the file name of the frame measuring module"
#endif

namespace frames {
namespace {

// Calls the module's entry `name` with `arguments`, throwing what it returns as its error.
template <typename Entry, typename... Arguments>
void callEntry(const char *name, Arguments &&...arguments)
{
    std::string error;
    if (!modules::loadEntry<Entry>(VFOCUS_FRAMES_MODULE, name, "the frame measuring module")(
            std::forward<Arguments>(arguments)..., error))
        throw modules::Error(error);
}

} // namespace

MeasuredRun measureRunWithModule(const std::vector<std::string> &files, measure::WidthKind kind,
                                 const measure::PositionSources &positions)
{
    MeasuredRun measured;
    callEntry<MeasureRunEntry>(measureRunEntryName, files, kind, positions, measured);
    return measured;
}

MeasuredFrame measureFrameWithModule(const std::string &path, measure::WidthKind kind,
                                     const measure::PositionSources &positions)
{
    MeasuredFrame measured;
    callEntry<MeasureFrameEntry>(measureFrameEntryName, path, kind, positions, measured);
    return measured;
}

FramePixels readFramePixelsWithModule(const std::string &path)
{
    FramePixels pixels;
    callEntry<ReadPixelsEntry>(readPixelsEntryName, path, pixels);
    return pixels;
}

} // namespace frames
