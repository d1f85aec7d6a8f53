"""Mirokel from Python: the workbench's alphabet, runs and simulations, and its optimal
chain searches on your own data.

The functions run the same code as ``mirokel-cli`` (the same settings checks, commands and
searches), so they give the same numbers. Keyword arguments are named as its options are,
with ``_`` for ``-``; where an option takes a code, the number and a name are accepted
(``task="detection"`` or ``task=1``).

Functions
---------
alphabet   the workbench's etalons
run        " Processing Next Data " and " Processing Same Data " commands, as ``mirokel-cli run``
simulate   the statistical simulation over a grid, as ``mirokel-cli simulate``
detect     the searches on a series and etalons of your own, as ``mirokel-cli detect``
"""

import warnings
from dataclasses import dataclass, field
from typing import Optional

import numpy as np

from . import _arguments as _args
from . import _mirokel

__version__ = _mirokel.__version__

__all__ = ["alphabet", "run", "simulate", "detect", "Detection", "Chain", "__version__"]


def alphabet(amplitude=128, size=20, length=20):
    """The workbench's etalons: ten fixed shapes and random pulses, from its fixed seed.

    Parameters
    ----------
    amplitude : int, optional
        Amplitude of the shapes, 1 ... 32767 (the workbench's is 128).
    size : int, optional
        Number of etalons, 1 ... 20.
    length : int, optional
        Samples of each etalon, 2 ... 32767.

    Returns
    -------
    numpy.ndarray
        ``(size, length)`` int16 array; row ``k`` is etalon number ``k + 1``.

    Raises
    ------
    TypeError
        An argument that is not a whole number.
    ValueError
        A value out of its range (the message names it and the range).

    Examples
    --------
    >>> import mirokel
    >>> mirokel.alphabet().shape
    (20, 20)
    """
    return _mirokel.alphabet(_args.whole("amplitude", amplitude), _args.whole("size", size),
                             _args.whole("length", length))


# Arrays of the series record that come as numpy arrays: the samples and the positions.
_SERIES_ARRAYS = ("pureData", "noisyData", "positions", "detPositions")


def run(runs=1, same=0, **settings):
    """Next-data and same-data commands, as ``mirokel-cli run`` performs them.

    Every call starts from the workbench's start-up state (series type 36, task 2, length
    1200, all 20 etalons in use, fixed seeds), applies the settings in the order of
    ``mirokel-cli``'s options and performs " Processing Next Data " ``runs`` times, then
    " Processing Same Data " ``same`` times.

    Parameters
    ----------
    runs : int, optional
        Next-data commands (default 1).
    same : int, optional
        Same-data commands after them (default 0).
    **settings
        ``series_type`` (1, 2, 4, 8, 36, 40 or ``"fixed_whole"``, ``"fixed_cut_off"``,
        ``"unfixed_whole"``, ``"unfixed_cut_off"``, ``"fixed_tuples"``, ``"unfixed_tuples"``),
        ``selected`` (etalon number), ``task`` (1, 2, 4, 64 or ``"detection"``,
        ``"recognition"``, ``"joint"``, ``"series"``), ``etalons`` (list of etalon numbers in
        use), ``tmin``, ``tmax``, ``length``, ``pulses``, ``noise``, ``lost`` (percent),
        ``employment`` (1 ... 5 or ``"single_random"``, ``"single_fixed"``,
        ``"multiple_random"``, ``"complete"``, ``"shifted_complete"``), ``init_position``,
        ``proceeding`` (1, 2 or ``"complete"``, ``"probably_shifted"``), ``subset`` (list),
        ``reserved`` (list of lists), ``current``.

    Returns
    -------
    list of dict
        One dict per command with the content of ``mirokel-cli run``'s JSON line:
        ``command``, ``index``, ``state``, ``series``, ``chains``, ``run``. In ``series``,
        ``pureData`` and ``noisyData`` (the clean and the noisy samples), ``positions`` and
        ``detPositions`` (true and detected pulse starts) are int16 numpy arrays.

    Raises
    ------
    TypeError
        An unknown keyword, or a value of the wrong type.
    ValueError
        A value the workbench refuses; the message is the workbench's refusal, as
        ``mirokel-cli`` prints it. Nothing has run.
    RuntimeError
        A command that could not build or process its series (its message box's text).

    Examples
    --------
    >>> import mirokel
    >>> line = mirokel.run(series_type=8, task="joint", lost=25)[0]
    >>> line["series"]["noisyData"].shape
    (1200,)
    """
    given = _args.settings("run", settings)
    lines, messages, notes = _mirokel.run(given, _args.whole("runs", runs), _args.whole("same", same))
    for note in notes:
        warnings.warn(note, UserWarning, stacklevel=2)
    for caption, text in messages:
        warnings.warn(f"[{caption.strip()}] {text}", RuntimeWarning, stacklevel=2)
    for line in lines:
        series = line.get("series")
        if series is not None:
            for key in _SERIES_ARRAYS:
                series[key] = np.asarray(series[key], dtype=np.int16)
    return lines


