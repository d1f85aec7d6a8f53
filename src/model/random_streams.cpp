// The two generators of the random source.
#include "model/random_streams.h"

#include "platform/vector_clones.h"

#include <algorithm>

namespace mirokel {

namespace {

// The number of next15 draws summed for one gauss value.
constexpr std::int32_t gaussDraws = 12;

// An affine step x → a·x + c modulo a power of two, and its composition: applying `first`
// and then `second`.
struct AffineStep {
    std::uint64_t a;
    std::uint64_t c;
};

// Composes first(x) and then second: a₂(a₁x + c₁) + c₂ gives a = a₂a₁ and c = a₂c₁ + c₂. The
// products wrap modulo 2⁶⁴, and masking keeps their value modulo any smaller power of two.
AffineStep then(AffineStep first, AffineStep second, std::uint64_t mask)
{
    return {(second.a * first.a) & mask, (second.a * first.c + second.c) & mask};
}

// x after `draws` steps of `step`, by squaring: at most 64 compositions.
std::uint64_t advanceAffine(std::uint64_t x, AffineStep step, std::uint64_t draws, std::uint64_t mask)
{
    // Starts from the identity step and composes in step^(2^i) for every set bit of `draws`. For
    // draws = 5 (binary 101) that is step¹ and then step⁴. Powers of one step commute, so the
    // order does not change the result.
    AffineStep total{1, 0};
    for (; draws != 0; draws >>= 1) {
        if ((draws & 1u) != 0) total = then(total, step, mask);
        step = then(step, step, mask);
    }
    return (total.a * x + total.c) & mask;
}

GaussTable makeGaussTable()
{
    GaussTable table{};
    // Every one of the 32768 states is advanced twelve times on a copy, so each entry holds the
    // sum of the twelve draws that follow state s.
    for (std::uint32_t s = 0; s < 32768; ++s) {
        auto state = static_cast<std::uint16_t>(s);
        std::int32_t sum = 0;
        for (std::int32_t i = 0; i < gaussDraws; ++i) sum += next15(state);
        table.sum[s] = sum;
    }
    return table;
}

GaussCycles makeGaussCycles(const GaussTable& table)
{
    GaussCycles cycles{};
    std::uint8_t seen[32768]{};
    std::int32_t cycle = 0;
    // The loop walks from each unseen start through `length` places of the twelve-step map and
    // numbers the cycles in the order they are found. It stops after `count` cycles.
    for (std::uint32_t start = 0; start < 32768 && cycle < GaussCycles::count; ++start) {
        if (seen[start] != 0) continue;
        auto s = static_cast<std::uint16_t>(start);
        for (std::int32_t place = 0; place < GaussCycles::length; ++place) {
            seen[s] = 1;
            cycles.cycleOf[s] = static_cast<std::uint8_t>(cycle);
            cycles.placeOf[s] = static_cast<std::uint16_t>(place);
            cycles.state[cycle][place] = s;
            // 196608 is 12 × 16384, which sits about the middle of the sum's range of 0 to 12 ×
            // 32767. Subtracting it centres the sums around zero.
            cycles.centred[cycle][place] = table.sum[s] - 196608;
            s = static_cast<std::uint16_t>((s * gaussStepFactor + gaussStepConstant) & 0x7FFFu);
        }
        ++cycle;
    }
    return cycles;
}

} // namespace

const GaussTable& gaussTable()
{
    // The table is built once on the first call, and initialising a function-local static is
    // thread-safe. gaussCycles also builds the table if it does not exist yet.
    static const GaussTable table = makeGaussTable();
    return table;
}

const GaussCycles& gaussCycles()
{
    static const GaussCycles cycles = makeGaussCycles(gaussTable());
    return cycles;
}

namespace {

// One run of noise along a cycle: noisy[i] = pure[i] + (centred[i] · σ) >> 15. The
// product wraps in 32 bits and is shifted arithmetically, as in gauss. Built once for the
// baseline processor and once for AVX2, as the kernel set in use chooses.
__attribute__((always_inline)) inline void noiseRun(const std::int32_t* centred, const std::int16_t* pure,
                                                    std::int16_t* noisy, std::int32_t run, std::uint32_t scale)
{
    for (std::int32_t i = 0; i < run; ++i) {
        // Multiplying as unsigned gives the same 32-bit wrap-around as gauss without signed
        // overflow.
        const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(centred[i]) * scale);
        noisy[i] = static_cast<std::int16_t>(pure[i] + (product >> 15));
    }
}

void noiseRunPlain(const std::int32_t* centred, const std::int16_t* pure, std::int16_t* noisy, std::int32_t run,
                   std::uint32_t scale)
{
    noiseRun(centred, pure, noisy, run, scale);
}

#ifdef MIROKEL_AVX2_KERNELS
// Inlining the shared loop into a function targeted at AVX2 lets the compiler vectorise it with
// AVX2 instructions. It is only chosen when avx2Kernels() says so.
__attribute__((target("avx2"))) void noiseRunAvx2(const std::int32_t* centred, const std::int16_t* pure,
                                                  std::int16_t* noisy, std::int32_t run, std::uint32_t scale)
{
    noiseRun(centred, pure, noisy, run, scale);
}
#endif

} // namespace

