"""mirokel-cli detect gives what mirokel.detect gives on the same files, and refuses each
broken file with exit 2 and a message naming the file, line and column."""

import json
import wave

import numpy as np
import pytest

import mirokel
from conftest import cli

SHAPES = mirokel.alphabet()[[0, 4, 9]]


def noisy_train(length=600, seed=3):
    """An irregular train of the three shapes in noise."""
    generator = np.random.default_rng(seed)
    x = generator.normal(0, 25, length)
    start = 7
    while start + 20 <= length:
        x[start:start + 20] += SHAPES[generator.integers(3)]
        start += int(generator.integers(30, 60))
    return np.rint(x).astype(np.int16)


@pytest.fixture
def files(tmp_path):
    x = noisy_train()
    series = tmp_path / "series.csv"
    series.write_text("value\n" + "\n".join(map(str, x)) + "\n")
    etalons = tmp_path / "etalons.txt"
    etalons.write_text("\n".join(",".join(map(str, row)) for row in SHAPES) + "\n")
    return x, series, etalons


def as_cli(found):
    """The module's result in the command line's terms: etalon numbers counted from 1."""
    out = {"positions": found.positions.tolist(), "etalons": (found.etalons + 1).tolist(),
           "cuts": found.cuts.tolist(), "measure": found.measure, "routine": found.routine}
    if found.chains is not None:
        out["chains"] = [{"measure": c.measure, "positions": c.positions.tolist(),
                          "etalons": (c.etalons + 1).tolist(), "cuts": c.cuts.tolist()} for c in found.chains]
    if found.recognized is not None:
        out["recognized"] = found.recognized + 1
    if found.tuple_groups is not None:
        out["tupleGroups"] = (found.tuple_groups + 1).tolist()
    return out


# (command-line options, detect keywords)
CASES = [
    ([], {}),
    (["--task", "detection", "--pulses", "12"], dict(task="detection", pulses=12)),
    (["--task", "2", "--chains", "4"], dict(task="recognition", chains=4)),
    (["--energy", "60", "--chains", "3"], dict(energy=60, chains=3)),
    (["--task", "recognition", "--tuples", "1,2;3", "--pulses", "12"], dict(task="recognition", tuples=[[0, 1], [2]],
                                                                            pulses=12)),
    (["--task", "detection", "--tuples", "3,1,2"], dict(task="detection", tuples=[[2, 0, 1]])),
]


@pytest.mark.parametrize("options,keywords", CASES)
def test_the_command_line_equals_the_module(files, options, keywords):
    x, series, etalons = files
    status, out, err = cli("detect", "--series", series, "--etalons", etalons, "--tmin", 30, "--tmax", 60, *options)
    assert status == 0, err
    printed = json.loads(out)
    found = mirokel.detect(x, SHAPES, 30, 60, **keywords)
    assert {key: printed[key] for key in as_cli(found)} == as_cli(found)
    assert printed["run"] == found.run
    assert printed["run"]["started"] == "2023-11-14T22:13:20Z"


def test_a_wav_series_equals_the_text_one(files, tmp_path):
    x, series, etalons = files
    path = tmp_path / "series.wav"
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(8000)
        out.writeframes(x.astype("<i2").tobytes())
    outputs = [cli("detect", "--series", p, "--etalons", etalons, "--tmin", 30, "--tmax", 60) for p in (series, path)]
    assert outputs[0][0] == 0 and outputs[0] == outputs[1]


def wav_bytes(channels=1, bits=16, format_code=1, frames=b"\x01\x00" * 50):
    import struct
    fmt = struct.pack("<HHIIHH", format_code, channels, 8000, 8000 * channels * bits // 8, channels * bits // 8, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(frames)) + frames
    return b"RIFF" + struct.pack("<I", len(body)) + body


# (description, series text or bytes, etalons text, the refusal's words)
BROKEN = [
    ("a word in the series", "1\n2\nthree\n", None, "series:3:1: \"three\" is not a whole number"),
    ("a value too large", "1\n  40000\n", None, "series:2:3: \"40000\" does not fit a 16-bit sample"),
    ("two columns", "1,2\n", None, "series:1:2: one number per line expected"),
    ("an empty series", "# nothing\n\n", None, "series: holds no samples"),
    ("a stereo WAV", wav_bytes(channels=2), None, "series: byte 22: 2 channels: a mono file is needed"),
    ("an 8-bit WAV", wav_bytes(bits=8), None, "series: byte 34: 8 bits per sample: 16 are needed"),
    ("a float WAV", wav_bytes(format_code=3), None, "series: byte 20: not PCM (format 1)"),
    ("a cut WAV", wav_bytes()[:60], None, "runs past the end of the file"),
    ("a missing value", None, "1,2,3\n4,,6\n", "etalons:2:3: a number is missing"),
    ("rows of two lengths", None, "1,2,3\n4,5\n", "etalons:2:1: 2 values, but the first etalon has 3"),
    ("a fraction", None, "1,2.5,3\n", "etalons:1:3: \"2.5\" is not a whole number"),
    ("no etalons", None, "\n", "etalons: holds no etalons"),
]


@pytest.mark.parametrize("series_text,etalons_text,words", [case[1:] for case in BROKEN],
                         ids=[case[0] for case in BROKEN])
def test_broken_files_are_refused(tmp_path, series_text, etalons_text, words):
    series = tmp_path / "series"
    etalons = tmp_path / "etalons"
    x = noisy_train(200)
    if isinstance(series_text, bytes):
        series.write_bytes(series_text)
    else:
        series.write_text(series_text if series_text is not None else "\n".join(map(str, x)))
    etalons.write_text(etalons_text if etalons_text is not None else "\n".join(",".join(map(str, r)) for r in SHAPES))
    status, out, err = cli("detect", "--series", series, "--etalons", etalons, "--tmin", 30, "--tmax", 60)
    assert (status, out) == (2, "")
    assert words in err


@pytest.mark.parametrize("options,words", [
    (["--tmin", "70", "--tmax", "60"], "Tmax (60) must not be below Tmin (70)"),
    (["--tmin", "30", "--tmax", "60", "--task", "guess"], "--task: \"guess\" must be detection, recognition"),
    (["--tmin", "30", "--tmax", "60", "--tuples", "1,9", "--task", "detection"], "The etalon number (9) must lie"),
    (["--tmin", "30", "--tmax", "60", "--pulses", "500"], "The pulse count (500) must lie between"),
    (["--tmin", "30"], "--tmax is required"),
])
def test_bad_settings_are_refused(files, options, words):
    _, series, etalons = files
    status, out, err = cli("detect", "--series", series, "--etalons", etalons, *options)
    assert (status, out) == (2, "")
    assert words in err


def test_settings_of_run_are_refused(files):
    _, series, etalons = files
    status, out, err = cli("--noise", 5, "detect", "--series", series, "--etalons", etalons, "--tmin", 30,
                           "--tmax", 60)
    assert (status, out) == (2, "") and "detect takes only its own options" in err


def test_a_missing_file_is_named(files, tmp_path):
    _, series, _ = files
    status, _, err = cli("detect", "--series", series, "--etalons", tmp_path / "none.txt", "--tmin", 30, "--tmax", 60)
    assert status == 2 and "none.txt: no such file" in err
