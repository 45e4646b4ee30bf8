"""moxsdk.open against moxdump --json and moxsdk.convert against moxconvert."""

import base64
import codecs
import concurrent.futures
import json
import math
import os
import pathlib
import resource
import shutil
import struct
import subprocess

import pytest

import moxsdk

ROOT = pathlib.Path(__file__).resolve().parents[2]
BIN = ROOT / "build-python" / "bin"
MOXDUMP = os.environ.get("MOXSDK_MOXDUMP", str(BIN / "moxdump"))
MOXCONVERT = os.environ.get("MOXSDK_MOXCONVERT", str(BIN / "moxconvert"))
SAMPLES = sorted((ROOT / "examples").glob("*.mox")) + sorted((ROOT / "tests" / "fixtures").glob("*.mox"))
LOCKED = sorted((ROOT / "tests" / "fixtures").glob("locked-*.mox"))
PASSWORD = "fixture password"
ARRAY_FORMATS = {"b": "?", "c": "b", "h": "h", "i": "i", "l": "q", "f": "f", "d": "d"}
# The members of info() that say how a file was written rather than what it holds.
WRITING = ("path", "format", "creator", "creationTime")

# moxdump shows UTF-8 as it is and every other byte as the character of its value.
codecs.register_error("moxdump", lambda e: (e.object[e.start : e.end].decode("latin-1"), e.end))


def run(tool, *args, password=None):
    env = {k: v for k, v in os.environ.items() if k != "MOX_PASSWORD"}
    if password is not None:
        env["MOX_PASSWORD"] = password
    return subprocess.run([tool, *map(os.fspath, args)], capture_output=True, check=False, env=env)


def moxdump_json(path, password=None):
    result = run(MOXDUMP, "--json", path, password=password)
    return result.returncode, json.loads(result.stdout) if result.returncode == 0 else result.stderr.decode()


def dumped_text(text):
    return text.encode("utf-8", "surrogateescape").decode("utf-8", "moxdump")


def dumped_number(x):
    if math.isnan(x):
        return "nan"
    return ("inf" if x > 0 else "-inf") if math.isinf(x) else x


def dumped_value(code, value):
    if code in ARRAY_FORMATS:
        assert isinstance(value, memoryview) and value.readonly and value.format == ARRAY_FORMATS[code]
        return [code, [dumped_number(x) if code in "fd" else x for x in value.tolist()]]
    if code in "CS":
        return [code, dumped_text(value)]
    if code in "FD":
        return [code, dumped_number(value)]
    if code == "R":
        return [code, base64.b64encode(value).decode()]
    if code == "a":
        return [code, [dumped_text(t) for t in value]]
    if code == "?":
        assert value is None
        return [code, ""]
    assert isinstance(value, int), code
    return [code, value]


def walked_fields(fields):
    out = []
    for field in fields:
        assert len(field.types) == len(field.values)
        item = {"name": dumped_text(field.name), "values": [dumped_value(c, v) for c, v in zip(field.types, field.values)]}
        if field.has_block:
            item["block"] = walked_fields(field.children)
        else:
            assert field.children == []
        out.append(item)
    return out


def walked(file):
    return {
        "format": file.format,
        "version": file.version,
        "bigEndian": file.big_endian,
        "headerExtension": walked_fields(file.header_extension),
        "sections": [{"version": s.version, "fields": walked_fields(s.fields)} for s in file],
    }


def single_precision(x):
    return x if isinstance(x, str) else struct.unpack("f", struct.pack("f", x))[0]


def narrowed(dump):
    """The dump with float values as the 32-bit floats they were (moxdump prints them short)."""
    for field in dump:
        for value in field["values"]:
            if value[0] == "F":
                value[1] = single_precision(value[1])
            elif value[0] == "f":
                value[1] = [single_precision(x) for x in value[1]]
        narrowed(field.get("block", []))
    return dump


def expected_walk(path, password=None):
    status, dump = moxdump_json(path, password)
    if status != 0:
        return None, dump
    narrowed(dump["headerExtension"])
    for section in dump["sections"]:
        narrowed(section["fields"])
    return dump, None