void addGaussNoise(const std::int16_t* pure, std::int16_t* noisy, std::int32_t count, std::int16_t sigma,
                   std::uint16_t& stream)
{
    // With nothing to add, the stream is left unchanged.
    if (count <= 0) return;
    const GaussCycles& cycles = gaussCycles();
    // Only the low 15 bits select the state, as in gauss. The high bit is dropped from the stored
    // stream when it is replaced at the end.
    const std::uint16_t s = stream & 0x7FFFu;
    const std::int32_t cycle = cycles.cycleOf[s];
    std::int32_t place = cycles.placeOf[s];
    const std::int32_t* centred = cycles.centred[cycle];
    // sigma is sign-extended before it becomes unsigned, so a negative sigma multiplies the way it
    // does in gauss.
    const auto scale = static_cast<std::uint32_t>(std::int32_t{sigma});
    auto* addRun = noiseRunPlain;
#ifdef MIROKEL_AVX2_KERNELS
    if (avx2Kernels()) addRun = noiseRunAvx2;
#endif
    for (std::int32_t done = 0; done < count;) {
        // Each run stops at the end of the cycle, where place wraps to 0. For example, place 8190
        // and count 5 give a run of 2, then a run of 3 from place 0.
        const std::int32_t run = std::min(count - done, GaussCycles::length - place);
        addRun(centred + place, pure + done, noisy + done, run, scale);
        done += run;
        place = (place + run) % GaussCycles::length;
    }
    // The stream becomes the state at the place after the last sample, which is the state gauss
    // would leave after count draws.
    stream = cycles.state[cycle][place];
}

std::int32_t gauss(std::uint16_t& state, std::int16_t mean, std::int16_t sigma)
{
    return gauss(gaussTable(), state, mean, sigma);
}

std::uint16_t advance15(std::uint16_t state, std::uint64_t draws)
{
    // Zero draws return the state untouched, high bit included.
    if (draws == 0) return state;
    // After the first step the state has 15 bits; the period is then 32768.
    std::uint16_t first = state;
    // The first step reduces the state to 15 bits. The remaining draws − 1 steps then repeat with
    // period 32768, so they are reduced modulo 32768. One draw means one step and zero further
    // steps.
    next15(first);
    return static_cast<std::uint16_t>(advanceAffine(first, {12869, 6925}, (draws - 1) % 32768, 0x7FFF));
}

std::int32_t nextSequenceRandom(std::uint32_t& state)
{
    // Wraps modulo 2³² and returns bits 16 to 30 of the new state.
    state = state * 214013u + 2531011u;
    return static_cast<std::int32_t>((state >> 16) & 0x7FFFu);
}

std::uint32_t advanceSequence(std::uint32_t state, std::uint64_t draws)
{
    // Needs no reduction of `draws`, because the squaring loop runs at most 64 times for any
    // 64-bit count.
    return static_cast<std::uint32_t>(advanceAffine(state, {214013, 2531011}, draws, 0xFFFFFFFFu));
}

} // namespace mirokel
