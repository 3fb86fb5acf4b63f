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
    # The recorder's calls are not replayed under a tuning: the tool's refusal, nothing run.
    with pytest.raises(vyr3a.ToolError, match="version-3 capture"):
        vyr3a.replay(recorded_capture, tuning={"awb_init": {"SyncMode": 3}})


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


# ---- tuning files ----


def tool_line(name, *args):
    """The one line a tool prints on standard error for a tuning, its name taken off."""
    r = subprocess.run([os.path.join(TOOLS, "vyr3a-" + name)] + [str(a) for a in args], capture_output=True,
                       text=True)
    return r.returncode, [line.split(": ", 1)[1] for line in r.stderr.splitlines() if line.startswith("vyr3a-")]


@pytest.fixture(scope="module")
def rig_tuning(tmp_path_factory):
    path = tmp_path_factory.mktemp("tuning") / "rig.json"
    tool("sim", "--write-tuning", path)
    return path


def test_load_and_save_give_back_the_file_the_simulator_writes(rig_tuning, tmp_path):
    t = vyr3a.load_tuning(rig_tuning)
    assert list(t)[:3] == ["format", "version", "source"]
    assert isinstance(t["awb_init"]["rPPTuning"]["u4YLowTh"], int)
    assert len(t["ae_init"]["i4NoiseRatio"]) == 2 and len(t["ae_init"]["i4NoiseRatio"][1]) == 30
    again = tmp_path / "again.json"
    vyr3a.save_tuning(t, again)
    assert again.read_bytes() == rig_tuning.read_bytes()
    # numpy values are written as the integers they hold; a partial tuning gets its header.
    part = tmp_path / "part.json"
    vyr3a.save_tuning({"awb_init": {"BlendTh": np.array([1, 2, 3, 4], dtype=np.int32)}}, part)
    assert vyr3a.load_tuning(part) == {"format": "vyr3a-tuning", "version": 1, "awb_init": {"BlendTh": [1, 2, 3, 4]}}


HEAD = '{"format": "vyr3a-tuning", "version": 1, '
REFUSED = [
    # (the file's text, what the tools' line says)
    (HEAD + '"awb_init": {"rPPTuning": {"u4YLowThh": 4}}}', "awb_init.rPPTuning.u4YLowThh : unknown key"),
    (HEAD + '"ae_init": {"u4CamNum": 2}}', "ae_init.u4CamNum : unknown key"),
    (HEAD + '"awb_init": {"SyncMode": "2"}}', "awb_init.SyncMode : must be an integer, not a string"),
    (HEAD + '"awb_init": {"SyncMode": 1.5}}', "awb_init.SyncMode : must be an integer, not a number with a fraction"),
    (HEAD + '"awb_init": {"BlendTh": [1, 2, 3]}}', "awb_init.BlendTh : must be an array of 4 integers"),
    (HEAD + '"awb_init": {"rWPTuning": {"WP_area_hit_ratio": 256}}}', "256 does not fit uint8_t (0 to 255)"),
    (HEAD + '"ae_init": {"i4NoiseRatio": [[0], [0]]}}', "ae_init.i4NoiseRatio[0] : must be an array of 30"),
    ('{"format": "vyr3a-tuning", "version": 2}', "version : 2 is newer than this tool reads (1)"),
    (HEAD + '"awb_init": {"SyncMode": 1, "SyncMode": 2}}', "awb_init.SyncMode : given twice"),
    (HEAD + '"awb_init": ', "malformed JSON at byte"),
    ('{"format": "vyr3a-tune", "version": 1}', 'format : must be "vyr3a-tuning"'),
]


