"""The test bench of the Python module: the mirokel-cli of the same build, run on the same
settings, and a conversion of results to plain JSON values for comparisons."""

import json
import os
import subprocess

import numpy as np
import pytest

import mirokel

# Every time the program records is this one, in the module and in mirokel-cli alike.
FIXED_EPOCH = "1700000000"


@pytest.fixture(autouse=True)
def fixed_time(monkeypatch):
    monkeypatch.setenv("SOURCE_DATE_EPOCH", FIXED_EPOCH)


def cli_path():
    path = os.environ.get("MIROKEL_CLI")
    if not path:
        pytest.skip("MIROKEL_CLI names no mirokel-cli (run the tests through ctest)")
    return path


def cli(*args):
    """mirokel-cli with these arguments: (exit status, standard output, standard error)."""
    env = dict(os.environ, SOURCE_DATE_EPOCH=FIXED_EPOCH)
    done = subprocess.run([cli_path(), *map(str, args)], capture_output=True, text=True, env=env, timeout=600)
    return done.returncode, done.stdout, done.stderr


def cli_json_lines(*args):
    status, out, err = cli(*args)
    assert status == 0, err
    return [json.loads(line) for line in out.splitlines()]


def cli_options(settings):
    """The module's keyword arguments as mirokel-cli's options."""
    options = []
    for name, value in settings.items():
        if isinstance(value, str):
            value = mirokel._arguments.CODE_SETTINGS[name][value]
        if name == "reserved":
            value = ";".join(",".join(map(str, subset)) for subset in value)
        elif isinstance(value, (list, tuple)):
            value = ",".join(map(str, value))
        options += ["--" + name.replace("_", "-"), str(value)]
    return options


def plain(value):
    """Arrays as lists, recursively: what the JSON of the same result holds."""
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, dict):
        return {key: plain(item) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    return value
