"""mirokel.run and mirokel.simulate give what mirokel-cli run and simulate print, field by
field, over every series type and task, tuples, a cut-off level and one and two threads;
the alphabet, the version, the progress callback and Ctrl-C."""

import os
import signal
import threading
import time

import numpy as np
import pytest

import mirokel
from conftest import cli, cli_json_lines, cli_options, plain

# (description, settings): every series type and task, tuples, cut-off pulses.
RUN_CASES = [
    ("fixed whole, detection", dict(series_type=1, task=1, noise=20)),
    ("fixed cut-off, recognition", dict(series_type=2, task="recognition", lost=20)),
    ("unfixed whole, joint detection", dict(series_type="unfixed_whole", task=4, etalons=[2, 5, 7])),
    ("unfixed cut-off, series processing", dict(series_type=8, task="series", lost=30, length=600)),
    ("fixed tuples, tuple detection", dict(series_type=36, task=1, subset=[1, 2, 3], length=600)),
    ("unfixed tuples, tuple recognition",
     dict(series_type=40, task=2, subset=[4, 5], reserved=[[1, 2, 3], [4, 5]], length=600)),
    ("fixed tuples, shifted proceeding", dict(series_type=36, task=2, subset=[3, 1], reserved=[[3, 1], [2, 6]],
                                              proceeding="probably_shifted", employment=4, length=500)),
]


@pytest.mark.parametrize("settings", [case[1] for case in RUN_CASES], ids=[case[0] for case in RUN_CASES])
def test_run_equals_the_command_line(settings):
    lines = mirokel.run(runs=2, same=1, **settings)
    expected = cli_json_lines("run", "--runs", 2, "--same", 1, *cli_options(settings))
    assert plain(lines) == expected
    series = lines[0]["series"]
    assert series["noisyData"].dtype == np.int16 and series["noisyData"].shape == (series["seriesSize"],)
    assert isinstance(series["detPositions"], np.ndarray)


SIMULATE_CASES = [
    ("unknown-count detection, 1 thread", dict(series_type=4, task=1, min_pulses=6, max_pulses=10, noise_steps=3,
                                               repeats=5), 1),
    ("cut-off recognition, 2 threads", dict(series_type=2, task=2, lost=25, length=500, min_pulses=10, max_pulses=12,
                                            noise_steps=2, repeats=3), 2),
    ("joint detection, 2 threads", dict(series_type=8, task="joint", length=400, noise_initial=10,
                                        noise_increment=15, noise_steps=2, repeats=2, max_pulses=8), 2),
    ("tuple recognition, 1 thread", dict(series_type=40, task=2, subset=[1, 2], reserved=[[1, 2], [3, 4]],
                                         length=400, noise_steps=2, repeats=2, pulses_increment=4), 1),
    ("tuple detection, 2 threads", dict(series_type="fixed_tuples", task="detection", subset=[3, 1, 2], length=500,
                                        noise_steps=3, noise_increment=20, repeats=2, pulses_increment=3), 2),
    ("series processing, 2 threads", dict(series_type=1, task=64, etalons=[4, 9], noise=10, length=300,
                                          noise_steps=2, repeats=4), 2),
]


@pytest.mark.parametrize("settings,threads", [case[1:] for case in SIMULATE_CASES],
                         ids=[case[0] for case in SIMULATE_CASES])
def test_simulate_equals_the_command_line(settings, threads):
    result = mirokel.simulate(threads=threads, **settings)
    expected = cli_json_lines("simulate", "--threads", threads, *cli_options(settings))[0]
    messages = result.pop("messages")
    assert plain(result) == expected
    assert result["recErrors"].shape == (len(expected["noiseLevels"]), len(expected["pulseValues"]))
    assert messages, "the simulation's summary box is handed over"


def test_a_shard_equals_the_command_line():
    settings = dict(series_type=4, task=1, min_pulses=6, max_pulses=8, noise_steps=2, repeats=3)
    result = mirokel.simulate(threads=1, shard="2/3", **settings)
    result.pop("messages")
    expected = cli_json_lines("simulate", "--shard", "2/3", *cli_options(settings))[0]
    assert plain(result) == expected
    assert plain(mirokel.simulate(threads=2, shard=(2, 3), **settings))["sums"] == expected["sums"]


def test_the_version_is_the_program_s():
    status, out, _ = cli("--version")
    assert status == 0 and out.split() == ["mirokel-cli", mirokel.__version__]


