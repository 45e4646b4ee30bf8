"""The Python module against moxinfo: same facts, same reports, Python's kinds of error."""

import concurrent.futures
import errno
import json
import os
import pathlib
import resource
import shutil
import subprocess

import pytest

import moxsdk

ROOT = pathlib.Path(__file__).resolve().parents[2]
MOXINFO = os.environ.get("MOXSDK_MOXINFO", str(ROOT / "build-python" / "bin" / "moxinfo"))
SAMPLES = sorted((ROOT / "examples").glob("*.mox")) + sorted((ROOT / "tests" / "fixtures").glob("*.mox"))


def moxinfo(*args):
    return subprocess.run([MOXINFO, *args], capture_output=True, check=False)


def moxinfo_json(path):
    return json.loads(moxinfo("--json", os.fspath(path)).stdout)


def readable(path):
    return moxinfo_json(path)["ok"]


@pytest.fixture(scope="session")
def expected():
    return {path: moxinfo_json(path) for path in SAMPLES}


@pytest.mark.parametrize("path", SAMPLES, ids=lambda p: p.name)
def test_info_is_what_moxinfo_json_says(path, expected):
    want = expected[path]
    if want["ok"]:
        assert moxsdk.info(str(path)) == want
    else:
        with pytest.raises(moxsdk.MoxError) as raised:
            moxsdk.info(str(path))
        assert (raised.value.code, raised.value.text) == (want["error"]["code"], want["error"]["text"])
        assert str(raised.value) == want["error"]["text"]


@pytest.mark.parametrize("path", [p for p in SAMPLES if readable(p)], ids=lambda p: p.name)
def test_report_is_what_moxinfo_prints(path):
    assert moxsdk.report(path) == moxinfo(os.fspath(path)).stdout.decode()
    raw = moxsdk.report(path, raw=True)
    assert raw == moxinfo("--raw", os.fspath(path)).stdout.decode()
    assert "\r\n" in raw


def test_thumbnail_is_the_scene_picture(expected):
    for path in SAMPLES:
        facts = expected[path]
        if not facts["ok"]:
            continue
        picture = moxsdk.thumbnail(path)
        if facts["thumbnail"] is None:
            assert picture is None, path
            continue
        width, height, channels, pixels = picture
        assert (width, height, channels) == tuple(facts["thumbnail"][k] for k in ("width", "height", "channels"))
        assert isinstance(pixels, bytes) and len(pixels) == width * height * channels


def test_every_kind_of_path_names_the_same_file(tmp_path):
    sample = ROOT / "examples" / "scene-v7-binary.mox"
    local = tmp_path / "scene.mox"
    shutil.copyfile(sample, local)
    kinds = {"str": str(local), "bytes": os.fsencode(local), "PathLike": local}
    for kind, path in kinds.items():
        assert moxsdk.info(path) == moxinfo_json(local), kind


def test_a_name_that_is_not_utf8_keeps_its_bytes(tmp_path):
    name = os.fsencode(tmp_path) + b"/sc\xe8ne.mox"
    shutil.copyfile(ROOT / "examples" / "scene-v5.mox", name)
    want = json.loads(moxinfo("--json", os.fsdecode(name)).stdout)
    assert "pathBytes" in want
    assert moxsdk.info(name) == want
    assert moxsdk.info(os.fsdecode(name)) == want


@pytest.mark.parametrize(
    "make, kind, number",
    [
        (lambda d: d / "missing.mox", FileNotFoundError, errno.ENOENT),
        (lambda d: d, IsADirectoryError, errno.EISDIR),
        (lambda d: d / "missing" / "below.mox", FileNotFoundError, errno.ENOENT),
    ],
    ids=["missing file", "folder", "missing folder"],
)
def test_what_the_system_refuses_is_its_oserror(tmp_path, make, kind, number):
    path = make(tmp_path)
    for call in (moxsdk.info, moxsdk.report, moxsdk.thumbnail):
        with pytest.raises(kind) as raised:
            call(path)
        error = raised.value
        assert isinstance(error, moxsdk.MoxError)
        assert (error.errno, error.filename) == (number, os.fspath(path))
        assert (error.code, error.text) == (3, os.strerror(number))
        assert error.text == moxinfo_json(path)["error"]["text"]


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads every file")
def test_a_file_without_read_permission_is_a_permission_error(tmp_path):
    path = tmp_path / "locked.mox"
    shutil.copyfile(ROOT / "examples" / "scene-v5.mox", path)
    path.chmod(0)
    with pytest.raises(PermissionError) as raised:
        moxsdk.info(path)
    assert raised.value.code == 3


def test_a_path_of_another_type_is_a_type_error():
    for wrong in (None, 3, ["x.mox"]):
        with pytest.raises(TypeError):
            moxsdk.info(wrong)


def test_a_name_with_a_nul_byte_is_refused_not_cut_short(tmp_path):
    shutil.copyfile(ROOT / "examples" / "scene-v5.mox", tmp_path / "a")
    for path in (str(tmp_path / "a") + "\0b.mox", os.fsencode(tmp_path / "a") + b"\0b.mox"):
        with pytest.raises(ValueError):
            moxsdk.info(path)


def test_an_empty_name_is_what_moxinfo_says_of_it():
    want = moxinfo_json("")["error"]
    with pytest.raises(moxsdk.MoxError) as raised:
        moxsdk.info("")
    assert (raised.value.code, raised.value.text) == (want["code"], want["text"])


def test_mox_error_is_an_exception_with_code_and_text():
    error = moxsdk.MoxError(0, "Corrupted or invalid file.")
    assert isinstance(error, Exception) and not isinstance(error, OSError)
    assert (error.code, error.text, str(error)) == (0, "Corrupted or invalid file.", "Corrupted or invalid file.")


def test_reading_never_writes(tmp_path):
    for sample in SAMPLES:
        copy = tmp_path / sample.name
        shutil.copyfile(sample, copy)
        os.utime(copy, ns=(1_000_000_000, 1_000_000_000))
        for call in (moxsdk.info, moxsdk.report, moxsdk.thumbnail):
            try:
                call(copy)
            except moxsdk.MoxError:
                pass
        assert copy.read_bytes() == sample.read_bytes(), sample.name
        assert copy.stat().st_mtime_ns == 1_000_000_000, sample.name


def facts_or_error(path):
    try:
        return moxsdk.info(path), moxsdk.report(path, raw=True), moxsdk.thumbnail(path)
    except moxsdk.MoxError as error:
        return error.code, error.text


def test_threads_reading_different_files_at_once_agree_with_one_thread():
    files = SAMPLES * 20
    alone = [facts_or_error(path) for path in files]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        together = list(pool.map(facts_or_error, files))
    assert together == alone


def test_reading_many_files_keeps_memory_bounded():
    sample = ROOT / "examples" / "scene-v7-binary.mox"
    moxsdk.info(sample)
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for _ in range(2000):
        moxsdk.info(sample)
    grown_kib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
    assert grown_kib < 16 * 1024


def test_the_module_describes_itself():
    assert moxsdk.__version__ in moxinfo("--version").stdout.decode()
    for name in ("info", "report", "thumbnail", "MoxError"):
        assert getattr(moxsdk, name).__doc__
    stubs = pathlib.Path(moxsdk.__file__).with_name("moxsdk.pyi")
    assert stubs.is_file()
