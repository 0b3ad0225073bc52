#!/usr/bin/env python3
"""The engine's share of a callgrind profile: the instructions of the
program's own code (the engine is linked into it) and of the system
libraries it calls directly (the C and C++ libraries: copies, allocation,
maths), without the GL stack (the GL libraries, the DRI driver, its
compiled shaders and the window system's libraries) nor what the GL stack
calls. Prints the collected total and the engine's count, and with
--frames N the engine's count per frame.

    callgrind-engine.py [--frames N] [--top K] callgrind.out
"""
import argparse
import collections
import os
import re
import sys

# The system libraries whose work the engine asks for directly; everything
# else the program calls (the GL stack, the window system, the benchmark
# library that runs it) is not the engine's.
ENGINE_LIBRARY = re.compile(r"/(libc|libm|libstdc\+\+|libgcc_s)\.so")
NOT_ENGINE_CALL = re.compile(r"^__libc_start")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--frames", type=int, default=0)
    ap.add_argument("--top", type=int, default=0, help="also list the K engine functions with the most instructions of their own")
    ap.add_argument("profile")
    a = ap.parse_args()

    names = {"ob": {}, "fn": {}}
    real = {}
    total = 0
    program = None
    engine = 0
    libraries = 0
    own = collections.Counter()
    ob = fn = cob = cfn = None
    pending_call = False
    with open(a.profile, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            if line.startswith("cmd:"):
                program = os.path.realpath(line.split()[1])
                continue
            key, eq, rest = line.partition("=")
            if eq and key in ("ob", "fn", "cob", "cfn", "fl", "fi", "fe", "cfi", "cfl", "calls", "jump", "jcnd"):
                if key in ("ob", "cob", "fn", "cfn"):
                    table = names["ob" if key.endswith("ob") else "fn"]
                    m = re.match(r"\((\d+)\)(?: (.*))?", rest)
                    if m:
                        if m.group(2) is not None:
                            table[m.group(1)] = m.group(2)
                        value = table.get(m.group(1), rest)
                    else:
                        value = rest
                    if key in ("ob", "cob") and value not in real:
                        real[value] = os.path.realpath(value) if value.startswith("/") else value
                    if key in ("ob", "cob"):
                        value = real[value]
                    if key == "ob":
                        ob = value
                        cob = None
                    elif key == "fn":
                        fn = value
                        cob = None
                    elif key == "cob":
                        cob = value
                    else:
                        cfn = value
                elif key == "calls":
                    pending_call = True
                continue
            if line[0] in "0123456789+-*":
                parts = line.split()
                if len(parts) < 2:
                    continue
                try:
                    cost = int(parts[1])
                except ValueError:
                    continue
                if pending_call:
                    callee_ob = cob if cob is not None else ob
                    if ob == program and ENGINE_LIBRARY.search(callee_ob or "") and not NOT_ENGINE_CALL.search(cfn or ""):
                        libraries += cost
                    pending_call = False
                    cob = None
                else:
                    total += cost
                    if ob == program:
                        engine += cost
                        own[fn] += cost
                continue
            if line.startswith("summary:") or line.startswith("totals:"):
                continue
    engine += libraries
    print(f"collected {total}  engine {engine} (of it system libraries {libraries})")
    if a.frames:
        print(f"engine per frame {engine // a.frames}")
    for name, cost in own.most_common(a.top):
        per = cost // a.frames if a.frames else cost
        print(f"{per:>12}  {name}")


if __name__ == "__main__":
    sys.exit(main())
