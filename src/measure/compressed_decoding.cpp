// Compressed frames are decoded by vfocus-fits-decoder, a program of the package's own started
// with posix_spawn, not by a fork of this process: the frames are read on worker threads, and a
// forked child of a threaded process may only call what is safe in a signal handler, which
// CFITSIO is not (it takes a mutex of its own and allocates, and another thread may hold either
// at the fork). The pixels come back in shared memory made for each frame, which holds no memory
// between frames. A decoder is kept for the next frame after a success, and ended after a
// failure, which may have left its memory in any state.

#include "compressed_decoding.h"

#include "decoder_protocol.h"
#include "measure/measure_error.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#ifndef VFOCUS_FITS_DECODER
#error "VFOCUS_FITS_DECODER: the decoder's path, relative to the programs' folder"
#endif

extern char **environ;

namespace measure {

namespace {

constexpr const char *damaged = "is damaged: its compressed data cannot be decoded";

std::string cannotDecode(const std::string &why)
{
    return "cannot decode its compressed data: " + why;
}

/// The decoder beside the running program (/proc/self/exe, not argv[0] or PATH, which the
/// caller controls), or nothing when the program's own path cannot be read.
std::optional<std::string> decoderPath()
{
    std::string program(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program.size())
        return std::nullopt;
    program.resize(static_cast<std::size_t>(length));
    return (std::filesystem::path(program).parent_path() / VFOCUS_FITS_DECODER)
        .lexically_normal()
        .string();
}

/// A closed descriptor on every path out.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            close(descriptor_);
    }
    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }
    void reset(int descriptor)
    {
        if (descriptor_ >= 0)
            close(descriptor_);
        descriptor_ = descriptor;
    }

private:
    int descriptor_;
};

struct Decoder {
    pid_t process = -1;
    int socket = -1;
};

/// Ends a decoder that failed, or whose socket is in an unknown state, and reaps it.
void stop(const Decoder &decoder)
{
    close(decoder.socket);
    kill(decoder.process, SIGKILL);
    while (waitpid(decoder.process, nullptr, 0) < 0 && errno == EINTR) {
    }
}

Decoder startDecoder(const std::string &file)
{
    static const std::optional<std::string> path = decoderPath();
    if (!path)
        throw Error(file, cannotDecode("the program's own folder, where the decoder is, cannot "
                                       "be found"));
    int ends[2] = {};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        throw Error(
            file, cannotDecode(std::string("no socket for the decoder: ") + std::strerror(errno)));
    Descriptor ours(ends[0]);
    Descriptor theirs(ends[1]);
    // Moved onto its fixed number in the decoder; a descriptor already there would keep its
    // close-on-exec flag and be closed instead.
    if (theirs.get() == decoder::socketDescriptor) {
        const int moved = fcntl(theirs.get(), F_DUPFD_CLOEXEC, decoder::socketDescriptor + 1);
        if (moved < 0)
            throw Error(file, cannotDecode(std::string("no socket for the decoder: ") +
                                           std::strerror(errno)));
        theirs.reset(moved);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.get(), decoder::socketDescriptor);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The decoder dies of the signals a fault raises, whatever this process blocks or ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string name = *path;
    char *arguments[] = {name.data(), nullptr};
    pid_t process = -1;
    const int error =
        posix_spawn(&process, path->c_str(), &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw Error(file, cannotDecode("the decoder " + *path +
                                       " cannot be started: " + std::strerror(error)));
    return {process, ours.release()};
}

/// The decoders not at work, for the next frame.
class DecoderPool {
public:
    Decoder take(const std::string &file)
    {
        {
            const std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                const Decoder decoder = idle_.back();
                idle_.pop_back();
                return decoder;
            }
        }
        return startDecoder(file);
    }

    void keep(const Decoder &decoder)
    {
        const std::lock_guard lock(mutex_);
        idle_.push_back(decoder);
    }

private:
    std::mutex mutex_;
    std::vector<Decoder> idle_;
};

