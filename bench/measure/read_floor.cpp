// The floor for measuring frames: read each FITS file's bytes and convert its 16-bit pixels to
// float once, one frame after another, holding one frame at a time, with nothing else done.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    std::vector<unsigned char> bytes;
    std::vector<float> pixels;
    double checksum = 0;
    for (int i = 1; i < argc; ++i) {
        std::FILE *file = std::fopen(argv[i], "rb");
        if (file == nullptr)
            return 1;
        std::fseek(file, 0, SEEK_END);
        bytes.resize(static_cast<std::size_t>(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        // The data follows the header block holding the END card.
        std::size_t start = 0;
        while (start + 2880 <= got) {
            bool end = false;
            for (std::size_t card = start; card < start + 2880; card += 80)
                end = end || std::memcmp(&bytes[card], "END     ", 8) == 0;
            start += 2880;
            if (end)
                break;
        }
        const std::size_t count = (got - start) / 2;
        pixels.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            const auto raw =
                static_cast<std::int16_t>(bytes[start + 2 * k] << 8 | bytes[start + 2 * k + 1]);
            pixels[k] = static_cast<float>(raw) + 32768.0f;
        }
        checksum += pixels[count / 2];
    }
    std::printf("%g\n", checksum);
    return 0;
}