def walk_or_error(path, password=None):
    try:
        with moxsdk.open(path, password=password) as file:
            return walked(file)
    except moxsdk.MoxError as error:
        return error.text


@pytest.mark.parametrize("path", SAMPLES, ids=lambda p: p.name)
def test_walking_a_file_equals_moxdump_json(path):
    want, failure = expected_walk(path)
    if want is not None:
        with moxsdk.open(path) as file:
            assert walked(file) == want
    else:
        # moxdump says "moxdump: FILE: REASON"; the module raises REASON.
        assert walk_or_error(path) == failure.rstrip("\n").split(": ", 2)[2]


@pytest.mark.parametrize("path", LOCKED, ids=lambda p: p.name)
def test_a_locked_file_opens_with_its_password(path):
    want, _ = expected_walk(path, PASSWORD)
    assert want is not None
    with moxsdk.open(path, password=PASSWORD) as file:
        assert file.encrypted
        assert walked(file) == want
    with pytest.raises(moxsdk.MoxError):
        walked(moxsdk.open(path, password="wrong"))


def test_arrays_are_memoryviews_that_outlive_the_file():
    with moxsdk.open(ROOT / "examples" / "scene-v7-binary.mox") as file:
        arrays = []
        pending = [f for s in file for f in s.fields]
        while pending:
            field = pending.pop()
            arrays += [v for v in field.values if isinstance(v, memoryview)]
            pending += field.children
    assert arrays and {a.format for a in arrays} <= set(ARRAY_FORMATS.values())
    assert all(a.readonly and a.itemsize == struct.calcsize(a.format) for a in arrays)
    assert all(len(a.tobytes()) == a.nbytes for a in arrays)
    with pytest.raises(TypeError):
        arrays[0][0] = 0


def test_a_closed_file_raises_value_error_and_a_section_read_before_stays():
    file = moxsdk.open(ROOT / "examples" / "scene-v7-binary.mox")
    read = file.sections[0]
    fields = read.fields
    unread = moxsdk.open(ROOT / "examples" / "scene-v5.mox")
    section = unread.sections[0]
    file.close()
    unread.close()
    file.close()
    assert file.closed and "closed" in repr(file)
    for use in (lambda: file.sections, lambda: file.version, lambda: list(file), lambda: section.fields):
        with pytest.raises(ValueError):
            use()
    assert read.fields[0].name == fields[0].name
    with moxsdk.open(ROOT / "examples" / "scene-v5.mox") as file:
        assert not file.closed
    assert file.closed


@pytest.mark.parametrize(
    "make, kind",
    [(lambda d: d / "missing.mox", FileNotFoundError), (lambda d: d, IsADirectoryError)],
    ids=["missing file", "folder"],
)
def test_open_raises_what_the_system_says(tmp_path, make, kind):
    with pytest.raises(kind) as raised:
        moxsdk.open(make(tmp_path))
    assert isinstance(raised.value, moxsdk.MoxError) and raised.value.code == 3


def test_walking_never_writes(tmp_path):
    for sample in SAMPLES:
        copy = tmp_path / sample.name
        shutil.copyfile(sample, copy)
        os.utime(copy, ns=(1_000_000_000, 1_000_000_000))
        walk_or_error(copy)
        walk_or_error(copy, PASSWORD)
        assert copy.read_bytes() == sample.read_bytes(), sample.name
        assert copy.stat().st_mtime_ns == 1_000_000_000, sample.name


def without_writing(facts, also=()):
    return {k: v for k, v in facts.items() if k not in WRITING + also}


def without_identification(dump):
    """A dump without the fields each writing makes afresh."""
    fresh = {"FileId", "CreationTime", "CreationTimeStamp"}
    return [dict(f, block=without_identification(f.get("block", []))) for f in dump if f["name"] not in fresh]


def comparable(path):
    dump = moxdump_json(path)[1]
    dump["headerExtension"] = without_identification(dump["headerExtension"])
    for section in dump["sections"]:
        section["fields"] = without_identification(section["fields"])
    return dump


