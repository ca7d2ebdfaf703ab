// vfocus-fits-decoder: decodes tile-compressed FITS images for the FITS reader, in a process of
// its own. CFITSIO's decoders trust the compressed data they are given; a damaged tile that
// makes one read or write out of bounds, or divide by zero, ends this process, and the reader,
// which sees the socket close, names that frame and goes on with the next.
//
// It answers requests (decoder_protocol.h) on descriptor 3 until the reader closes its end, and
// ends by SIGALRM when a frame takes longer than the reader gives it: a damaged tile can keep
// CFITSIO at work without end, and the reader may be gone by then.

#include "decoder_protocol.h"

#include <fitsio.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

namespace {

using measure::decoder::Reply;
using measure::decoder::Request;

/// Reads one request and its two descriptors (the file, the pixels' memory); false once the
/// reader has gone or sent something else.
bool receive(Request &request, int &file, int &pixels)
{
    msghdr message{};
    iovec part{&request, sizeof request};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) std::array<char, CMSG_SPACE(2 * sizeof(int))> control{};
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    ssize_t got = 0;
    do
        got = recvmsg(measure::decoder::socketDescriptor, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    const cmsghdr *descriptors = CMSG_FIRSTHDR(&message);
    if (descriptors == nullptr || descriptors->cmsg_level != SOL_SOCKET ||
        descriptors->cmsg_type != SCM_RIGHTS || descriptors->cmsg_len != CMSG_LEN(2 * sizeof(int)))
        return false;
    int received[2] = {};
    std::memcpy(received, CMSG_DATA(descriptors), sizeof received);
    file = received[0];
    pixels = received[1];
    if (got != static_cast<ssize_t>(sizeof request)) {
        close(file);
        close(pixels);
        return false;
    }
    return true;
}

int decode(const Request &request, int file, int pixels)
{
    struct stat memory {};
    const auto bytes = static_cast<std::uint64_t>(request.pixels) * sizeof(float);
    if (request.pixels < 1 || request.hdu < 1 ||
        static_cast<std::uint64_t>(request.pixels) >
            std::numeric_limits<std::uint64_t>::max() / sizeof(float) ||
        fstat(pixels, &memory) != 0 || static_cast<std::uint64_t>(memory.st_size) < bytes)
        return BAD_DIMEN;
    void *out = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, pixels, 0);
    if (out == MAP_FAILED)
        return MEMORY_ALLOCATION;
    int status = 0;
    fitsfile *fits = nullptr;
    const std::string name = "/proc/self/fd/" + std::to_string(file);
    if (fits_open_diskfile(&fits, name.c_str(), READONLY, &status) == 0) {
        float blank = std::numeric_limits<float>::quiet_NaN();
        int anyBlank = 0;
        fits_movabs_hdu(fits, request.hdu, nullptr, &status);
        fits_read_img(fits, TFLOAT, 1, request.pixels, &blank, static_cast<float *>(out), &anyBlank,
                      &status);
    }
    if (fits != nullptr) {
        int closing = 0;
        fits_close_file(fits, &closing);
    }
    fits_clear_errmsg();
    munmap(out, bytes);
    return status;
}

} // namespace

int main()
{
    Request request;
    int file = -1;
    int pixels = -1;
    while (receive(request, file, pixels)) {
        alarm(static_cast<unsigned>(std::max(request.seconds, 1)));
        const Reply reply{decode(request, file, pixels)};
        alarm(0);
        close(file);
        close(pixels);
        if (send(measure::decoder::socketDescriptor, &reply, sizeof reply, MSG_NOSIGNAL) !=
            static_cast<ssize_t>(sizeof reply))
            return 0;
    }
    return 0;
}
