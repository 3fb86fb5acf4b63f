"""libvyr3a from Python: captures, debug records, the simulator and the replay.

``Capture(path)`` reads a capture of any format version (tools/CAPTURE_FORMAT.md): its
properties, initialisation records and calls, each record a dict of its named fields and the
statistics numpy arrays. ``decode_debug(data)`` decodes an AE or AWB debug record with the
table vyr3a-dbg uses. ``load_tuning(path)`` and ``save_tuning(tuning, path)`` read and write
tuning files (tools/TUNING_FORMAT.md) with the tools' own reader and writer. ``simulate(...)``
and ``replay(capture, tuning=...)`` run vyr3a-sim and vyr3a-replay in a subprocess (the
library is a singleton bound to the process environment) and return the per-frame outputs as
numpy arrays and the summary as a dict.
"""

import csv
import json
import os
import shutil
import subprocess
import tempfile
import warnings

import numpy as np

from . import _native

try:
    from ._paths import TOOL_DIR  # written by the build: the tools of this build or install
except ImportError:  # pragma: no cover - a copy of the package without its generated file
    TOOL_DIR = None

__all__ = ["Capture", "decode_debug", "load_tuning", "save_tuning", "simulate", "replay", "Result", "ToolError",
           "TuningError", "TuningWarning"]


class ToolError(RuntimeError):
    """A tool run failed: its exit status and what it wrote to standard error."""

    def __init__(self, tool, status, stderr):
        super().__init__(f"{tool} exited with status {status}: {stderr.strip()}")
        self.tool, self.status, self.stderr = tool, status, stderr


class TuningError(ValueError):
    """A tuning the tools refuse; the message is their line, "FILE : KEY : why"."""


class TuningWarning(UserWarning):
    """A tuning value used as given though outside the guide's range: "FILE : KEY : warning: ..."."""


def _tuning_result(refusal, value, lines):
    if refusal is not None:
        raise TuningError(refusal)
    for line in lines:
        warnings.warn(line, TuningWarning, stacklevel=3)
    return value


def load_tuning(path):
    """Reads a tuning file with the tools' reader and returns it as a dict, keys in the file's
    order: {"format", "version", "source", "ae_init": {...}, "properties": {...}}, each record's
    fields under their C member names, arrays as lists. A file the tools refuse raises
    TuningError with their line; a value outside the guide's range gives a TuningWarning."""
    return _tuning_result(*_native.load_tuning(os.fspath(path)))


def _plain(value):
    """numpy integers and arrays in a tuning as the ints and lists JSON holds."""
    if isinstance(value, np.integer):
        return int(value)
    if isinstance(value, np.ndarray):
        return value.tolist()
    raise TypeError(f"{type(value).__name__} is not a tuning value")


def _tuning_file_text(tuning, name):
    """The text of a tuning file holding this mapping ("format" and "version" added when it
    names neither), checked by the tools' reader."""
    doc = dict(tuning)
    if "format" not in doc and "version" not in doc:
        doc = {"format": "vyr3a-tuning", "version": 1, **doc}
    try:
        text = json.dumps(doc, default=_plain)
    except (TypeError, ValueError) as e:
        raise TuningError(f"{name} : {e}") from None
    return _tuning_result(*_native.tuning_text(text, name))


def save_tuning(tuning, path):
    """Writes a tuning (a dict as load_tuning gives, complete or partial) to `path` as the tools
    write tuning files, after checking it with their reader: a tuning they would refuse raises
    TuningError and writes nothing. The file is written whole, then renamed into place."""
    path = os.fspath(path)
    text = _tuning_file_text(tuning, path)
    d = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(prefix=".tuning-", dir=d)
    try:
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(tmp, 0o666 & ~umask)  # as the tools create files, not mkstemp's 0600
        with os.fdopen(fd, "w") as f:
            f.write(text)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