def converts_to_ascii(path):
    return run(MOXCONVERT, "--ascii", path, os.devnull).returncode == 0


ROUND_TRIP = [p for p in SAMPLES if p not in LOCKED and converts_to_ascii(p)]


@pytest.mark.filterwarnings("ignore:.*version 7.0 is written as 7.1")
@pytest.mark.parametrize("path", ROUND_TRIP, ids=lambda p: p.name)
def test_a_round_trip_keeps_the_facts_and_writes_what_moxconvert_writes(tmp_path, path):
    ascii_file, binary_file = tmp_path / "a.mox", tmp_path / "b.mox"
    moxsdk.convert(path, ascii_file, ascii=True)
    moxsdk.convert(os.fsencode(ascii_file), str(binary_file), ascii=False)
    assert moxsdk.info(ascii_file)["format"] == "ASCII"
    assert moxsdk.info(binary_file)["format"] == "Binary"
    # A version the writer does not keep is written as the nearest one it keeps.
    with moxsdk.open(path) as file:
        changed = ("version",) if file.version not in (5800, 6100, 7100, 7200) else ()
    assert without_writing(moxsdk.info(binary_file), changed) == without_writing(moxsdk.info(path), changed)
    for options, kwargs in [
        (["--ascii"], {"ascii": True}),
        (["--binary", "--no-compress"], {"compress": False}),
        (["--file-version", "7200"], {"ascii": None, "version": 7200}),
        (["--binary", "--file-version", "7100", "--compress"], {"version": 7100, "compress": True}),
    ]:
        by_tool, by_module = tmp_path / "tool.mox", tmp_path / "module.mox"
        assert run(MOXCONVERT, *options, path, by_tool).returncode == 0
        moxsdk.convert(path, by_module, **kwargs)
        assert comparable(by_module) == comparable(by_tool), options


def test_a_version_the_writer_does_not_keep_is_refused_as_moxconvert_refuses_it(tmp_path):
    dst = tmp_path / "out.mox"
    tool = run(MOXCONVERT, "--file-version", "7000", SAMPLES[0], dst).stderr.decode()
    with pytest.raises(ValueError) as raised:
        moxsdk.convert(ROOT / "examples" / "scene-v5.mox", dst, version=7000)
    assert str(raised.value) == "version 7000: the writer keeps only the versions 5800, 6100, 7100 and 7200"
    assert str(raised.value).split(": ", 1)[1] in tool
    assert not dst.exists()


def test_a_changed_version_is_told_by_a_warning(tmp_path):
    with pytest.warns(UserWarning, match="written as 7.1"):
        moxsdk.convert(ROOT / "tests" / "fixtures" / "scene-v70.mox", tmp_path / "out.mox")


def test_a_failed_conversion_leaves_no_dst_and_the_old_dst_whole(tmp_path):
    dst = tmp_path / "out.mox"
    # Damaged input, and a thumbnail larger than ASCII can carry.
    for src, kwargs in [(ROOT / "examples" / "damaged.mox", {}), (ROOT / "examples" / "scene-v7-binary.mox", {"ascii": True})]:
        with pytest.raises(moxsdk.MoxError) as raised:
            moxsdk.convert(src, dst, **kwargs)
        assert not isinstance(raised.value, OSError)
        assert list(tmp_path.iterdir()) == []
    dst.write_bytes(b"old")
    with pytest.raises(moxsdk.MoxError) as raised:
        moxsdk.convert(ROOT / "examples" / "damaged.mox", dst)
    assert raised.value.text.startswith("cannot read ")
    assert dst.read_bytes() == b"old" and list(tmp_path.iterdir()) == [dst]


def test_a_conversion_keeps_the_source_and_the_permissions_of_a_replaced_dst(tmp_path):
    src = tmp_path / "in.mox"
    shutil.copyfile(ROOT / "examples" / "scene-v5.mox", src)
    os.utime(src, ns=(1_000_000_000, 1_000_000_000))
    dst = tmp_path / "out.mox"
    dst.write_bytes(b"old")
    dst.chmod(0o640)
    link = tmp_path / "link.mox"
    link.symlink_to(dst)
    moxsdk.convert(src, link, ascii=True)
    assert link.is_symlink() and (dst.stat().st_mode & 0o777) == 0o640
    assert moxsdk.info(dst)["format"] == "ASCII"
    assert src.read_bytes() == (ROOT / "examples" / "scene-v5.mox").read_bytes()
    assert src.stat().st_mtime_ns == 1_000_000_000


