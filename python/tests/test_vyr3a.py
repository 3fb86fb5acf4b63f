"""The vyr3a module against the tools it stands beside: captures the simulator and the
recorder wrote, debug records decoded as vyr3a-dbg decodes them, and simulate/replay equal
to the tools' own files. Runs with Debian's /usr/bin/python3 and pytest (tests: Python.Module)."""

import csv
import json
import os
import subprocess

import numpy as np
import pytest

import vyr3a

TOOLS = vyr3a._tool("sim").rsplit("/", 1)[0]


def tool(name, *args, **kw):
    return subprocess.run([os.path.join(TOOLS, "vyr3a-" + name)] + [str(a) for a in args], check=True,
                          capture_output=True, text=True, **kw)


@pytest.fixture(scope="module")
def sim_capture(tmp_path_factory):
    path = tmp_path_factory.mktemp("sim") / "run.cap"
    tool("sim", "-q", "-n", 12, "--record", path, "-o", path.parent / "report")
    return path


@pytest.fixture(scope="module")
def recorded_capture(tmp_path_factory):
    """The example frame loop through the recorder (libvyr3a_record)."""
    exe = os.environ.get("VYR3A_EXAMPLE_RECORDED")
    if not exe:
        pytest.skip("VYR3A_EXAMPLE_RECORDED names no recorded example")
    d = tmp_path_factory.mktemp("recorded")
    env = dict(os.environ, DEBUG_SYNC2A_RECORD="16", VYR3A_DUMP_DIR=str(d), VYR3A_LOG=str(d / "log"))
    subprocess.run([exe], check=True, env=env, capture_output=True)
    (cap,) = d.glob("*.vcap")
    return cap


def test_simulator_capture_holds_every_frame_and_its_arrays(sim_capture):
    c = vyr3a.Capture(sim_capture)
    assert c.version == 2
    assert [x["half"] for x in c.inits] == ["ae", "awb"]
    assert len(c.half("ae")) == 12 and len(c.half("awb")) == 12
    ae = c.half("ae")[0]["input"]["main_ch"]
    stats = ae["rAaoBuf"]["pAaoBuf"]
    assert stats.shape == (90, 120, 4) and stats.dtype == np.uint8
    table = ae["pPlineInfo"]["pEvSetting"]
    assert table.shape == (ae["pPlineInfo"]["u4IndexNum"], 3) and table.dtype == np.uint32
    cam = c.half("awb")[0]["input"]["rMainCam"]
    child = cam["pAaoBuf"]
    assert child.dtype == np.uint16
    assert child.shape == (5 * cam["u4ParentBlkNumY"], 5 * cam["u4ParentBlkNumX"], 4)
    assert cam["i4ParentBlkR"].shape == (25, 25) and cam["rCCM"].shape == (3, 3)


def test_replay_gives_the_recorded_outputs(sim_capture):
    c = vyr3a.Capture(sim_capture)
    r = vyr3a.replay(c)
    assert r.summary["reproduced"] and r.summary["ae_calls"] == 12
    recorded = [x["output"]["sub_ch"]["rResult"]["rEvSetting"]["u4Eposuretime"] for x in c.half("ae")]
    np.testing.assert_array_equal(r.frames["ae"]["sub.exposure_time"], recorded)
    gains = [x["output"]["rSubAwbGain"]["i4B"] for x in c.half("awb")]
    np.testing.assert_array_equal(r.frames["awb"]["sub.b"], gains)
    # The same numbers as the tool's own JSON.
    rows = json.loads(tool("replay", "--json", sim_capture).stdout)
    np.testing.assert_array_equal(r.frames["ae"]["main.pline_idx"], [x["ae"]["main"]["pline_idx"] for x in rows])


def test_simulate_equals_the_tools_files(tmp_path):
    out = tmp_path / "sim"
    tool("sim", "-q", "-n", 8, "--awb-method", 2, "-o", out)
    with open(out / "frames.csv", newline="") as f:
        rows = list(csv.reader(f))
    r = vyr3a.simulate(frames=8, awb_method=2)
    assert list(r.frames) == rows[0]
    for i, name in enumerate(rows[0]):
        np.testing.assert_array_equal(r.frames[name], np.array([float(x[i]) for x in rows[1:]]))
    # The same summary but for where the run's log went and how long it took.
    summary = json.loads((out / "summary.json").read_text())
    assert r.summary["log"] is None
    for s in (summary, r.summary):
        s.pop("log"), s.pop("wall_seconds")
    assert r.summary == summary
    kept = vyr3a.simulate(out=tmp_path / "kept", frames=3)
    assert os.path.exists(kept.summary["log"]) and len(kept.frames["frame"]) == 3


def test_decode_debug_as_vyr3a_dbg(sim_capture, tmp_path):
    tool("replay", "-q", "--save-debug", tmp_path, sim_capture)
    for kind in ("ae", "awb"):
        path = tmp_path / f"frame_000011_{kind}.bin"
        d = vyr3a.decode_debug(path.read_bytes())
        assert d["kind"] == kind
        assert d["fields"] == json.loads(tool("dbg", "--json", path).stdout)["fields"]
    with pytest.raises(ValueError):
        vyr3a.decode_debug(b"\0" * 100)


def test_recorded_capture_from_the_example_loop(recorded_capture):
    c = vyr3a.Capture(recorded_capture)
    assert c.version == 3 and c.dropped == (0, 0)
    assert c.properties["debug.sync2a.record"] == "16"
    assert [x["number"] for x in c.half("ae")] == list(range(6))
    assert all(x["rc"] == 0x05000000 for x in c.calls)
    assert {f["half"] for f in c.features} == {"ae", "awb"}
    for f in c.features:
        assert vyr3a.decode_debug(f["filled"])["kind"] == f["half"]
    r = vyr3a.replay(recorded_capture)
    assert r.summary["reproduced"] and r.summary["awb_calls"] == 6


def test_a_version_1_capture_still_reads_and_replays(tmp_path):
    packed = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "tools", "data", "capture_v1.cap.zst")
    path = tmp_path / "v1.cap"
    subprocess.run(["zstd", "-dq", packed, "-o", path], check=True)
    c = vyr3a.Capture(path)
    assert c.version == 1 and len(c.half("ae")) == len(c.half("awb")) == 2
    assert vyr3a.replay(c).summary["reproduced"]


def test_a_damaged_capture_is_refused(sim_capture, tmp_path):
    cut = tmp_path / "cut.cap"
    cut.write_bytes(sim_capture.read_bytes()[:5000])
    with pytest.raises(RuntimeError, match="truncated"):
        vyr3a.Capture(cut)
