/*
 * Blends premultiplied ARGB32 spans source-over, from one colour, an array of pixels or a ramp
 * read out of a colour table. On x86-64 a span goes through groups of eight pixels when the
 * processor has AVX2, then groups of four, then single pixels, with one running index marking
 * where the next loop takes over. Every width rounds the same way, so a pixel's result does not
 * depend on its place in the span. The ramp only looks up colours; the blending itself is shared
 * with the pixel-array form.
 */
#include "platform/ca/render/SpanBlend.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
// Left undefined elsewhere, which #if reads as 0, so only the one-pixel loops are built there.
// SSE2 belongs to x86-64 itself and needs no runtime test.
#define KELVANE_SPAN_X86 1
#include <immintrin.h>
#endif

namespace ca::render {

namespace {

#if KELVANE_SPAN_X86

bool hasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Set during static initialisation; a blend running before that reads false and takes the narrower
// loops, with the same pixels.
const bool kAvx2 = hasAvx2();

// Per 16-bit lane: v · a / 255, rounded.
inline __m128i mul128(__m128i v, __m128i a)
{
    // Needs v and a in 0..255: the largest sum, 65025 + 254 + 128 = 65407, still fits 16 unsigned
    // bits. For v = 200, a = 128: 25600 + 100 + 128 = 25828, and the shift gives 100 (exactly
    // 100.39).
    v = _mm_mullo_epi16(v, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), _mm_set1_epi16(0x80)), 8);
}

// Each pixel's alpha in all four of its 16-bit lanes.
inline __m128i alphas128(__m128i v)
{
    // Alpha is the top byte of a pixel, so lane 3 of its four; one shuffle serves the low pixel,
    // the other the high one.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// The target attribute allows AVX2 in this function alone, so it may only be reached after kAvx2
// has been tested.
__attribute__((target("avx2"))) inline __m256i mul256(__m256i v, __m256i a)
{
    v = _mm256_mullo_epi16(v, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), _mm256_set1_epi16(0x80)), 8);
}

__attribute__((target("avx2"))) inline __m256i alphas256(__m256i v)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Returns how many leading pixels it blended: a multiple of 8.
__attribute__((target("avx2"))) int blendConstantAvx2(std::uint32_t* d, int n, std::uint32_t c, std::uint32_t ia)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i color = _mm256_set1_epi32(int(c));
    const __m256i inverse = _mm256_set1_epi16(short(ia));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        // Unpacking works within 128-bit halves: lo holds pixels 0, 1, 4, 5 and hi holds 2, 3, 6,
        // 7. Packing works by halves too, which restores the order.
        const __m256i lo = mul256(_mm256_unpacklo_epi8(px, zero), inverse);
        const __m256i hi = mul256(_mm256_unpackhi_epi8(px, zero), inverse);
        // The byte add cannot wrap while c is premultiplied, since no channel exceeds alpha: with
        // alpha and channel 128 over 255, 127 + 128 = 255.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_add_epi8(_mm256_packus_epi16(lo, hi), color));
    }
    return i;
}

// Eight pixels at d: over(d, src · coverage / 255).
__attribute__((target("avx2"))) inline void over8(std::uint32_t* d, __m256i src, __m256i cov, bool partial)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(0xff);
    __m256i slo = _mm256_unpacklo_epi8(src, zero);
    __m256i shi = _mm256_unpackhi_epi8(src, zero);
    // Scaling by 255 would return the same values, so full coverage skips it.
    if (partial) {
        slo = mul256(slo, cov);
        shi = mul256(shi, cov);
    }
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    // Alpha is read after coverage is applied: alpha 200 at coverage 128 becomes 100, so 155/255
    // of the destination stays.
    const __m256i dlo = mul256(_mm256_unpacklo_epi8(px, zero), _mm256_sub_epi16(full, alphas256(slo)));
    const __m256i dhi = mul256(_mm256_unpackhi_epi8(px, zero), _mm256_sub_epi16(full, alphas256(shi)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_add_epi8(_mm256_packus_epi16(dlo, dhi), _mm256_packus_epi16(slo, shi)));
}

__attribute__((target("avx2"))) int blendPixelsAvx2(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t coverage)
{
    const __m256i cov = _mm256_set1_epi16(short(coverage));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        over8(d + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), cov, coverage != 255);
    }
    return i;
}

