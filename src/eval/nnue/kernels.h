// The two loops of the net's inference over a perspective's 256 values: the
// accumulator update (copy the parent, add and subtract feature weight rows)
// and the output (clipped activations times the output weights). A portable
// scalar version and, when the compiler targets them, SSE2 (every x86-64) and
// AVX2 ones; `kernel::` names the widest, the one the engine runs. All wrap
// int16 sums the same way (modulo 2^16), so any order of updates gives the
// same accumulator.
#pragma once

#include <cstdint>

#include "eval/nnue/features.h"

#if defined(__SSE2__) || defined(__AVX2__)
#include <immintrin.h>
#endif

namespace nnue {

namespace scalar {

// out = in + the rows `added` - the rows `removed` (each a kHidden run).
inline void updateAccumulator(const std::int16_t* in, std::int16_t* out, const std::int16_t* const* added,
                              int addedCount, const std::int16_t* const* removed, int removedCount) {
    // Row by row, each a straight loop the compiler can vectorise for the
    // machine it targets.
    for (int i = 0; i < kHidden; ++i) out[i] = in[i];
    for (int k = 0; k < addedCount; ++k)
        for (int i = 0; i < kHidden; ++i) out[i] = std::int16_t(out[i] + added[k][i]);
    for (int k = 0; k < removedCount; ++k)
        for (int i = 0; i < kHidden; ++i) out[i] = std::int16_t(out[i] - removed[k][i]);
}

// sum of clamp(acc[i], 0, 255) * weights[i] over one perspective.
inline std::int32_t outputSum(const std::int16_t* acc, const std::int16_t* weights) {
    std::int32_t sum = 0;
    for (int i = 0; i < kHidden; ++i) {
        const int v = acc[i] < 0 ? 0 : acc[i] > 255 ? 255 : acc[i];
        sum += v * weights[i];
    }
    return sum;
}

}  // namespace scalar

#if defined(__SSE2__)
namespace sse2 {

// As the AVX2 version, in 128-bit registers: 32 of 8 values would not stay
// in registers, so the accumulator goes through in two halves.
inline void updateAccumulator(const std::int16_t* in, std::int16_t* out, const std::int16_t* const* added,
                              int addedCount, const std::int16_t* const* removed, int removedCount) {
    constexpr int kLanes = 8;
    constexpr int kRegisters = 16;
    for (int half = 0; half < kHidden; half += kLanes * kRegisters) {
        __m128i v[kRegisters];
        for (int r = 0; r < kRegisters; ++r)
            v[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(in + half) + r);
        for (int k = 0; k < addedCount; ++k) {
            const __m128i* row = reinterpret_cast<const __m128i*>(added[k] + half);
            for (int r = 0; r < kRegisters; ++r) v[r] = _mm_add_epi16(v[r], _mm_load_si128(row + r));
        }
        for (int k = 0; k < removedCount; ++k) {
            const __m128i* row = reinterpret_cast<const __m128i*>(removed[k] + half);
            for (int r = 0; r < kRegisters; ++r) v[r] = _mm_sub_epi16(v[r], _mm_load_si128(row + r));
        }
        for (int r = 0; r < kRegisters; ++r) _mm_store_si128(reinterpret_cast<__m128i*>(out + half) + r, v[r]);
    }
}

inline std::int32_t outputSum(const std::int16_t* acc, const std::int16_t* weights) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(255);
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < kHidden; i += 8) {
        __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(acc + i));
        a = _mm_min_epi16(_mm_max_epi16(a, zero), top);
        const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + i));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(a, w));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return _mm_cvtsi128_si32(sum);
}

}  // namespace sse2
#endif

#if defined(__AVX2__)
namespace avx2 {

// The accumulator is 16 registers of 16 values: all of them stay in
// registers while every row is added, so each value is loaded and stored once.
inline void updateAccumulator(const std::int16_t* in, std::int16_t* out, const std::int16_t* const* added,
                              int addedCount, const std::int16_t* const* removed, int removedCount) {
    constexpr int kLanes = 16;
    constexpr int kRegisters = kHidden / kLanes;
    __m256i v[kRegisters];
    for (int r = 0; r < kRegisters; ++r) v[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(in) + r);
    for (int k = 0; k < addedCount; ++k) {
        const __m256i* row = reinterpret_cast<const __m256i*>(added[k]);
        for (int r = 0; r < kRegisters; ++r) v[r] = _mm256_add_epi16(v[r], _mm256_load_si256(row + r));
    }
    for (int k = 0; k < removedCount; ++k) {
        const __m256i* row = reinterpret_cast<const __m256i*>(removed[k]);
        for (int r = 0; r < kRegisters; ++r) v[r] = _mm256_sub_epi16(v[r], _mm256_load_si256(row + r));
    }
    for (int r = 0; r < kRegisters; ++r) _mm256_store_si256(reinterpret_cast<__m256i*>(out) + r, v[r]);
}

// clamp to 0..255 in int16, then madd: pairs of products summed into int32
// lanes (255 * 32767 * 2 fits), the lanes summed at the end.
inline std::int32_t outputSum(const std::int16_t* acc, const std::int16_t* weights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(255);
    __m256i sum = _mm256_setzero_si256();
    for (int i = 0; i < kHidden; i += 16) {
        __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(acc + i));
        a = _mm256_min_epi16(_mm256_max_epi16(a, zero), top);
        const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + i));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(a, w));
    }
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

}  // namespace avx2
#endif

#if defined(__AVX2__)
namespace kernel = avx2;
#elif defined(__SSE2__)
namespace kernel = sse2;
#else
namespace kernel = scalar;
#endif

}  // namespace nnue
