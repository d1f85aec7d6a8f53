"""mirokel.detect: on the noisy series of a run it gives that run's detected pulses and
measure, for each routine; on a hand-made series it finds the planted pulses; bad input is
refused by name and changes nothing."""

import numpy as np
import pytest

import mirokel

# (routine, run settings): each processing routine of the routine table.
ROUTINE_CASES = [
    ("detectKnownCount", dict(series_type=1, task=1, selected=4, noise=30)),
    ("detectKnownCount", dict(series_type=2, task=4, lost=25, noise=25, etalons=[1, 6, 11, 16])),
    ("detectUnknownCount", dict(series_type=4, task=1, noise=30)),
    ("detectUnknownCount", dict(series_type=8, task=64, lost=20, noise=20, length=800)),
    ("recognizeKnownCount", dict(series_type=1, task=2, noise=40)),
    ("recognizeUnknownCount", dict(series_type=8, task=2, lost=30, noise=30, length=700)),
    ("detectTuplesKnownCount", dict(series_type=36, task=1, subset=[2, 7, 3], noise=20, length=600)),
    ("detectTuplesUnknownCount", dict(series_type=40, task=1, subset=[5, 1], noise=20, length=600)),
    ("recognizeTuplesKnownCount", dict(series_type=36, task=2, subset=[1, 2], reserved=[[1, 2], [3, 4], [2, 1]],
                                       noise=30, length=500)),
    ("recognizeTuplesKnownCount", dict(series_type=36, task=2, subset=[3, 4], reserved=[[1, 2], [3, 4]],
                                       proceeding=2, employment=5, noise=30, length=500)),
    ("recognizeTuplesUnknownCount", dict(series_type=40, task=2, subset=[3, 4], reserved=[[1, 2], [3, 4]],
                                         noise=20, length=500)),
]

TASKS = {1: "detection", 2: "recognition", 4: "joint", 64: "joint", 36: "detection", 40: "recognition"}


def detect_like(line, settings, runs, chains=1):
    """detect on the run's noisy series, with its etalons and settings; also the etalon
    number of each row."""
    state, series, record = line["state"], line["series"], line["chains"]
    alphabet = mirokel.alphabet()
    mode = state["processingMode"]
    if mode in (36, 40):
        numbers = list(range(1, 21))
        subsets = [settings["subset"]] if mode == 36 else settings["reserved"]
        tuples = [[n - 1 for n in subset] for subset in subsets]
    else:
        numbers = state["requiredList"]
        tuples = None
    known = state["seriesType"] in (1, 2, 36)
    found = mirokel.detect(series["noisyData"], alphabet[np.array(numbers) - 1], series["tmin"], series["tmax"],
                           task=TASKS[mode], pulses=series["impulseQuantity"] if known else None,
                           energy=record["procEnergy"], tuples=tuples, chains=chains,
                           proceeding=settings.get("proceeding", 1))
    return found, np.array(numbers)


@pytest.mark.parametrize("routine,settings", ROUTINE_CASES, ids=[f"{c[0]}-{i}" for i, c in enumerate(ROUTINE_CASES)])
def test_detect_repeats_the_run(routine, settings):
    for line in mirokel.run(runs=3, **settings):
        series, record = line["series"], line["chains"]
        found, numbers = detect_like(line, settings, 3, chains=record["maxSize"])
        assert found.routine == routine
        count = series["detPulses"]
        np.testing.assert_array_equal(found.positions, series["detPositions"][:count])
        np.testing.assert_array_equal(numbers[found.etalons], series["detEtalonNumbers"][:count])
        np.testing.assert_array_equal(found.cuts[:, 0], series["detFirstSamples"][:count])
        np.testing.assert_array_equal(found.cuts[:, 1], series["detLastSamples"][:count])
        expected = [chain["distance"] for chain in record["chains"]]
        assert found.measure == (expected[0] if expected else None)
        assert [chain.measure for chain in found.chains] == expected
        for chain, stored in zip(found.chains, record["chains"]):
            np.testing.assert_array_equal(chain.positions, stored["positions"])
            np.testing.assert_array_equal(numbers[chain.etalons], stored["etalons"])
        if found.tuple_groups is not None:
            np.testing.assert_array_equal(found.tuple_groups[:, 0] + 1, series["tupleFirst"][:series["detTuples"]])
            np.testing.assert_array_equal(found.tuple_groups[:, 1] + 1, series["tupleLast"][:series["detTuples"]])
        if routine.startswith("recognizeTuples"):
            assert found.recognized + 1 == series["detSubset"]