def simulate(threads=None, shard=None, progress=None, **settings_and_grid):
    """The statistical simulation over a grid, as ``mirokel-cli simulate`` runs it.

    The interpreter is released while it runs. Ctrl-C (KeyboardInterrupt) stops it through
    the same cancel as the window's; an exception raised by ``progress`` stops it too. A
    stopped run publishes nothing and the exception is raised.

    Parameters
    ----------
    threads : int, optional
        Worker threads, at most one per core (default: all cores). The tables are the
        same for every count.
    shard : str or (int, int), optional
        ``"K/N"`` or ``(K, N)``: only the K-th of N shares of the grid's series; the result
        then holds the share's sums (as ``mirokel-cli simulate --shard``).
    progress : callable, optional
        Called as ``progress(done, total)`` with the series done out of the grid's.
    **settings_and_grid
        The settings of :func:`run`, and the grid: ``min_pulses``, ``max_pulses``,
        ``pulses_increment``, ``noise_initial``, ``noise_steps``, ``noise_increment``,
        ``repeats`` (a value not given keeps what the workbench's dialog shows).

    Returns
    -------
    dict
        The content of ``mirokel-cli simulate``'s JSON: ``state``, ``pulseValues`` and
        ``noiseLevels`` (int arrays), ``errors``, ``detErrors`` and ``recErrors`` (float
        arrays, noise steps x pulse-count points), ``repeats``, ``seriesType``,
        ``processingMode``, ``taskName``, ``seriesName``, ``elapsedSeconds``, ``run``; and
        ``messages``, the (caption, text) of the message boxes the run showed (its summary).

    Raises
    ------
    TypeError
        An unknown keyword, a value of the wrong type, a progress that is not callable.
    ValueError
        A value the workbench refuses (its message, as ``mirokel-cli`` prints it).
    KeyboardInterrupt
        Ctrl-C during the run.
    RuntimeError
        A run that did not complete.

    Examples
    --------
    >>> import mirokel
    >>> result = mirokel.simulate(series_type=4, task=1, min_pulses=6, max_pulses=10,
    ...                           noise_steps=3, repeats=5)
    >>> result["recErrors"].shape
    (3, 5)
    """
    given = _args.settings("simulate", settings_and_grid, _args.SETTINGS + _args.GRID)
    if progress is not None and not callable(progress):
        raise TypeError(f"progress must be a callable (done, total), not {type(progress).__name__}")
    count = None if threads is None else _args.whole("threads", threads)
    result, messages = _mirokel.simulate(given, _args.grid(settings_and_grid), count, _args.shard(shard), progress)
    for key in ("pulseValues", "noiseLevels"):
        if key in result:
            result[key] = np.asarray(result[key], dtype=np.int64)
    for key in ("errors", "detErrors", "recErrors"):
        if key in result:
            result[key] = np.asarray(result[key], dtype=np.float64).reshape(
                len(result["noiseLevels"]), len(result["pulseValues"]))
    result["messages"] = list(messages)
    return result


@dataclass
class Chain:
    """One ranked chain: its measure (lower is better) and its pulses."""
    measure: int
    positions: np.ndarray   # start of each pulse, samples
    etalons: np.ndarray     # row of the etalons array of each pulse
    cuts: np.ndarray        # (pulses, 2): first and last kept etalon sample of each pulse


@dataclass
class Detection:
    """What :func:`detect` found: the best chain of pulses and, when asked, the ranked chains."""
    positions: np.ndarray                  # start of each detected pulse, samples
    etalons: np.ndarray                    # row of the etalons array of each pulse
    cuts: np.ndarray                       # (pulses, 2): first and last kept sample of each pulse
    measure: Optional[int]                 # measure of the best chain (lower is better); None: no chain
    routine: str                           # the search the routine table chose
    recognized: Optional[int] = None       # recognition: the row (or tuple index) recognised
    tuple_groups: Optional[np.ndarray] = None  # tuple searches: (tuples, 2) first and last pulse index
    chains: Optional[list] = None          # the ranked chains, best first, when chains > 1
    run: dict = field(default_factory=dict)  # the record of the run: program, settings, times


def _pulses(entry, rows_from_numbers=True):
    positions = np.asarray(entry["positions"], dtype=np.int64)
    etalons = np.asarray(entry["etalons"], dtype=np.int64) - (1 if rows_from_numbers else 0)
    cuts = np.asarray(entry["cuts"], dtype=np.int64).reshape(len(positions), 2)
    return positions, etalons, cuts


_DETECT_TASKS = {"detection": 1, "recognition": 2, "joint": 4}


