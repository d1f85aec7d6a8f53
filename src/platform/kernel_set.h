// Which set of kernels the engine runs: the plain loops, the AVX2 kernels beside them, or
// the AVX-512 kernels (AVX-512 F, BW, VL, DQ and VNNI with the 512-bit state enabled by the
// operating system), which fall back to the AVX2 kernels where they have none of their own.
// Every set gives the same numbers; only the speed differs. MIROKEL_KERNELS=plain|avx2|avx512|best
// picks the set when the program first asks for it (best, the default, is the fastest set
// the processor runs; a name it does not know, or a set the processor cannot run, also
// gives best). Tests and tools switch sets with chooseKernelSet.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace mirokel {

// In the order of what they need: each later set runs only where the earlier ones do.
enum class KernelSet { plain, avx2, avx512 };

// Whether this processor can run the set.
bool kernelSetRuns(KernelSet set);

// The sets this processor runs, plain first.
std::vector<KernelSet> runnableKernelSets();

// The fastest set this processor runs.
KernelSet bestKernelSet();

// The set in use.
KernelSet kernelSet();

// Makes `set` the one in use for every thread; false, and nothing changes, when the
// processor cannot run it. Between runs only: a run reads the set as it goes.
bool chooseKernelSet(KernelSet set);

// "plain", "avx2" or "avx512".
std::string_view kernelSetName(KernelSet set);

// The set a name of MIROKEL_KERNELS stands for: "plain", "avx2", "avx512", or "best" for
// bestKernelSet(); nothing for another name.
std::optional<KernelSet> parseKernelSet(std::string_view name);

} // namespace mirokel
