#!/usr/bin/env python3
"""Checks that every source file of the tree compiles with clang as well as with g++.

Reads the compile commands of a configured g++ build (compile_commands.json) and runs each of the
tree's own sources through `clang++ -fsyntax-only` with the same defines and include paths, in
parallel. A full second build with clang would double CI's time; a syntax pass catches what differs
between the two front ends (the language rules they disagree on) at a fraction of it.
Usage: clang_syntax_check.py BUILD_DIR [CLANG++] [PATH...]  (PATH: check only sources whose path contains it)
"""
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile


def main():
    build = os.path.abspath(sys.argv[1])
    clang = sys.argv[2] if len(sys.argv) > 2 else "clang++"
    only = sys.argv[3:]
    source_root = os.path.dirname(build)
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)

    # g++'s precompiled headers are not clang's: hand clang the header text instead, from a folder
    # where no .gch stands beside it.
    pch_copies = tempfile.mkdtemp(prefix="clang-pch-")

    def pch_text(path):
        copy = os.path.join(pch_copies, path.replace("/", "_"))
        if not os.path.exists(copy):
            shutil.copyfile(path, copy)
        return copy

    jobs = {}
    for e in entries:
        src = os.path.abspath(os.path.join(e["directory"], e["file"]))
        if not src.startswith(source_root + "/") or src.startswith(build + "/"):
            continue  # generated files (moc, resources) are Qt's, not ours
        if only and not any(o in src for o in only):
            continue
        args = shlex.split(e["command"])[1:]
        out = [clang, "-fsyntax-only", "-Wno-unknown-warning-option"]
        i = 0
        while i < len(args):
            a = args[i]
            if a in ("-o", "-MF", "-MT", "-MQ"):
                i += 2
                continue
            if a in ("-c", "-Winvalid-pch", "-MD", "-MMD") or a == src or a == e["file"]:
                i += 1
                continue
            if a == "-include" and args[i + 1].endswith("cmake_pch.hxx"):
                out += ["-include", pch_text(args[i + 1])]
                i += 2
                continue
            out.append(a)
            i += 1
        out.append(src)
        jobs.setdefault(src, (e["directory"], out))  # a source built into several targets: once

    def run(item):
        src, (cwd, cmd) = item
        r = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
        return src, r.returncode, r.stderr

    failed = 0
    workers = os.cpu_count() or 2
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        for src, rc, err in pool.map(run, sorted(jobs.items())):
            if rc != 0:
                failed += 1
                print(f"clang rejects {os.path.relpath(src, source_root)}:\n{err}", flush=True)
    shutil.rmtree(pch_copies, ignore_errors=True)
    print(f"clang front end: {len(jobs) - failed} sources accepted, {failed} rejected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