def detect(x, etalons, tmin, tmax, *, task="joint", pulses=None, energy=100, tuples=None, chains=1,
           proceeding=1, scale=None):
    """The optimal chain of pulses in your own series, with the workbench's searches.

    The search is the one the workbench's routine table chooses for the task: the
    known-count search when ``pulses`` is given, the unknown-count one when not, and the
    tuple searches when ``tuples`` are given. Neighbouring pulses start ``tmin`` to ``tmax``
    samples apart.

    Parameters
    ----------
    x : array_like, 1-D
        The series, at most 32767 samples. Integers are used as they are when they fit
        16 bits; floating point needs ``scale``.
    etalons : array_like, 2-D
        One etalon (pulse shape) per row, all of one length, at most 20 rows.
    tmin, tmax : int
        Least and greatest distance between the starts of neighbouring pulses, samples;
        ``tmax`` at least the etalon length.
    task : {"joint", "detection", "recognition"} or {4, 1, 2}, optional
        ``"detection"``: pulses of the first etalon (or of the one tuple); ``"recognition"``:
        every pulse is the same etalon, which one is unknown (or which of the tuples the
        series repeats); ``"joint"``: each pulse may be any etalon.
    pulses : int, optional
        The pulse count, when known.
    energy : int, optional
        Least share of an etalon's energy a pulse keeps, percent. Below 100, cut-off parts of
        the etalons are admitted, as the workbench's energy level does (default 100).
    tuples : list of lists of int, optional
        Tuples of etalon rows that the series repeats: one tuple with ``task="detection"``,
        the candidates with ``task="recognition"``.
    chains : int, optional
        Ranked chains to report, 1 ... 1000 (default 1: only the best).
    proceeding : int or {"complete", "probably_shifted"}, optional
        Tuples with a known count: 1 the series starts with the tuple's first member, 2 any
        phase of the tuple is tried.
    scale : float, optional
        Factor applied to ``x`` and ``etalons`` alike before rounding to 16-bit samples.

    Returns
    -------
    Detection
        ``positions``, ``etalons`` (rows of the etalons array), ``cuts`` (first and last kept
        etalon sample of each pulse), ``measure`` (lower is better; None without a chain),
        ``routine``, ``recognized`` (recognition: the row, or the index of the tuple),
        ``tuple_groups`` (tuple searches: first and last pulse index of each detected tuple),
        ``chains`` (the ranked chains, when ``chains`` > 1) and ``run`` (the run record).

    Raises
    ------
    TypeError
        Input that is not numeric, floating-point input without ``scale``, an argument of
        the wrong type or an unknown keyword.
    ValueError
        Wrong dimensions, empty arrays, NaN or infinities, values that do not fit, etalons
        longer than the series, ``tmin`` > ``tmax``, a pulse count the series cannot hold,
        values out of range (the message names the argument and the range).
    RuntimeError
        A search that could not run (not enough memory).

    Examples
    --------
    >>> import numpy as np, mirokel
    >>> shape = np.array([[0, 40, 80, 40, 0]])
    >>> x = np.zeros(100, dtype=np.int16)
    >>> for start in (5, 30, 52, 80):
    ...     x[start:start + 5] += shape[0]
    >>> mirokel.detect(x, shape, tmin=15, tmax=30, task="detection").positions
    array([ 5, 30, 52, 80])
    """
    scale = _args.scale_factor(scale)
    series = _args.samples("x", x, scale, 1)
    rows = _args.samples("etalons", etalons, scale, 2)
    task_code = _args.code("task", task, _DETECT_TASKS)
    if task_code not in _DETECT_TASKS.values():
        raise ValueError(f"task={task!r} must be 'detection' (1), 'recognition' (2) or 'joint' (4)")
    numbers = None
    if tuples is not None:
        numbers = []
        for tuple_rows in _args.list_of_lists("tuples", tuples):
            for row in tuple_rows:
                if not 0 <= row < rows.shape[0]:
                    raise ValueError(f"tuples: {row} is not a row of etalons (0 ... {rows.shape[0] - 1})")
            numbers.append([row + 1 for row in tuple_rows])
    found = _mirokel.detect(
        series, rows, _args.whole("tmin", tmin), _args.whole("tmax", tmax), task_code,
        None if pulses is None else _args.whole("pulses", pulses), _args.whole("energy", energy), numbers,
        _args.whole("chains", chains), _args.code("proceeding", proceeding, _args.PROCEEDINGS))
    positions, etalon_rows, cuts = _pulses(found)
    recognized = found.get("recognized")
    groups = found.get("tupleGroups")
    ranked = None
    if "chains" in found:
        ranked = [Chain(chain["measure"], *_pulses(chain)) for chain in found["chains"]]
    return Detection(positions=positions, etalons=etalon_rows, cuts=cuts, measure=found["measure"],
                     routine=found["routine"], recognized=None if recognized is None else recognized - 1,
                     tuple_groups=None if groups is None else np.asarray(groups, dtype=np.int64).reshape(-1, 2) - 1,
                     chains=ranked, run=found["run"])
