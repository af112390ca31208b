#include "world/Exp4.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RC_EXP4_FMA 1
#endif

namespace rc::world {

namespace {

void ExpEach(const float* in, float* out, int groups) {
    for (int i = 0; i < 4 * groups; ++i) out[i] = std::exp(in[i]);
}

#if defined(RC_EXP4_FMA)

// The C library's expf: x / ln 2 = k / 32 + r / 32 with k whole and |r| <= 1/2, so that
// exp(x) = 2^(k / 32) * 2^(r / 32); 2^(k / 32) from a table of 2^(i / 32) (i = k mod 32) with k / 32's
// whole part added to its exponent, 2^(r / 32) from a cubic. All of it in doubles, rounded to a float
// once at the end. The table holds the bits of 2^(i / 32) less i << 47, so that adding k << 47
// brings back entry i and adds k / 32's whole part to the exponent.
constexpr uint64_t kTable[32] = {0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
                                 0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
                                 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
                                 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
                                 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
                                 0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
                                 0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
                                 0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
constexpr double kInvLn2N = std::bit_cast<double>(uint64_t{0x40471547652b82fe});  // 32 / ln 2
constexpr double kShift = std::bit_cast<double>(uint64_t{0x4338000000000000});    // 1.5 * 2^52
// The cubic's coefficients for r^3, r^2 and r (scaled for r in 32nds).
constexpr double kC0 = std::bit_cast<double>(uint64_t{0x3ebc6af84b912394});
constexpr double kC1 = std::bit_cast<double>(uint64_t{0x3f2ebfce50fac4f3});
constexpr double kC2 = std::bit_cast<double>(uint64_t{0x3f962e42ff0c52d6});

// The library leaves its main path for x over kOverflow (infinity), under kUnderflow (+0) and
// from there to kMayUnderflow (the least subnormal), and for infinities and NaN.
constexpr float kOverflow = std::bit_cast<float>(uint32_t{0x42b17217});      // about 88.72
constexpr float kUnderflow = std::bit_cast<float>(uint32_t{0xc2cff1b4});     // about -103.97
constexpr float kMayUnderflow = std::bit_cast<float>(uint32_t{0xc2ce8ecf});  // about -103.28

// Values (bits of `lanes` in a group) the main path does not take, nor the vector +0 below
// kUnderflow: each to std::exp.
[[gnu::noinline]] void ExpOutliers(const float* in, float* out, int lanes) {
    for (; lanes; lanes &= lanes - 1) {
        const int l = std::countr_zero(static_cast<unsigned>(lanes));
        out[l] = std::exp(in[l]);
    }
}

// The library's fused variant, operation for operation (each fused multiply-add where it has one).
[[gnu::target("avx2,fma")]] void ExpFused(const float* in, float* out, int groups) {
    const __m256d invLn2N = _mm256_set1_pd(kInvLn2N), shift = _mm256_set1_pd(kShift);
    const __m256d c0 = _mm256_set1_pd(kC0), c1 = _mm256_set1_pd(kC1), c2 = _mm256_set1_pd(kC2);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256i low5 = _mm256_set1_epi64x(31);
    const __m128 overflow = _mm_set1_ps(kOverflow), underflow = _mm_set1_ps(kUnderflow),
                 mayUnderflow = _mm_set1_ps(kMayUnderflow);
    for (int g = 0; g < groups; ++g, in += 4, out += 4) {
        const __m128 x = _mm_loadu_ps(in);
        const __m256d xd = _mm256_cvtps_pd(x);
        const __m256d z = _mm256_fmadd_pd(invLn2N, xd, shift);  // k in the low bits
        const __m256i ki = _mm256_castpd_si256(z);
        const __m256d kd = _mm256_sub_pd(z, shift);
        const __m256d r = _mm256_fmsub_pd(invLn2N, xd, kd);
        const __m256i entry =
            _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kTable), _mm256_and_si256(ki, low5), 8);
        const __m256d s = _mm256_castsi256_pd(_mm256_add_epi64(entry, _mm256_slli_epi64(ki, 47)));
        const __m256d upper = _mm256_fmadd_pd(r, c0, c1);
        const __m256d r2 = _mm256_mul_pd(r, r);
        const __m256d lower = _mm256_fmadd_pd(r, c2, one);
        const __m256d y = _mm256_mul_pd(_mm256_fmadd_pd(upper, r2, lower), s);
        // The main path's lanes (the comparisons are false for NaN), +0 in the others.
        const __m128 main = _mm_and_ps(_mm_cmpge_ps(x, mayUnderflow), _mm_cmple_ps(x, overflow));
        _mm_storeu_ps(out, _mm_and_ps(_mm256_cvtpd_ps(y), main));
        if (const int rest = _mm_movemask_ps(_mm_or_ps(main, _mm_cmplt_ps(x, underflow))) ^ 0xf)
            ExpOutliers(in, out, rest);
    }
}

// The fused path, if the processor has what the library asks of it before it takes its own fused
// variant, and the two agree on a spread of values (short of that, std::exp throughout).
bool FusedAgrees() {
    if (!__builtin_cpu_supports("fma") || !__builtin_cpu_supports("avx2")) return false;
    for (int i = -1100; i <= 900; i += 7) {
        const float base = static_cast<float>(i) * 0.1f;
        const float in[4] = {base, std::nextafter(base, 0.0f), base * 1.0000003f, base * 0.37f - 1e-7f};
        float out[4];
        ExpFused(in, out, 1);
        for (int l = 0; l < 4; ++l)
            if (std::bit_cast<uint32_t>(out[l]) != std::bit_cast<uint32_t>(std::exp(in[l]))) return false;
    }
    return true;
}

using ExpFn = void (*)(const float*, float*, int);
ExpFn Choose() { return FusedAgrees() ? ExpFused : ExpEach; }
#else
using ExpFn = void (*)(const float*, float*, int);
ExpFn Choose() { return ExpEach; }
#endif

ExpFn Chosen() {
    static const ExpFn fn = Choose();
    return fn;
}

}  // namespace

void Exp4(const float* in, float* out, int groups) { Chosen()(in, out, groups); }

bool Exp4Vectorised() { return Chosen() != ExpEach; }

}  // namespace rc::world
