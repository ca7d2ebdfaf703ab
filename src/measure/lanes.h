// Sums of a star's pixels two at a time in vector registers, each lane a sum of its own.

#pragma once

namespace measure {

/// Two doubles side by side, a sum in each lane: each lane adds its values in their order, as a
/// sum of its own would, to the last bit.
using Lanes = double __attribute__((vector_size(2 * sizeof(double))));
using LaneFloats = float __attribute__((vector_size(2 * sizeof(float))));
using LaneMask = decltype(Lanes{} < Lanes{});

/// `value` where `keep` is set, +0 elsewhere. A sum begun at +0 is never −0, so adding +0 leaves
/// it as skipping would, without a branch a pixel that the sky's noise would mispredict.
inline Lanes kept(Lanes value, LaneMask keep)
{
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(value) & keep);
}

} // namespace measure