def test_the_alphabet_is_the_one_the_runs_are_built_from():
    etalons = mirokel.alphabet()
    assert etalons.shape == (20, 20) and etalons.dtype == np.int16
    # A noise-free series of one etalon holds it, sample for sample, at each true position.
    line = mirokel.run(series_type=1, task=1, selected=13, noise=0)[0]
    series = line["series"]
    for position in series["positions"][:series["impulseQuantity"]]:
        np.testing.assert_array_equal(series["pureData"][position:position + 20], etalons[12])
    # Fewer etalons are the first of the same alphabet; another length or amplitude is another one.
    np.testing.assert_array_equal(mirokel.alphabet(size=12), etalons[:12])
    longer = mirokel.alphabet(amplitude=64, size=5, length=40)
    assert longer.shape == (5, 40) and not np.array_equal(longer[:, ::2], etalons[:5])


@pytest.mark.parametrize("call,error,words", [
    (lambda: mirokel.run(series_typ=4), TypeError, "unexpected keyword argument 'series_typ'"),
    (lambda: mirokel.run(tmin=2.5), TypeError, "tmin must be a whole number"),
    (lambda: mirokel.run(task="detect"), ValueError, "task='detect' is not one of"),
    (lambda: mirokel.run(etalons="1,2"), TypeError, "etalons must be a list"),
    (lambda: mirokel.run(runs=-1), ValueError, "--runs (-1) must lie between 0 and"),
    (lambda: mirokel.simulate(progress=3), TypeError, "progress must be a callable"),
    (lambda: mirokel.simulate(shard="3/2"), ValueError, "shard (3, 2) must be"),
    (lambda: mirokel.simulate(threads=0), ValueError, "--threads (0) must lie between 1 and"),
    (lambda: mirokel.alphabet(size=21), ValueError, "size (21) must lie between 1 and 20"),
])
def test_bad_arguments_are_refused_by_name(call, error, words):
    with pytest.raises(error) as raised:
        call()
    assert words in str(raised.value)


# Settings the workbench refuses: the exception's text is mirokel-cli's refusal.
@pytest.mark.parametrize("settings", [
    dict(series_type=5),
    dict(tmin=50, tmax=40),
    dict(noise=20000),
    dict(length=10),
    dict(subset=[1, 21]),
    dict(reserved=[[1]] * 11),
    dict(noise_steps=1),
    dict(min_pulses=9, max_pulses=3),
])
def test_refusals_are_the_workbench_s_messages(settings):
    function = mirokel.simulate if any(name in mirokel._arguments.GRID for name in settings) else mirokel.run
    with pytest.raises(ValueError) as raised:
        function(**settings)
    status, out, err = cli("simulate" if function is mirokel.simulate else "run", *cli_options(settings))
    assert status == 2 and out == ""
    assert err.strip() == f"mirokel-cli: {raised.value}"


# A grid that takes half a minute or more: 3 pulse counts x 20 noise levels x 2000 series of
# 8000 samples. The tests that use it stop it early.
LONG_GRID = dict(series_type=8, task=4, length=8000, min_pulses=80, max_pulses=82, noise_steps=20, repeats=2000)


def test_the_progress_callback_sees_every_series():
    calls = []
    grid = dict(series_type=4, task=1, min_pulses=6, max_pulses=8, noise_steps=2, repeats=4)
    result = mirokel.simulate(threads=2, progress=lambda done, total: calls.append((done, total)), **grid)
    total = 3 * 2 * 4
    assert calls and all(t == total for _, t in calls)
    assert [done for done, _ in calls] == sorted(done for done, _ in calls)
    assert calls[-1][0] == total
    assert result["errors"].shape == (2, 3)


def test_an_exception_in_the_callback_stops_the_run():
    calls = []

    def progress(done, total):
        calls.append(done)
        if len(calls) == 3:
            raise ZeroDivisionError("stop here")

    with pytest.raises(ZeroDivisionError, match="stop here"):
        mirokel.simulate(threads=1, progress=progress, **LONG_GRID)
    assert len(calls) == 3


@pytest.mark.parametrize("threads,watched", [(1, True), (2, True), (2, False)],
                         ids=["1 thread", "2 threads", "2 threads without a callback"])
def test_ctrl_c_stops_the_simulation(threads, watched):
    seen = []
    progress = (lambda done, total: seen.append((done, total))) if watched else None
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    start = time.monotonic()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            mirokel.simulate(threads=threads, progress=progress, **LONG_GRID)
    finally:
        timer.cancel()
    assert time.monotonic() - start < 5
    if progress is not None:
        assert seen and seen[-1][0] < seen[-1][1], "the run stopped before its last series"
    # The interrupted run published nothing: the next one gives the full tables.
    small = mirokel.simulate(threads=threads, series_type=4, task=1, min_pulses=6, max_pulses=7, noise_steps=2,
                             repeats=2)
    assert small["errors"].shape == (2, 2)
