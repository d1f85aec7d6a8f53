// The kernel set in use, read from MIROKEL_KERNELS once and switchable after.
#include "platform/kernel_set.h"

#include <atomic>
#include <cstdlib>

namespace mirokel {

namespace {

bool processorHasAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}

KernelSet startupKernelSet()
{
    const char* name = std::getenv("MIROKEL_KERNELS");
    const std::optional<KernelSet> chosen = parseKernelSet(name != nullptr ? name : "best");
    return chosen && kernelSetRuns(*chosen) ? *chosen : bestKernelSet();
}

std::atomic<KernelSet>& inUse()
{
    static std::atomic<KernelSet> set{startupKernelSet()};
    return set;
}

} // namespace

bool kernelSetRuns(KernelSet set)
{
    switch (set) {
    case KernelSet::plain: return true;
    case KernelSet::avx2: return processorHasAvx2();
    }
    return false;
}

std::vector<KernelSet> runnableKernelSets()
{
    std::vector<KernelSet> sets;
    for (const KernelSet set : {KernelSet::plain, KernelSet::avx2})
        if (kernelSetRuns(set)) sets.push_back(set);
    return sets;
}

KernelSet bestKernelSet() { return kernelSetRuns(KernelSet::avx2) ? KernelSet::avx2 : KernelSet::plain; }

KernelSet kernelSet() { return inUse().load(std::memory_order_relaxed); }

bool chooseKernelSet(KernelSet set)
{
    if (!kernelSetRuns(set)) return false;
    inUse().store(set, std::memory_order_relaxed);
    return true;
}

std::string_view kernelSetName(KernelSet set)
{
    switch (set) {
    case KernelSet::plain: return "plain";
    case KernelSet::avx2: return "avx2";
    }
    return "";
}

std::optional<KernelSet> parseKernelSet(std::string_view name)
{
    if (name == "plain") return KernelSet::plain;
    if (name == "avx2") return KernelSet::avx2;
    if (name == "best") return bestKernelSet();
    return std::nullopt;
}

} // namespace mirokel
