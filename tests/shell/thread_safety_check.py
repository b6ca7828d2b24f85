"""Clang's thread-safety analysis over every source of the shell, warnings as
errors: a member marked QINGHE_GUARDED_BY is read and written only with its
mutex held, and a function marked QINGHE_REQUIRES is called only so. g++
ignores the marks; this pass is what checks them.

Each file is read with the include paths and definitions the build compiles
it with (the build's compile_commands.json). Clang 16 is the reader: clang 14
cannot read libstdc++ 12's std::expected and std::variant, which half the
shell's files use, and libstdc++ 12 opens <expected> only when clang claims
the concepts it handles (as .clang-tidy says)."""

import argparse
import concurrent.futures
import json
import os
import shlex
import shutil
import subprocess
import sys

CLANG = "clang++-16"
CLANG_FLAGS = ["-fsyntax-only", "-std=c++2b", "-D__cpp_concepts=202002L", "-Wno-macro-redefined",
               "-Wthread-safety", "-Werror"]
# The parts of a compile command that say how to read a file: include paths and definitions.
KEPT_WITH_VALUE = ("-I", "-isystem", "-iquote", "-D", "-U", "-include")
KEPT_ALONE = ("-pthread",)


def reading_flags(arguments):
    kept = []
    position = 0
    while position < len(arguments):
        argument = arguments[position]
        if argument in KEPT_WITH_VALUE:
            kept += arguments[position:position + 2]
            position += 2
            continue
        if argument in KEPT_ALONE or any(argument.startswith(flag) for flag in KEPT_WITH_VALUE):
            kept.append(argument)
        position += 1
    return kept


def shell_sources(build, source):
    folder = os.path.join(os.path.realpath(source), "src", "shell") + os.sep
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as handle:
        entries = json.load(handle)
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if path.startswith(folder):
            arguments = entry.get("arguments") or shlex.split(entry["command"])
            yield path, entry["directory"], reading_flags(arguments[1:])


def check(path, directory, flags):
    run = subprocess.run([CLANG, *CLANG_FLAGS, *flags, path], cwd=directory, capture_output=True, text=True,
                         timeout=600)
    return path, run.returncode, run.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the build folder (its compile_commands.json)")
    parser.add_argument("--source", required=True, help="the source tree")
    options = parser.parse_args()
    if shutil.which(CLANG) is None:
        print(f"{CLANG} not found: the Debian package clang-16 (scripts/setup.sh test installs it)", file=sys.stderr)
        return 1
    sources = sorted(shell_sources(options.build, options.source))
    if not sources:
        print(f"no file of src/shell in {options.build}/compile_commands.json", file=sys.stderr)
        return 1
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        for path, status, diagnostics in pool.map(lambda source: check(*source), sources):
            if status != 0:
                failed += 1
                print(diagnostics, end="", file=sys.stderr)
    print(f"thread safety: {len(sources) - failed} of {len(sources)} shell sources pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
