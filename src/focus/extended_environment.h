#pragma once

#include <cfenv>
#include <cstdint>

namespace focus {

/// Holds, for the life of the object, the floating-point environment that the estimate and the
/// width reader are defined in: the x87 unit with a 64-bit significand and rounding to nearest,
/// SSE rounding to nearest without flush-to-zero or denormals-are-zero, and every exception
/// masked, since the code tests for its errors itself. A library loaded into the process may
/// have lowered the x87 precision to 53 bits or changed a rounding mode, and glibc's strtold_l
/// honours the rounding mode too. When the control words already hold these settings nothing is
/// touched; otherwise the caller's whole environment, exception flags included, is put back when
/// the object dies, also when an error is thrown through it.
class ExtendedEnvironment {
public:
    ExtendedEnvironment()
    {
        const std::uint16_t x87 = x87ControlWord();
        const std::uint32_t sse = sseControlWord();
        if ((x87 & x87Settings) == x87Wanted && (sse & sseSettings) == sseWanted)
            return;
        std::fegetenv(&callers_);
        setX87ControlWord(static_cast<std::uint16_t>((x87 & ~x87Settings) | x87Wanted));
        setSseControlWord((sse & ~sseSettings) | sseWanted);
        changed_ = true;
    }
    ~ExtendedEnvironment()
    {
        if (changed_)
            std::fesetenv(&callers_);
    }
    ExtendedEnvironment(const ExtendedEnvironment &) = delete;
    ExtendedEnvironment &operator=(const ExtendedEnvironment &) = delete;

private:
    // The x87 control word's exception masks (bits 0-5), precision control (8-9, 3 = 64-bit
    // significand) and rounding control (10-11, 0 = nearest). MXCSR's denormals-are-zero (6),
    // exception masks (7-12), rounding control (13-14, 0 = nearest) and flush-to-zero (15). The
    // other bits are exception flags or reserved, and are kept. Intel SDM vol. 1, 8.1.5 and 10.2.3.
    static constexpr std::uint16_t x87Settings = 0x0f3f;
    static constexpr std::uint16_t x87Wanted = 0x033f;
    static constexpr std::uint32_t sseSettings = 0xffc0;
    static constexpr std::uint32_t sseWanted = 0x1f80;

    // The "memory" clobbers keep the compiler from moving the arithmetic's loads across a change.
    static std::uint16_t x87ControlWord()
    {
        std::uint16_t word;
        asm volatile("fnstcw %0" : "=m"(word));
        return word;
    }
    static void setX87ControlWord(std::uint16_t word)
    {
        asm volatile("fldcw %0" : : "m"(word) : "memory");
    }
    static std::uint32_t sseControlWord()
    {
        std::uint32_t word;
        asm volatile("stmxcsr %0" : "=m"(word));
        return word;
    }
    static void setSseControlWord(std::uint32_t word)
    {
        asm volatile("ldmxcsr %0" : : "m"(word) : "memory");
    }

    std::fenv_t callers_{};
    bool changed_ = false;
};

} // namespace focus
