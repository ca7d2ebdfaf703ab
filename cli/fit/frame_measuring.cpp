/*
 * Measures frames through an entry point that is loaded from a module when the function is called,
 * and turns a false return into a modules::Error that carries the text the module filled in.
 */
#include "frame_measuring.h"

#include "modules/program_module.h"

#ifndef VFOCUS_FRAMES_MODULE
#error "VFOCUS_FRAMES_MODULE: the file name of the frame measuring module"
#endif

namespace cli {

MeasuredFrames measureFramesWithModule(const std::vector<std::string> &files, WidthKind kind)
{
    MeasuredFrames measured;
    std::string error;
    if (!modules::loadEntry<MeasureFramesEntry>(VFOCUS_FRAMES_MODULE, measureFramesEntryName,
                                                "the frame measuring module")(files, kind, measured,
                                                                              error))
        throw modules::Error(error);
    return measured;
}

} // namespace cli
