"""Checks and conversions of the arguments of the mirokel functions.

Every argument is checked for its type and form here, before anything runs, so that a
wrong one raises TypeError or ValueError naming it. Whether the workbench can use a
value is decided by the workbench's own checks in the compiled part, whose messages are
the text of the ValueError.
"""

import numbers

import numpy as np

# The codes of the settings, by name; each also takes its number.
SERIES_TYPES = {"fixed_whole": 1, "fixed_cut_off": 2, "unfixed_whole": 4, "unfixed_cut_off": 8,
                "fixed_tuples": 36, "unfixed_tuples": 40}
TASKS = {"detection": 1, "recognition": 2, "joint": 4, "series": 64}
EMPLOYMENTS = {"single_random": 1, "single_fixed": 2, "multiple_random": 3, "complete": 4,
               "shifted_complete": 5}
PROCEEDINGS = {"complete": 1, "probably_shifted": 2}

# The settings of run, simulate and the grid, named as mirokel-cli's options are.
CODE_SETTINGS = {"series_type": SERIES_TYPES, "task": TASKS, "employment": EMPLOYMENTS,
                 "proceeding": PROCEEDINGS}
NUMBER_SETTINGS = ("selected", "tmin", "tmax", "length", "pulses", "noise", "lost", "init_position",
                   "current")
LIST_SETTINGS = ("etalons", "subset")
GRID = ("min_pulses", "max_pulses", "pulses_increment", "noise_initial", "noise_steps",
        "noise_increment", "repeats")
SETTINGS = tuple(CODE_SETTINGS) + NUMBER_SETTINGS + LIST_SETTINGS + ("reserved",)

# Beyond this a whole number is out of every range; the checks of the workbench then
# name the range instead of a conversion failing.
_SATURATION = 10 ** 15


def whole(name, value):
    """An int (a Python or numpy integer, not a bool), saturated at +-10**15."""
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{name} must be a whole number, not {type(value).__name__}")
    return max(-_SATURATION, min(_SATURATION, int(value)))


def code(name, value, names):
    """A code given by its number or by its name."""
    if isinstance(value, str):
        if value not in names:
            accepted = ", ".join(f"{key!r} ({number})" for key, number in names.items())
            raise ValueError(f"{name}={value!r} is not one of {accepted}")
        return names[value]
    return whole(name, value)


def number_list(name, value):
    """A list of whole numbers from a list, tuple or 1-D integer array."""
    if isinstance(value, (str, bytes)) or not hasattr(value, "__iter__"):
        raise TypeError(f"{name} must be a list of whole numbers, not {type(value).__name__}")
    if isinstance(value, np.ndarray) and value.ndim != 1:
        raise ValueError(f"{name} must be a flat list of whole numbers (an array of shape {value.shape} was given)")
    return [whole(f"{name} entry", item) for item in value]


def list_of_lists(name, value):
    if isinstance(value, (str, bytes)) or not hasattr(value, "__iter__"):
        raise TypeError(f"{name} must be a list of lists of whole numbers, not {type(value).__name__}")
    return [number_list(f"{name} entry", item) for item in value]


def unknown_keywords(function, given, known):
    unknown = sorted(set(given) - set(known))
    if unknown:
        raise TypeError(f"{function}() got an unexpected keyword argument {unknown[0]!r}; it takes "
                        + ", ".join(known))


def settings(function, given, known=SETTINGS):
    """The settings of run and simulate as the compiled part takes them."""
    unknown_keywords(function, given, known)
    out = {}
    for name, value in given.items():
        if value is None or name in GRID:
            continue
        if name in CODE_SETTINGS:
            out[name] = code(name, value, CODE_SETTINGS[name])
        elif name in LIST_SETTINGS:
            out[name] = number_list(name, value)
        elif name == "reserved":
            out[name] = list_of_lists(name, value)
        else:
            out[name] = whole(name, value)
    return out


def grid(given):
    return {name: whole(name, given[name]) for name in GRID if given.get(name) is not None}


def shard(value):
    """(K, N) from a pair or from the text "K/N"."""
    if value is None:
        return None
    if isinstance(value, str):
        parts = value.split("/")
        if len(parts) != 2 or not all(part.strip().isdigit() for part in parts):
            raise ValueError(f"shard={value!r} must be 'K/N' or (K, N) with 1 <= K <= N")
        return int(parts[0]), int(parts[1])
    if not isinstance(value, (tuple, list)) or len(value) != 2:
        raise TypeError(f"shard must be 'K/N' or a pair (K, N), not {type(value).__name__}")
    return whole("shard K", value[0]), whole("shard N", value[1])


def samples(name, value, scale, dimensions):
    """An array of the engine's 16-bit samples: integers as they are when they fit, floating
    point only with a scale, and no value that does not fit after it."""
    array = np.asarray(value)
    kind = array.dtype.kind
    if kind not in "iuf":
        raise TypeError(f"{name} must hold integer or floating-point numbers, not {array.dtype}")
    if array.ndim != dimensions:
        shape = "a 1-D series" if dimensions == 1 else "a 2-D array, one etalon per row"
        raise ValueError(f"{name} must be {shape} (an array of shape {array.shape} was given)")
    if array.size == 0:
        raise ValueError(f"{name} is empty (shape {array.shape})")
    if kind == "f" and not np.all(np.isfinite(array)):
        raise ValueError(f"{name} holds NaN or infinite values")
    if scale is None:
        if kind == "f":
            raise TypeError(f"{name} is floating-point ({array.dtype}): give scale=, the factor that turns its "
                            "values into the engine's 16-bit samples")
    else:
        array = np.rint(array.astype(np.float64) * scale)
    low, high = array.min(), array.max()
    if low < -32768 or high > 32767:
        scaled = "scaled " if scale is not None else ""
        raise ValueError(f"{name}: {scaled}values from {low} to {high} do not fit the engine's 16-bit samples "
                         "(-32768 ... 32767)" + ("" if scale is not None else "; give scale= to scale them"))
    return np.ascontiguousarray(array, dtype=np.int16)


def scale_factor(value):
    if value is None:
        return None
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise TypeError(f"scale must be a number, not {type(value).__name__}")
    value = float(value)
    if not np.isfinite(value) or value <= 0:
        raise ValueError(f"scale ({value}) must be a finite number above 0")
    return value