class Capture:
    """A capture read whole.

    version      the format version (1 to 3)
    properties   {"debug.sync2a.NAME": "VALUE"} in force when recording
    inits        [{"half": "ae"|"awb", "record": {...}}] in file order
    calls        [{"half", "number", "rc", "input", "output"}] in file order; a version-1 or -2
                 frame gives an AE and an AWB call numbered by the frame (rc None); "input" or
                 "output" is None for a null pointer
    features     the feature-control calls (version 3): half, after_calls, cmd, rc, filled
    dropped      (AE, AWB) calls the recorder dropped
    """

    def __init__(self, path):
        d = _native.read_capture(os.fspath(path))
        self.path = os.fspath(path)
        self.version = d["version"]
        self.properties = d["properties"]
        self.inits = d["inits"]
        self.calls = d["calls"]
        self.features = d["features"]
        self.dropped = tuple(d["dropped"])

    def half(self, name):
        """The calls of one half ("ae" or "awb"), in order."""
        return [c for c in self.calls if c["half"] == name]

    def __len__(self):
        return len(self.calls)

    def __repr__(self):
        return f"Capture({self.path!r}: version {self.version}, {len(self.calls)} calls)"


def decode_debug(data):
    """An AE (280 bytes) or AWB (2 736 bytes) debug record as {"kind", "fields"}."""
    return _native.decode_debug(bytes(data))


class Result:
    """What a tool run gave: ``frames``, one numpy array per column, and ``summary``, a dict."""

    def __init__(self, frames, summary):
        self.frames = frames
        self.summary = summary

    def __repr__(self):
        n = len(next(iter(self.frames.values()))) if self.frames else 0
        return f"Result({n} frames, {len(self.frames)} columns)"


def _tool(name):
    """The path of vyr3a-NAME: $VYR3A_TOOLS, then the build's or install's own, then PATH."""
    for d in (os.environ.get("VYR3A_TOOLS"), TOOL_DIR):
        if d:
            p = os.path.join(d, "vyr3a-" + name)
            if os.access(p, os.X_OK):
                return p
    p = shutil.which("vyr3a-" + name)
    if p is None:
        raise FileNotFoundError(f"vyr3a-{name} not found (set VYR3A_TOOLS to the directory holding it)")
    return p


def _run(name, args):
    exe = _tool(name)
    r = subprocess.run([exe] + args, capture_output=True, text=True)
    return r


def _columns(rows, names):
    """numpy arrays per column: integers where every value is one, else floats, else text."""
    out = {}
    for i, n in enumerate(names):
        values = [row[i] for row in rows]
        try:
            out[n] = np.array([int(v) for v in values], dtype=np.int64)
        except ValueError:
            try:
                out[n] = np.array([float(v) for v in values], dtype=np.float64)
            except ValueError:
                out[n] = np.array(values, dtype=str)
    return out


def _report(out):
    """A report directory's frames.csv as numpy arrays and its summary.json as a dict."""
    with open(os.path.join(out, "frames.csv"), newline="") as f:
        rows = list(csv.reader(f))
    with open(os.path.join(out, "summary.json")) as f:
        summary = json.load(f)
    return _columns(rows[1:], rows[0]), summary


def _tuning_args(tuning, tmp):
    """--tuning FILE for each of a path, a mapping or a list of them, in order (later ones win).
    Each is checked first with the tools' reader (a refusal raises TuningError before any run);
    a mapping is written to TMP/tuning-N.json, the file the tool is given."""
    if tuning is None:
        return []
    items = list(tuning) if isinstance(tuning, (list, tuple)) else [tuning]
    args = []
    for n, t in enumerate(items, 1):
        if hasattr(t, "keys"):
            path = os.path.join(tmp, f"tuning-{n}.json")
            save_tuning(t, path)
        else:
            path = os.fspath(t)
            load_tuning(path)
        args += ["--tuning", path]
    return args


