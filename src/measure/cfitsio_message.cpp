/*
 * Copies CFITSIO's short status text out, then empties its message queue.
 */
#include "cfitsio_message.h"

#include <fitsio.h>

namespace measure {

std::string cfitsioMessage(int status)
{
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    fits_clear_errmsg();
    return text;
}

} // namespace measure
