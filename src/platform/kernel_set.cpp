// The kernel set in use, read from MIROKEL_KERNELS once and switchable after.
#include "platform/kernel_set.h"

#include <array>
#include <atomic>
#include <cstdlib>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#endif

namespace mirokel {

namespace {

bool processorHasAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is asked once per process; the static keeps the answer for every later call.
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
// Whether the operating system saves the AVX and AVX-512 registers (XCR0: SSE, AVX,
// opmask, upper halves of ZMM0–15, ZMM16–31), so that the instructions do not fault.
bool systemKeepsAvx512State()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned needed = 0xE6;
    // Every state bit named above must be on; if any one is missing, AVX-512 is not used.
    return (low & needed) == needed;
}
#endif

bool processorHasAvx512()
{
#if defined(__x86_64__) && defined(__GNUC__)
    // AVX2 is required as well, so whenever avx512 runs, avx2 runs too, and the sets of everySet
    // that run form an unbroken run from the start.
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                                  __builtin_cpu_supports("avx512vnni") && processorHasAvx2() &&
                                  systemKeepsAvx512State();
    return supported;
#else
    return false;
#endif
}

// Ordered from plainest to widest: bestKernelSet relies on the last runnable entry being the best
// one.
constexpr std::array<KernelSet, 3> everySet{KernelSet::plain, KernelSet::avx2, KernelSet::avx512};

KernelSet startupKernelSet()
{
    const char* name = std::getenv("MIROKEL_KERNELS");
    const std::optional<KernelSet> chosen = parseKernelSet(name != nullptr ? name : "best");
    // An unset variable counts as "best"; an unknown name, or a set this processor cannot run,
    // also falls back to the best set rather than failing.
    return chosen && kernelSetRuns(*chosen) ? *chosen : bestKernelSet();
}

std::atomic<KernelSet>& inUse()
{
    // Initialised on the first call from any function here, so the environment is read only once;
    // later chooseKernelSet stores replace the value.
    static std::atomic<KernelSet> set{startupKernelSet()};
    return set;
}

} // namespace

bool kernelSetRuns(KernelSet set)
{
    switch (set) {
    case KernelSet::plain: return true;
    case KernelSet::avx2: return processorHasAvx2();
    case KernelSet::avx512: return processorHasAvx512();
    }
    return false;
}

std::vector<KernelSet> runnableKernelSets()
{
    std::vector<KernelSet> sets;
    for (const KernelSet set : everySet)
        if (kernelSetRuns(set)) sets.push_back(set);
    return sets;
}

// plain always runs, so the list is never empty and back() is the widest runnable set.
KernelSet bestKernelSet() { return runnableKernelSets().back(); }

KernelSet kernelSet() { return inUse().load(std::memory_order_relaxed); }

bool chooseKernelSet(KernelSet set)
{
    // A set the processor cannot run is refused, and the current choice stays.
    if (!kernelSetRuns(set)) return false;
    inUse().store(set, std::memory_order_relaxed);
    return true;
}

std::string_view kernelSetName(KernelSet set)
{
    switch (set) {
    case KernelSet::plain: return "plain";
    case KernelSet::avx2: return "avx2";
    case KernelSet::avx512: return "avx512";
    }
    return "";
}

std::optional<KernelSet> parseKernelSet(std::string_view name)
{
    if (name == "plain") return KernelSet::plain;
    if (name == "avx2") return KernelSet::avx2;
    if (name == "avx512") return KernelSet::avx512;
    if (name == "best") return bestKernelSet();
    return std::nullopt;
}

} // namespace mirokel