SHAPES = mirokel.alphabet()[[0, 4, 9]]  # three different etalons of 20 samples


def planted(starts, rows, length=300):
    x = np.zeros(length, dtype=np.int16)
    for start, row in zip(starts, rows):
        x[start:start + 20] += SHAPES[row]
    return x


STARTS = [5, 40, 90, 130, 175, 220, 270]
ROWS = [0, 2, 1, 1, 0, 2, 0]


@pytest.mark.parametrize("pulses", [None, len(STARTS)], ids=["unknown count", "known count"])
def test_planted_pulses_are_found_exactly(pulses):
    found = mirokel.detect(planted(STARTS, ROWS), SHAPES, tmin=30, tmax=55, pulses=pulses)
    np.testing.assert_array_equal(found.positions, STARTS)
    np.testing.assert_array_equal(found.etalons, ROWS)
    np.testing.assert_array_equal(found.cuts, [[0, 19]] * len(STARTS))
    assert found.measure is not None and found.chains is None


def test_recognition_names_the_etalon_of_a_single_etalon_train():
    found = mirokel.detect(planted(STARTS, [1] * 7), SHAPES, tmin=30, tmax=55, task="recognition")
    assert found.recognized == 1 and list(found.etalons) == [1] * 7
    np.testing.assert_array_equal(found.positions, STARTS)


def test_tuples_are_detected_and_recognised():
    rows = [2, 0, 2, 0, 2, 0, 2]
    x = planted(STARTS, rows)
    detected = mirokel.detect(x, SHAPES, 30, 55, task="detection", tuples=[[2, 0]])
    np.testing.assert_array_equal(detected.positions, STARTS)
    recognised = mirokel.detect(x, SHAPES, 30, 55, task="recognition", tuples=[[0, 1], [2, 0]], pulses=7)
    assert recognised.recognized == 1
    np.testing.assert_array_equal(recognised.etalons, rows)


def test_a_gap_beyond_tmax_is_not_bridged():
    starts = [5, 40, 75, 200, 235]  # 125 samples between the third and the fourth pulse
    x = planted(starts, [0] * 5, length=280)
    found = mirokel.detect(x, SHAPES[:1], tmin=30, tmax=45, task="detection")
    gaps = np.diff(found.positions)
    assert len(gaps) and gaps.min() >= 30 and gaps.max() <= 45
    # The planted pulses are kept, and the chain crosses the gap with pulses in the empty stretch.
    assert set(starts) <= set(found.positions.tolist())
    assert any(95 < p < 200 for p in found.positions)


def test_ranked_chains_come_best_first():
    found = mirokel.detect(planted(STARTS, ROWS), SHAPES, tmin=30, tmax=55, chains=5)
    measures = [chain.measure for chain in found.chains]
    assert len(measures) == 5 and measures == sorted(measures) and measures[0] == found.measure
    np.testing.assert_array_equal(found.chains[0].positions, found.positions)


def test_floating_point_input_is_scaled():
    x = planted(STARTS, ROWS) / 100.0
    found = mirokel.detect(x, SHAPES / 100.0, tmin=30, tmax=55, scale=100)
    np.testing.assert_array_equal(found.positions, STARTS)


def test_energy_below_100_admits_cut_off_pulses():
    x = planted(STARTS, ROWS)
    x[40:50] = 0  # the second pulse loses its first half
    whole = mirokel.detect(x, SHAPES, tmin=30, tmax=55, pulses=7)
    cut = mirokel.detect(x, SHAPES, tmin=30, tmax=55, pulses=7, energy=40)
    assert cut.run["settings"]["seriesType"] == 2 and whole.run["settings"]["seriesType"] == 1
    assert cut.measure < whole.measure
    assert cut.cuts[1, 0] > 0


