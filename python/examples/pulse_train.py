"""The optimal chain of pulses in a recorded-style signal, next to a peak picker.

The signal: an irregular train of two pulse shapes (spacings 45 ... 90 samples) in
Gaussian noise, one pulse weakened. mirokel.detect finds the best chain of pulses with
spacings between Tmin and Tmax and says which shape each one is; scipy's find_peaks takes
a minimum distance only, and no shapes.

    PYTHONPATH=build/python python3 python/examples/pulse_train.py [picture.png] [series.txt etalons.txt]
"""
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import mirokel

rng = np.random.default_rng(7)
t = np.arange(24)
shapes = np.array([np.sin(np.pi * t / 23) * 1.0,                 # a half-sine bump
                   np.sin(2 * np.pi * t / 23) * np.hanning(24)])  # a biphasic pulse
length = 1500
signal = np.zeros(length)
starts, kinds = [], []
start = 20
while start + 24 <= length:
    kind = int(rng.integers(2))
    gain = 0.35 if len(starts) == 9 else 1.0
    signal[start:start + 24] += gain * shapes[kind]
    starts.append(start)
    kinds.append(kind)
    start += int(rng.integers(45, 91))
noisy = signal + rng.normal(0, 0.3, length)

found = mirokel.detect(noisy, shapes, tmin=45, tmax=90, task="joint", scale=1000)
near = sum(np.min(np.abs(found.positions - s)) <= 2 for s in starts)
right = sum(kinds[i] == found.etalons[np.argmin(np.abs(found.positions - s))] for i, s in enumerate(starts))
print(f"{len(starts)} pulses planted; mirokel.detect ({found.routine}): {len(found.positions)} pulses, "
      f"{near} within 2 samples of a true start, {right} of the right shape")

try:
    from scipy.signal import find_peaks
    peaks, _ = find_peaks(np.abs(noisy), distance=45, height=0.6)
    hit = sum(np.any((peaks >= s) & (peaks < s + 24)) for s in starts)
    stray = sum(not np.any((p >= np.array(starts)) & (p < np.array(starts) + 24)) for p in peaks)
    print(f"find_peaks(|x|, distance=45, height=0.6): {len(peaks)} peaks, {hit} pulses hit, "
          f"{stray} peaks on no pulse, no shapes")
except ImportError:  # python3-scipy is optional
    peaks = None

figure, axes = plt.subplots(2 if peaks is not None else 1, 1, figsize=(10, 5.5), sharex=True, squeeze=False)
top = axes[0, 0]
top.plot(noisy, color="0.6", linewidth=0.7, label="signal")
for position, row in zip(found.positions, found.etalons):
    top.plot(np.arange(position, position + 24), shapes[row], color=f"C{row}", linewidth=2)
top.vlines(starts, -1.6, -1.3, color="k", linewidth=1, label="true starts")
top.set_title(f"mirokel.detect: the optimal chain, Tmin 45, Tmax 90 ({len(found.positions)} pulses, "
              "colour = recognised shape)")
top.legend(loc="upper right")
if peaks is not None:
    bottom = axes[1, 0]
    bottom.plot(noisy, color="0.6", linewidth=0.7)
    bottom.plot(peaks, noisy[peaks], "rv", label="peaks")
    bottom.vlines(starts, -1.6, -1.3, color="k", linewidth=1)
    bottom.set_title(f"scipy.signal.find_peaks(|x|, distance=45, height=0.6): {len(peaks)} peaks, no shapes, "
                     "no maximum spacing")
    bottom.legend(loc="upper right")
axes[-1, 0].set_xlabel("sample")
figure.tight_layout()
figure.savefig(sys.argv[1] if len(sys.argv) > 1 else "pulse-train.png", dpi=100)

# The same signal and shapes as files for mirokel-cli detect.
if len(sys.argv) > 3:
    np.savetxt(sys.argv[2], np.rint(noisy * 1000).astype(int), fmt="%d")
    np.savetxt(sys.argv[3], np.rint(shapes * 1000).astype(int), fmt="%d", delimiter=",")