/// Never destroyed: a worker may still decode while the process exits, and the decoders end by
/// themselves when their sockets close with it.
DecoderPool &decoders()
{
    static DecoderPool &pool = *new DecoderPool;
    return pool;
}

bool sendRequest(const Decoder &decoder, const decoder::Request &request, int file, int pixels)
{
    msghdr message{};
    iovec part{const_cast<decoder::Request *>(&request), sizeof request};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) std::array<char, CMSG_SPACE(2 * sizeof(int))> control{};
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr *descriptors = CMSG_FIRSTHDR(&message);
    descriptors->cmsg_level = SOL_SOCKET;
    descriptors->cmsg_type = SCM_RIGHTS;
    descriptors->cmsg_len = CMSG_LEN(2 * sizeof(int));
    const int sent[2] = {file, pixels};
    std::memcpy(CMSG_DATA(descriptors), sent, sizeof sent);
    ssize_t put = 0;
    do
        put = sendmsg(decoder.socket, &message, MSG_NOSIGNAL);
    while (put < 0 && errno == EINTR);
    return put == static_cast<ssize_t>(sizeof request);
}

/// The decoder's reply, or nothing when it ended without one or gave none by `deadline`.
std::optional<decoder::Reply> receiveReply(const Decoder &decoder,
                                           std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd wanted{decoder.socket, POLLIN, 0};
        const int ready = poll(&wanted, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        decoder::Reply reply;
        ssize_t got = 0;
        do
            got = recv(decoder.socket, &reply, sizeof reply, 0);
        while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(sizeof reply))
            return std::nullopt;
        return reply;
    }
}

} // namespace

void decodeCompressedImage(const std::string &file, int descriptor, int hdu, std::size_t count,
                           std::vector<float> &pixels)
{
    const std::size_t bytes = count * sizeof(float);
    const Descriptor memory(memfd_create("vfocus-frame-pixels", MFD_CLOEXEC));
    if (memory.get() < 0 || ftruncate(memory.get(), static_cast<off_t>(bytes)) != 0)
        throw Error(file,
                    cannotDecode(std::string("no memory for its pixels: ") + std::strerror(errno)));
    // A damaged tile can also keep a decoder at work without end (a GZIP stream cut short does):
    // it is given far more time than a sound frame of its size takes, 2 s and 1 s a megapixel,
    // and ends itself a second after this process stops waiting for it.
    const auto limit =
        std::chrono::seconds(2) + std::chrono::microseconds(static_cast<std::int64_t>(count));
    const decoder::Request request{
        hdu, static_cast<std::int32_t>(std::chrono::ceil<std::chrono::seconds>(limit).count() + 1),
        static_cast<std::int64_t>(count)};
    Decoder decoder = decoders().take(file);
    if (!sendRequest(decoder, request, descriptor, memory.get())) {
        // It ended while it waited, through no fault of this frame: a new one is asked.
        stop(decoder);
        decoder = startDecoder(file);
        if (!sendRequest(decoder, request, descriptor, memory.get())) {
            stop(decoder);
            throw Error(file, cannotDecode("the decoder takes no request"));
        }
    }
    const std::optional<decoder::Reply> reply =
        receiveReply(decoder, std::chrono::steady_clock::now() + limit);
    // CFITSIO's status says no more of damaged data than an end by a signal or the time does.
    if (!reply || reply->status != 0) {
        stop(decoder);
        throw Error(file, damaged);
    }
    decoders().keep(decoder);

    void *shared = mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, memory.get(), 0);
    if (shared == MAP_FAILED)
        throw Error(file, cannotDecode(std::string("its pixels cannot be read back: ") +
                                       std::strerror(errno)));
    const auto unmap = [bytes](const float *mapped) { munmap(const_cast<float *>(mapped), bytes); };
    const std::unique_ptr<const float, decltype(unmap)> decoded(static_cast<const float *>(shared),
                                                                unmap);
    pixels.assign(decoded.get(), decoded.get() + count);
}

} // namespace measure