@pytest.mark.parametrize("text,says", REFUSED)
def test_a_refused_tuning_raises_the_tools_line(text, says, tmp_path):
    path = tmp_path / "t.json"
    path.write_text(text)
    status, lines = tool_line("sim", "-q", "-n", 1, "-o", tmp_path / "r", "--tuning", path)
    assert status == 2 and len(lines) == 1 and says in lines[0]
    with pytest.raises(vyr3a.TuningError) as e:
        vyr3a.load_tuning(path)
    assert str(e.value) == lines[0]
    if '"awb_init": {"SyncMode": 1, "SyncMode"' not in text and text.endswith("}"):
        # The same mapping refused on saving, before anything is written.
        out = tmp_path / "out.json"
        with pytest.raises(vyr3a.TuningError) as e:
            vyr3a.save_tuning(json.loads(text), out)
        assert str(e.value) == lines[0].replace(str(path), str(out)) and not out.exists()


def test_a_value_outside_the_guide_warns_as_the_tools_do(tmp_path):
    path = tmp_path / "t.json"
    path.write_text(HEAD + '"awb_init": {"rPPTuning": {"u4YLowTh": 129}}}')
    _, lines = tool_line("sim", "-q", "-n", 1, "-o", tmp_path / "r", "--tuning", path)
    with pytest.warns(vyr3a.TuningWarning) as w:
        t = vyr3a.load_tuning(path)
    assert [str(x.message) for x in w] == lines and "used as given" in lines[0]
    assert t["awb_init"]["rPPTuning"]["u4YLowTh"] == 129
    with pytest.warns(vyr3a.TuningWarning, match="u4YLowTh : warning: 129 is outside"):
        vyr3a.save_tuning(t, tmp_path / "saved.json")


@pytest.fixture(scope="module")
def own_tuning(sim_capture):
    path = sim_capture.parent / "own.json"
    tool("replay", sim_capture, "--write-tuning", path)
    return path


def test_replay_under_the_captures_own_tuning_changes_nothing(sim_capture, own_tuning, tmp_path):
    r = vyr3a.replay(sim_capture, tuning=own_tuning)
    assert r.summary["summary"]["frames"] == 12 and r.summary["summary"]["frames_changed"] == 0
    assert r.summary["tuning_changed"] == []
    # Equal to the tool's own report of the same replay.
    tool("replay", "--tuning", own_tuning, "-o", tmp_path / "report", sim_capture)
    frames, summary = vyr3a._report(tmp_path / "report")
    assert r.summary == summary
    assert list(r.frames) == list(frames)
    for name in frames:
        np.testing.assert_array_equal(r.frames[name], frames[name])
    np.testing.assert_array_equal(r.frames["b_sub_exp"], r.frames["a_sub_exp"])
    assert r.frames["a_path"].dtype.kind == "U"


def test_one_awb_key_changes_awb_outputs_and_leaves_ae_alone(sim_capture, own_tuning):
    own = vyr3a.load_tuning(own_tuning)
    low = own["awb_init"]["rPPTuning"]["u4YLowTh"]
    r = vyr3a.replay(vyr3a.Capture(sim_capture), tuning=[own_tuning, {"awb_init": {"rPPTuning": {"u4YLowTh": 120}}}])
    assert low != 120
    assert r.summary["tuning_changed"] == [f"awb_init.rPPTuning.u4YLowTh: {low} -> 120"]
    assert r.summary["summary"]["frames_changed"] > 0
    assert any((r.frames[f"b_sub_wb_{c}"] != r.frames[f"a_sub_wb_{c}"]).any() for c in "rgb")
    for k in ("exp", "afe", "isp"):
        np.testing.assert_array_equal(r.frames[f"b_sub_{k}"], r.frames[f"a_sub_{k}"])
    assert (r.frames["sub_exposure_ev"] == 0).all()


def test_simulate_under_a_partial_tuning(tmp_path):
    r = vyr3a.simulate(frames=4, tuning={"awb_init": {"SyncMode": 3}})
    assert any(line.startswith("awb_init.SyncMode: ") for line in r.summary["tuning_changed"])
    assert len(r.frames["frame"]) == 4
    with pytest.raises(vyr3a.TuningError, match="unknown key"):
        vyr3a.simulate(frames=4, tuning={"awb_init": {"Sync_Mode": 3}})
