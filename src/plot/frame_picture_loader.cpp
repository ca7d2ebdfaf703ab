/*
 * Hands a frame picture and its path to the entry writeFramePictureEntryName names.
 */
#include "plot/frame_picture.h"

#include "drawing_module.h"

namespace plot {

void writeFramePictureWithModule(const FramePicture &picture, const std::string &path)
{
    callDrawing(drawingEntry<WriteFramePictureEntry>(writeFramePictureEntryName), picture, path);
}

} // namespace plot
