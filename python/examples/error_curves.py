"""Error curves of a simulation: detection of an unknown number of whole pulses, 10, 20
and 30 pulses per series, noise from 0 in 10 steps of 10, 20 series per point.

    PYTHONPATH=build/python python3 python/examples/error_curves.py [picture.png]
"""
import sys

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt

import mirokel

result = mirokel.simulate(series_type=4, task="detection", min_pulses=10, max_pulses=30, pulses_increment=10,
                          noise_initial=0, noise_steps=10, noise_increment=10, repeats=20)

# The tables hold sums over the repeats; the statistics view shows the mean per series
# scaled by (Tmax - L)^2, the square of the widest misplacement of a pulse start.
settings = result["run"]["settings"]
scale = result["repeats"] * (settings["tmax"] - settings["impulseSize"]) ** 2
figure, axes = plt.subplots(figsize=(7, 4.5))
for column, pulses in enumerate(result["pulseValues"]):
    axes.plot(result["noiseLevels"], result["detErrors"][:, column] / scale, marker="o", label=f"{pulses} pulses")
axes.set_xlabel("noise level σ")
axes.set_ylabel("detection error / (Tmax − L)²")
axes.set_title(f"{result['taskName']}, {result['seriesName']}: {result['repeats']} series per point")
axes.grid(alpha=0.3)
axes.legend()
figure.tight_layout()
figure.savefig(sys.argv[1] if len(sys.argv) > 1 else "error-curves.png", dpi=100)