GOOD = dict(x=planted(STARTS, ROWS), etalons=SHAPES, tmin=30, tmax=55)


@pytest.mark.parametrize("change,error,words", [
    (dict(x=np.zeros((10, 30), dtype=np.int16)), ValueError, "x must be a 1-D series"),
    (dict(x=["a", "b"]), TypeError, "x must hold integer or floating-point numbers"),
    (dict(x=np.array([1 + 2j] * 50)), TypeError, "x must hold integer"),
    (dict(x=np.zeros(100)), TypeError, "give scale="),
    (dict(x=np.full(100, np.nan), scale=1), ValueError, "x holds NaN or infinite values"),
    (dict(x=np.full(100, np.inf), scale=1), ValueError, "x holds NaN or infinite values"),
    (dict(x=np.zeros(0, dtype=np.int16)), ValueError, "x is empty"),
    (dict(x=np.full(100, 40000)), ValueError, "do not fit the engine's 16-bit samples"),
    (dict(x=np.ones(100), scale=1e6), ValueError, "scaled values from"),
    (dict(x=np.zeros(40000, dtype=np.int16)), ValueError, "The series length (40000) must lie between"),
    (dict(etalons=SHAPES[0]), ValueError, "etalons must be a 2-D array"),
    (dict(etalons=np.zeros((0, 20), dtype=np.int16)), ValueError, "etalons is empty"),
    (dict(etalons=np.zeros((21, 20), dtype=np.int16)), ValueError, "The etalons must be 1 to 20 rows (21 given)"),
    (dict(etalons=np.zeros((2, 400), dtype=np.int16), tmax=400), ValueError, "The series length (300) must lie"),
    (dict(tmin=60, tmax=55), ValueError, "Tmax (55) must not be below Tmin (60)"),
    (dict(tmin=5, tmax=10), ValueError, "Tmax (10) must not be below the pulse length (20)"),
    (dict(tmin=0), ValueError, "Tmin must be at least 1"),
    (dict(tmin=70000), ValueError, "Tmin (70000) must lie between 1 and 65535"),
    (dict(pulses=40), ValueError, "The pulse count (40) must lie between"),
    (dict(pulses=1.0), TypeError, "pulses must be a whole number"),
    (dict(energy=101), ValueError, "The energy level (101) must lie between 0 and 100"),
    (dict(chains=0), ValueError, "The number of chains (0) must lie between 1 and 1000"),
    (dict(task=64), ValueError, "must be 'detection' (1), 'recognition' (2) or 'joint' (4)"),
    (dict(task="find"), ValueError, "task='find' is not one of"),
    (dict(tuples=[[0, 3]], task="detection"), ValueError, "tuples: 3 is not a row of etalons (0 ... 2)"),
    (dict(tuples=[[0, 1]]), ValueError, "Tuples are detected (task detection) or recognised"),
    (dict(tuples=[[0], [1]], task="detection"), ValueError, "The tuple detection needs 1 to 1 tuples (2 given)"),
    (dict(tuples=[[]], task="recognition"), ValueError, "A tuple must hold 1 to 10 etalon numbers (0 given)"),
    (dict(tuples="0,1", task="detection"), TypeError, "tuples must be a list of lists"),
    (dict(proceeding=3), ValueError, "The subset proceeding (3) must lie between 1 and 2"),
    (dict(scale=-1), ValueError, "scale (-1.0) must be a finite number above 0"),
    (dict(threshold=3), TypeError, "unexpected keyword argument 'threshold'"),
])
def test_bad_input_is_refused_by_name(change, error, words):
    arguments = dict(GOOD, **change)
    x = arguments["x"]
    before = x.copy() if isinstance(x, np.ndarray) else None
    with pytest.raises(error) as raised:
        mirokel.detect(**arguments)
    assert words in str(raised.value)
    if before is not None:
        np.testing.assert_array_equal(x, before)