__attribute__((target("avx2"))) int blendRampAvx2(std::uint32_t* d, int n, const std::uint32_t* table, int size, float t0,
                                                  float dt, std::uint32_t coverage)
{
    const __m256i cov = _mm256_set1_epi16(short(coverage));
    const __m256 step = _mm256_set1_ps(dt), base = _mm256_set1_ps(t0);
    const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 low = _mm256_setzero_ps(), high = _mm256_set1_ps(float(size - 1));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // Same operations, in the same order, as the one-pixel path below.
        const __m256 at = _mm256_add_ps(base, _mm256_mul_ps(step, _mm256_add_ps(_mm256_set1_ps(float(i)), lanes)));
        // Clamping comes before the conversion, which truncates, so the gather stays inside the
        // table: with size 1024, 1023.7 reads entry 1023 and -3 reads entry 0.
        const __m256i index = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(at, low), high));
        over8(d + i, _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 4), cov, coverage != 255);
    }
    return i;
}

#endif

} // namespace

// size must be at least 1, or the clamp's upper bound falls below its lower one.
void blendRamp(std::uint32_t* d, int n, const std::uint32_t* table, int size, float t0, float dt, std::uint32_t coverage)
{
    int i = 0;
#if KELVANE_SPAN_X86
    if (kAvx2 && n >= 8) {
        i = blendRampAvx2(d, n, table, size, t0, dt, coverage);
    }
#endif
    // In chunks through blendPixels elsewhere.
    std::uint32_t colors[64];
    // Without AVX2, 100 pixels go as 64 and 36; with it, 96 are already done and 4 remain.
    // Positions are computed from the span's start, not accumulated, so chunk edges leave no step
    // in the ramp.
    while (i < n) {
        const int m = std::min(n - i, 64);
        for (int k = 0; k < m; ++k) {
            colors[k] = table[int(std::clamp(t0 + dt * float(i + k), 0.0f, float(size - 1)))];
        }
        blendPixels(d + i, colors, m, coverage);
        i += m;
    }
}

void blendConstant(std::uint32_t* d, int n, std::uint32_t c)
{
    // There is no coverage argument, so c must already be scaled by it.
    const std::uint32_t ia = 255 - (c >> 24);
    // An opaque colour leaves nothing of the destination, so a plain fill gives the same result.
    if (ia == 0) {
        std::fill_n(d, n, c);
        return;
    }
    int i = 0;
#if KELVANE_SPAN_X86
    if (kAvx2 && n >= 8) {
        i = blendConstantAvx2(d, n, c, ia);
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i color = _mm_set1_epi32(int(c));
    const __m128i inverse = _mm_set1_epi16(short(ia));
    // At most seven pixels are left after the AVX2 loop: a span of 15 runs as 8, 4 and 3.
    for (; i + 4 <= n; i += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = mul128(_mm_unpacklo_epi8(px, zero), inverse);
        const __m128i hi = mul128(_mm_unpackhi_epi8(px, zero), inverse);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_add_epi8(_mm_packus_epi16(lo, hi), color));
    }
#endif
    for (; i < n; ++i) {
        d[i] = c + byteMul(d[i], ia);
    }
}

void blendPixels(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t coverage)
{
    int i = 0;
#if KELVANE_SPAN_X86
    if (kAvx2 && n >= 8) {
        i = blendPixelsAvx2(d, s, n, coverage);
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(0xff);
    const __m128i cov = _mm_set1_epi16(short(coverage));
    for (; i + 4 <= n; i += 4) {
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i slo = _mm_unpacklo_epi8(src, zero);
        __m128i shi = _mm_unpackhi_epi8(src, zero);
        if (coverage != 255) {
            slo = mul128(slo, cov);
            shi = mul128(shi, cov);
        }
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i dlo = mul128(_mm_unpacklo_epi8(px, zero), _mm_sub_epi16(full, alphas128(slo)));
        const __m128i dhi = mul128(_mm_unpackhi_epi8(px, zero), _mm_sub_epi16(full, alphas128(shi)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_add_epi8(_mm_packus_epi16(dlo, dhi), _mm_packus_epi16(slo, shi)));
    }
#endif
    for (; i < n; ++i) {
        // Coverage must lie in 0..255. At 0 the source becomes zero and the destination is
        // multiplied by 255/255, so it stays unchanged.
        d[i] = over(d[i], coverage == 255 ? s[i] : byteMul(s[i], coverage));
    }
}

} // namespace ca::render