@pytest.mark.parametrize(
    "make, kind",
    [
        (lambda d: (d / "missing.mox", d / "out.mox"), FileNotFoundError),
        (lambda d: (ROOT / "examples" / "scene-v5.mox", d), IsADirectoryError),
        (lambda d: (ROOT / "examples" / "scene-v5.mox", d / "missing" / "out.mox"), FileNotFoundError),
    ],
    ids=["missing src", "dst a folder", "dst in a missing folder"],
)
def test_conversion_errors_are_mox_errors_and_what_the_system_says(tmp_path, make, kind):
    src, dst = make(tmp_path)
    with pytest.raises(kind) as raised:
        moxsdk.convert(src, dst)
    error = raised.value
    assert isinstance(error, moxsdk.MoxError) and error.text == os.strerror(error.errno)
    assert error.filename == os.fspath(src if kind is FileNotFoundError and not src.exists() else dst)


@pytest.mark.skipif(os.geteuid() == 0, reason="root writes into every folder")
def test_a_folder_without_write_permission_is_a_permission_error(tmp_path):
    folder = tmp_path / "locked"
    folder.mkdir()
    folder.chmod(0o500)
    with pytest.raises(PermissionError) as raised:
        moxsdk.convert(ROOT / "examples" / "scene-v5.mox", folder / "out.mox")
    assert raised.value.filename == os.fspath(folder / "out.mox")


def test_a_locked_source_converts_with_its_password(tmp_path):
    dst = tmp_path / "out.mox"
    with pytest.raises(moxsdk.MoxError):
        moxsdk.convert(LOCKED[0], dst)
    assert not dst.exists()
    with pytest.warns(UserWarning, match="password"):
        moxsdk.convert(LOCKED[0], dst, password=PASSWORD)
    assert not moxsdk.info(dst)["encrypted"]
    by_tool = tmp_path / "tool.mox"
    assert run(MOXCONVERT, LOCKED[0], by_tool, password=PASSWORD).returncode == 0
    assert comparable(dst) == comparable(by_tool)


def work(job):
    kind, path, folder = job
    if kind == "walk":
        return walk_or_error(path)
    dst = folder / (path.name + ".ascii.mox")
    try:
        moxsdk.convert(path, dst, ascii=True)
    except moxsdk.MoxError as error:
        return error.text.replace(os.fspath(folder), "")
    return walk_or_error(dst)["sections"][0]["fields"][-1]


@pytest.mark.filterwarnings("ignore:.*version 7.0 is written as 7.1")
def test_threads_walking_and_converting_different_files_agree_with_one_thread(tmp_path):
    alone_dir, together_dir = tmp_path / "alone", tmp_path / "together"
    alone_dir.mkdir()
    together_dir.mkdir()
    jobs = [(kind, path) for path in SAMPLES for kind in ("walk", "convert")] * 3
    alone = [work((kind, path, alone_dir)) for kind, path in jobs]
    folders = [together_dir / str(i) for i in range(len(jobs))]
    for folder in folders:
        folder.mkdir()
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        together = list(pool.map(work, [(k, p, f) for (k, p), f in zip(jobs, folders)]))
    assert together == alone


def test_walking_and_converting_many_files_keeps_memory_bounded(tmp_path):
    sample, dst = ROOT / "examples" / "scene-v7-binary.mox", tmp_path / "out.mox"
    walk_or_error(sample)
    moxsdk.convert(sample, dst)
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for _ in range(500):
        walk_or_error(sample)
        moxsdk.convert(sample, dst)
    assert resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before < 16 * 1024


def test_the_new_calls_describe_themselves():
    for item in (moxsdk.open, moxsdk.convert, moxsdk.File, moxsdk.Section, moxsdk.Field):
        assert item.__doc__
