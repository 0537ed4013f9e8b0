// The vectorised inference loops (SSE2, AVX2: those the build targets) give
// the scalar ones' results exactly, over random accumulators and weight rows
// that reach the int16 extremes (sums that wrap, activations clipped at both
// ends), and the largest output sums.
#include "eval/nnue/kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace nnuetest {
namespace {

#if defined(__SSE2__) || defined(__AVX2__)
struct alignas(64) Row {
    std::int16_t v[nnue::kHidden];
};

void fill(Row& r, std::mt19937& rng, int lo, int hi) {
    std::uniform_int_distribution<int> d(lo, hi);
    for (auto& x : r.v) x = std::int16_t(d(rng));
}

using Update = void (*)(const std::int16_t*, std::int16_t*, const std::int16_t* const*, int,
                        const std::int16_t* const*, int);
using Output = std::int32_t (*)(const std::int16_t*, const std::int16_t*);

void expectAgreesWithScalar(const char* name, Update update, Output output) {
    SCOPED_TRACE(name);
    std::mt19937 rng(99);
    struct Range {
        int lo, hi;
    };
    // Trained-net sizes, the clipping range's edges, and the extremes.
    const Range ranges[] = {{-40, 40}, {-300, 600}, {-32768, 32767}};
    for (const Range& range : ranges) {
        for (int trial = 0; trial < 50; ++trial) {
            Row in, rows[6], outScalar, outVector, weights;
            fill(in, rng, range.lo, range.hi);
            for (Row& r : rows) fill(r, rng, range.lo, range.hi);
            const std::int16_t* added[3] = {rows[0].v, rows[1].v, rows[2].v};
            const std::int16_t* removed[3] = {rows[3].v, rows[4].v, rows[5].v};
            const int addedCount = int(rng() % 4), removedCount = int(rng() % 4);
            nnue::scalar::updateAccumulator(in.v, outScalar.v, added, addedCount, removed, removedCount);
            update(in.v, outVector.v, added, addedCount, removed, removedCount);
            for (int i = 0; i < nnue::kHidden; ++i) ASSERT_EQ(outScalar.v[i], outVector.v[i]) << "value " << i;

            fill(weights, rng, -128, 128);
            EXPECT_EQ(nnue::scalar::outputSum(outScalar.v, weights.v), output(outScalar.v, weights.v));
        }
    }
    // Every activation at the top of the clamp, every weight at the int16
    // limits: the largest sums the int32 lanes must hold.
    Row top, big, small;
    for (int i = 0; i < nnue::kHidden; ++i) {
        top.v[i] = 30000;
        big.v[i] = 32767;
        small.v[i] = -32768;
    }
    EXPECT_EQ(nnue::scalar::outputSum(top.v, big.v), 255 * 32767 * nnue::kHidden);
    EXPECT_EQ(output(top.v, big.v), 255 * 32767 * nnue::kHidden);
    EXPECT_EQ(output(top.v, small.v), nnue::scalar::outputSum(top.v, small.v));
}
#endif

TEST(Kernels, VectorPathsAgreeWithTheScalarPath) {
#if defined(__SSE2__)
    expectAgreesWithScalar("sse2", nnue::sse2::updateAccumulator, nnue::sse2::outputSum);
#endif
#if defined(__AVX2__)
    expectAgreesWithScalar("avx2", nnue::avx2::updateAccumulator, nnue::avx2::outputSum);
#endif
#if !defined(__SSE2__) && !defined(__AVX2__)
    GTEST_SKIP() << "built without SSE2 or AVX2: the engine runs the scalar path, nothing to compare";
#endif
}

}  // namespace
}  // namespace nnuetest