def simulate(out=None, tuning=None, **options):
    """Runs vyr3a-sim with these options (frames=300, rig="tele", scene="studio", ...; a
    True value is a flag, underscores become dashes) and returns its frames.csv as numpy arrays
    and its summary.json as a dict. `tuning` is a tuning file's path, a mapping as load_tuning
    gives (complete or partial) or a list of them, applied in order over the rig's (repeated
    --tuning). The report directory is `out` when given; otherwise a temporary one that is
    removed afterwards (the summary's "log" is then None)."""
    with tempfile.TemporaryDirectory(prefix="vyr3a-sim-") as tmp:
        keep = out is not None
        out = os.fspath(out) if keep else os.path.join(tmp, "report")
        args = ["-q", "-o", out] + _tuning_args(tuning, tmp)
        for k, v in options.items():
            flag = "--" + k.replace("_", "-")
            if v is True:
                args.append(flag)
            elif v is not False and v is not None:
                args += [flag] + ([str(x) for x in v] if isinstance(v, (list, tuple)) else [str(v)])
        r = _run("sim", args)
        if r.returncode != 0:
            raise ToolError("vyr3a-sim", r.returncode, r.stderr)
        frames, summary = _report(out)
        if not keep and "log" in summary:
            summary["log"] = None
    return Result(frames, summary)


def _flatten(prefix, value, into):
    if isinstance(value, dict):
        for k, v in value.items():
            _flatten(f"{prefix}.{k}" if prefix else k, v, into)
    elif isinstance(value, list):
        for i, v in enumerate(value):
            _flatten(f"{prefix}.{i}", v, into)
    else:
        into[prefix] = value


def replay(capture, tuning=None, out=None):
    """Replays a capture (a path or a Capture) through the library.

    Without `tuning`: vyr3a-replay --verify. Returns one numpy array per output field, by half
    ("ae" and "awb": each a dict of arrays keyed like "main.exposure_time"; versions 1 and 2
    give "frame" arrays), and the summary: calls or frames replayed and whether every one
    reproduced the recorded outputs.

    With `tuning` (a tuning file's path, a mapping as load_tuning gives, or a list of them,
    applied in order over the capture's own as repeated --tuning): the what-if replay,
    vyr3a-replay --tuning ... -o DIR, of a capture of frames (versions 1 and 2). Returns its
    frames.csv as numpy arrays (the recorded outputs A against the new ones B, per frame) and
    its summary.json as a dict. The report directory is `out` when given, else a temporary one.
    """
    path = capture.path if isinstance(capture, Capture) else os.fspath(capture)
    if out is not None and tuning is None:
        raise ValueError("replay: out= is the what-if report's directory, written only under a tuning")
    if tuning is not None:
        with tempfile.TemporaryDirectory(prefix="vyr3a-replay-") as tmp:
            report = os.fspath(out) if out is not None else os.path.join(tmp, "report")
            r = _run("replay", _tuning_args(tuning, tmp) + ["-o", report, path])
            if r.returncode != 0:
                raise ToolError("vyr3a-replay", r.returncode, r.stderr)
            frames, summary = _report(report)
        return Result(frames, summary)
    r = _run("replay", ["--json", "--verify", path])
    if r.returncode not in (0, 3):
        raise ToolError("vyr3a-replay", r.returncode, r.stderr)
    records = json.loads(r.stdout)
    halves = {"ae": [], "awb": []}
    for rec in records:
        if "half" in rec:  # version 3: one call per record
            flat = {}
            _flatten("", {k: v for k, v in rec.items() if k not in ("half", rec["half"])}, flat)
            _flatten("", rec.get(rec["half"], {}), flat)
            halves[rec["half"]].append(flat)
        else:  # versions 1 and 2: a frame of both halves
            for h in ("ae", "awb"):
                flat = {"frame": rec["frame"]}
                _flatten("", rec[h], flat)
                halves[h].append(flat)
    arrays = {}
    for h, rows in halves.items():
        keys = []
        for row in rows:
            keys += [k for k in row if k not in keys]
        arrays[h] = {k: np.array([row.get(k, 0) for row in rows], dtype=np.int64) for k in keys}
    summary = {
        "version": Capture(path).version if not isinstance(capture, Capture) else capture.version,
        "ae_calls": len(halves["ae"]),
        "awb_calls": len(halves["awb"]),
        "reproduced": r.returncode == 0,
        "messages": [line for line in r.stderr.splitlines() if line],
    }
    return Result(arrays, summary)
