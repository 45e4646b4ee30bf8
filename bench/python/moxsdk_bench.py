"""moxsdk.info over 10,000 small scene files (copies of the examples, in the page cache):
files per second in one process against running `moxinfo --json` once per file from Python
(at least 10 times as many), and two threads against one (at least 1.6 on two cores).
Prints one line per figure: "name: measured (target)"; exits 1 when a target is missed.

Usage: PYTHONPATH=build-python/python python3 moxsdk_bench.py MOXINFO WORKDIR
"""

import concurrent.futures
import os
import pathlib
import shutil
import subprocess
import sys
import time

import moxsdk

FILES = 10_000
FOLDERS = 20
# Starting a process per file is slow; its rate is measured on a share of the files.
SPAWNED = 1_000
EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"
SAMPLES = ["scene-v7-binary.mox", "scene-v7-ascii.mox", "scene-v6-summary.mox", "scene-v5.mox"]


def make_tree(root):
    files = []
    for i in range(FILES):
        folder = root / f"f{i % FOLDERS}"
        folder.mkdir(parents=True, exist_ok=True)
        path = folder / f"s{i}.mox"
        if not path.exists():
            shutil.copyfile(EXAMPLES / SAMPLES[i % len(SAMPLES)], path)
        files.append(os.fspath(path))
    return files


def rate(count, run):
    best = 0.0
    for _ in range(3):
        start = time.perf_counter()
        run()
        best = max(best, count / (time.perf_counter() - start))
    return best


def with_threads(files, threads):
    def run():
        with concurrent.futures.ThreadPoolExecutor(max_workers=threads) as pool:
            for _ in pool.map(moxsdk.info, files, chunksize=64):
                pass
    return run


def main():
    moxinfo, workdir = sys.argv[1], pathlib.Path(sys.argv[2])
    files = make_tree(workdir / "moxsdk-bench-tree")
    for path in files:  # into the page cache
        moxsdk.info(path)

    in_process = rate(len(files), lambda: [moxsdk.info(path) for path in files])
    spawned = rate(SPAWNED, lambda: [subprocess.run([moxinfo, "--json", path], capture_output=True, check=True)
                                     for path in files[:SPAWNED]])
    one = rate(len(files), with_threads(files, 1))
    two = rate(len(files), with_threads(files, 2))

    figures = [
        ("moxsdk.info files per second", f"{in_process:.0f}", None),
        ("moxinfo --json per file from Python, files per second", f"{spawned:.0f}", None),
        ("moxsdk.info against moxinfo per file", f"{in_process / spawned:.1f}x", in_process / spawned >= 10),
        ("moxsdk.info 2 threads against 1 (" + str(os.cpu_count()) + " processors)",
         f"{two / one:.2f}x ({two:.0f} against {one:.0f} files/s)", two / one >= 1.6),
    ]
    targets = {2: "at least 10x", 3: "at least 1.6x"}
    status = 0
    for i, (name, value, ok) in enumerate(figures):
        target = targets.get(i, "")
        print(f"{name}: {value}" + (f" ({target})" if target else "") + ("" if ok in (None, True) else " MISSED"))
        if ok is False:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
