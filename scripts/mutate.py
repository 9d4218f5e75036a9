#!/usr/bin/env python3
"""Mutation testing: does a module's test suite notice a one-line fault?

Each mutant is one small change to one source line (a comparison moved by
one, a constant off by one, a condition or an early return dropped, the bytes
of a 16-bit value swapped, a close/rename/unlink/fsync call left out). The
tool copies the source tree into a work folder of its own (build-mutate/ by
default), builds it there once, and then for each mutant edits the copy,
rebuilds incrementally and runs the tests of the module (never the tmux and
X end-to-end tests, label e2e). The checkout itself is never written to; the
copy is put back after every mutant, on Ctrl+C and on errors, and brought in
line with the checkout at the start of every run.

    scripts/mutate.py tune/core dosui --max 40 --seed 1

A mutant is killed when a test fails, timed out when the tests hang, and
survived when they all pass. Mutants that do not compile are left out of the
figures, and so are those scripts/mutate_equivalent.txt lists as equivalent
(the same program in every way a user could notice, with the reason).
Standard library only.
"""

import argparse
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
EQUIVALENT_FILE = os.path.join(HERE, "mutate_equivalent.txt")

# Modules that hold still long enough to be measured (see docs/building.md).
STABLE_MODULES = [
    "tune/core", "tune/dialogs", "tune/files", "tune/merge", "dosui", "installer", "mastering",
    "tools/gx2", "tools/showdump", "platform/kit", "platform/pc", "platform/vga",
]


class Stop(Exception):
    """SIGTERM or SIGHUP: end the run the way Ctrl+C does."""


@dataclass
class Mutant:
    path: str  # relative to the source root
    line: int  # 1-based
    start: int  # offsets in the file's text
    end: int
    replacement: str
    operator: str
    description: str
    original_line: str = ""
    occurrence: int = 0  # how many earlier mutants of the same kind the line has
    column: int = 0  # 1-based, where the change starts

    def key(self):
        return (f"{self.path}:{self.line}", self.description, self.original_line.strip(), self.occurrence)


@dataclass
class Result:
    mutant: Mutant
    outcome: str  # killed, survived, timeout, uncompiled, equivalent
    detail: str = ""
    seconds: float = 0.0


# ---------------------------------------------------------------- source text


def code_shadow(text):
    """The text with comments, string and character literals and preprocessor
    lines blanked (same length, newlines kept), so operators match only code."""
    out = list(text)
    i, n = 0, len(text)
    line_start = True

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    while i < n:
        c = text[i]
        if line_start and c == "#" or (line_start and c in " \t" and text[i:].lstrip(" \t")[:1] == "#"):
            # A preprocessor line, with its continuations.
            j = i
            while j < n:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                if k > 0 and text[k - 1] == "\\":
                    j = k + 1
                    continue
                break
            blank(i, k)
            i = k
            continue
        line_start = False
        if c == "\n":
            line_start = True
            i += 1
        elif text.startswith("//", i):
            k = text.find("\n", i)
            k = n if k < 0 else k
            blank(i, k)
            i = k
        elif text.startswith("/*", i):
            k = text.find("*/", i + 2)
            k = n if k < 0 else k + 2
            blank(i, k)
            i = k
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(]*)\(', text[i:])
            if m:
                close = ")" + m.group(1) + '"'
                k = text.find(close, i + m.end())
                k = n if k < 0 else k + len(close)
                blank(i, k)
                i = k
            else:
                i += 1
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            # A string or character literal (a digit separator 1'000 is not one).
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i, min(j + 1, n))
            i = j + 1
        else:
            i += 1
    return "".join(out)


def line_starts(text):
    starts = [0]
    for m in re.finditer("\n", text):
        starts.append(m.end())
    return starts


def matching_paren(shadow, open_at):
    depth = 0
    for k in range(open_at, len(shadow)):
        if shadow[k] == "(":
            depth += 1
        elif shadow[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


# ------------------------------------------------------------------ operators

RELATIONAL = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
CALLS = (r"(?:(?:std::)?(?:close|fclose|rename|unlink|fsync|fdatasync|fflush|remove)"
         r"|dos::(?:Close|FindClose|Rename|Delete|Commit)"
         r"|win16::Dos(?:Close|Rename|Delete|Commit))")


def relational(text, shadow):
    # clang-format puts spaces round a binary comparison and none inside a
    # template's brackets, which keeps std::vector<int> out of it.
    for m in re.finditer(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)", shadow):
        op = m.group(1)
        yield m.start(), m.end(), RELATIONAL[op], "boundary" if op[0] in "<>" else "relational", \
            f"`{op}` -> `{RELATIONAL[op]}`"


def constants(text, shadow, starts):
    for ln, a in enumerate(starts):
        b = starts[ln + 1] if ln + 1 < len(starts) else len(shadow)
        row = shadow[a:b]
        found = list(re.finditer(r"(?<![\w.'])(0[xX][0-9A-Fa-f']+|\d[\d']*)([uUlL]*)(?![\w.'])", row))
        # A row of a data table (four numbers or more) is data, not logic.
        if len(found) >= 4:
            continue
        for m in found:
            digits = m.group(1).replace("'", "")
            value = int(digits, 16) if digits[:2].lower() == "0x" else int(digits, 10)
            if digits.startswith("0") and len(digits) > 1 and digits[1] not in "xX":
                continue  # octal: rare, leave it
            for delta in (1, -1):
                v = value + delta
                if v < 0:
                    continue
                if digits[:2].lower() == "0x":
                    h = f"{v:x}"
                    new = digits[:2] + (h.upper() if digits[2:].isupper() else h)
                else:
                    new = str(v)
                new += m.group(2)
                yield a + m.start(), a + m.end(), new, "constant", f"`{m.group(0)}` -> `{new}`"


def conditions(text, shadow):
    for m in re.finditer(r"\b(if|while)\s*\(", shadow):
        open_at = m.end() - 1
        close_at = matching_paren(shadow, open_at)
        if close_at < 0:
            continue
        inner_a, inner_b = open_at + 1, close_at
        cond = text[inner_a:inner_b]
        if m.group(1) == "if" and "\n" not in cond and not cond.strip().startswith(("const", "auto")):
            yield inner_a, inner_b, "false", "condition", "condition dropped (never true)"
        # Each operand of a top-level && or || left out in turn.
        ops, depth = [], 0
        for k in range(inner_a, inner_b):
            ch = shadow[k]
            if ch in "([{":
                depth += 1
            elif ch in ")]}":
                depth -= 1
            elif depth == 0 and shadow.startswith(("&&", "||"), k) and shadow[k - 1] == " ":
                ops.append(k)
        if not ops:
            continue
        bounds = [inner_a] + ops + [inner_b]
        for idx in range(len(ops) + 1):
            a = bounds[idx] + (2 if idx > 0 else 0)
            b = bounds[idx + 1]
            operand = text[a:b].strip()
            if idx == 0:
                cut_a, cut_b = inner_a, ops[0] + 2
            else:
                cut_a, cut_b = ops[idx - 1], bounds[idx + 1]
            yield cut_a, cut_b, "", "condition", f"operand `{' '.join(operand.split())[:40]}` dropped"
    for m in re.finditer(r"(?<![=!<>])!(?=[\w(])", shadow):
        yield m.start(), m.end(), "", "condition", "`!` dropped"


def early_returns(text, shadow, starts):
    for ln, a in enumerate(starts):
        b = starts[ln + 1] if ln + 1 < len(starts) else len(shadow)
        row = shadow[a:b]
        m = re.match(r"^( *)return\b[^;]*;\s*$", row)
        if m and len(m.group(1)) >= 8:  # inside a block within a function
            yield a + len(m.group(1)), a + len(row.rstrip()), ";", "return", "early return dropped"
            continue
        # (`if (c) return x;` is the dropped condition already.)
        m = re.search(r"^\s*else\s+(return\b[^;]*;)\s*$", row)
        if m and row.count("{") == row.count("}"):
            yield a + m.start(1), a + m.end(1), ";", "return", "early return dropped"


def calls(text, shadow):
    for m in re.finditer(r"(?<![\w.>])(?:::)?" + CALLS + r"\s*\(", shadow):
        close_at = matching_paren(shadow, m.end() - 1)
        if close_at < 0:
            continue
        name = text[m.start():m.end() - 1].strip()
        yield m.start(), close_at + 1, "0", "call", f"`{name}(...)` left out"
    for m in re.finditer(r"^\s*([\w.\->\[\]]+)\.close\(\);", shadow, re.M):
        yield m.start(1), m.end(), ";", "call", "`.close()` left out"


def byte_order(text, shadow, starts):
    for ln, a in enumerate(starts):
        b = starts[ln + 1] if ln + 1 < len(starts) else len(shadow)
        row = shadow[a:b]
        if re.search(r"<< 8\b", row):
            subs = list(re.finditer(r"\b(\w+)\[([^\[\]]+)\]", row))
            for i in range(len(subs) - 1):
                x, y = subs[i], subs[i + 1]
                if x.group(1) == y.group(1) and x.group(2) != y.group(2):
                    # Swap the two subscripts: one replacement over the span.
                    span_a, span_b = x.start(2), y.end(2)
                    middle = text[a + x.end(2):a + y.start(2)]
                    new = y.group(2) + middle + x.group(2)
                    yield a + span_a, a + span_b, new, "byteorder", "bytes swapped"
                    break
        for m in re.finditer(r"\(\s*(\w+) >> 8\s*\)", row):
            yield a + m.start(), a + m.end(), "(" + m.group(1) + ")", "byteorder", "high byte written as low"


OPERATORS = ["boundary", "relational", "constant", "condition", "return", "call", "byteorder"]


def mutants_of(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    shadow = code_shadow(text)
    starts = line_starts(text)
    found = []
    sources = [relational(text, shadow), constants(text, shadow, starts), conditions(text, shadow),
               early_returns(text, shadow, starts), calls(text, shadow), byte_order(text, shadow, starts)]
    seen = set()
    for src in sources:
        for a, b, new, op, desc in src:
            if (a, b, new) in seen or text[a:b] == new:
                continue
            seen.add((a, b, new))
            ln = max(i for i, s in enumerate(starts) if s <= a)
            found.append(Mutant(path, ln + 1, a, b, new, op, desc, column=a - starts[ln] + 1))
    found.sort(key=lambda m: (m.line, m.start, m.description))
    counts = {}
    for m in found:
        s = starts[m.line - 1]
        e = text.find("\n", s)
        m.original_line = text[s:e if e >= 0 else len(text)]
        k = (m.line, m.description)
        m.occurrence = counts.get(k, 0)
        counts[k] = m.occurrence + 1
    return text, found


def apply(text, m):
    return text[:m.start] + m.replacement + text[m.end:]


# ------------------------------------------------------------- equivalents


def read_equivalents(path):
    """Lines of `file:line<TAB>change<TAB>occurrence<TAB>source line<TAB>why`. Both the
    line number and its text must match: once the code moves, the entry no longer
    applies and the mutant is tried (and looked at) again."""
    known = {}
    if not os.path.exists(path):
        return known
    with open(path, encoding="utf-8") as f:
        for raw in f:
            if not raw.strip() or raw.startswith("#"):
                continue
            parts = raw.rstrip("\n").split("\t")
            if len(parts) < 5:
                continue
            known[(parts[0], parts[1], parts[3].strip(), int(parts[2]))] = parts[4]
    return known


# -------------------------------------------------------------- the copy


def tracked_files(root, work):
    """What git knows and does not ignore; every file but the work folder's
    when the tree is not a git checkout."""
    try:
        out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                             cwd=root, check=True, capture_output=True).stdout
        return [p for p in out.decode("utf-8", "surrogateescape").split("\0") if p]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for dirpath, dirnames, filenames in os.walk(root):
            dirnames[:] = [d for d in dirnames if os.path.join(dirpath, d) != work and d != ".git"]
            files += [os.path.relpath(os.path.join(dirpath, n), root) for n in filenames]
        return files


def sync_copy(root, copy, work):
    """Brings the copy in line with the checkout, touching only files that
    differ, so the build in the copy stays incremental."""
    wanted = set(tracked_files(root, work))
    changed = 0
    for rel in wanted:
        src, dst = os.path.join(root, rel), os.path.join(copy, rel)
        if os.path.islink(src) or not os.path.isfile(src):
            continue
        with open(src, "rb") as f:
            data = f.read()
        try:
            with open(dst, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
        if not same:
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            with open(dst, "wb") as f:
                f.write(data)
            shutil.copymode(src, dst)
            changed += 1
    for dirpath, dirnames, filenames in os.walk(copy):
        dirnames[:] = [d for d in dirnames if d != ".git"]
        for name in filenames:
            rel = os.path.relpath(os.path.join(dirpath, name), copy)
            if rel not in wanted:
                os.unlink(os.path.join(dirpath, name))
                changed += 1
    return changed


# ----------------------------------------------------------- build and test

_running = None  # the child process group in flight, for Ctrl+C


def run(cmd, cwd, timeout=None, env=None):
    """Runs cmd in a process group of its own; returns (rc or None on timeout, output)."""
    global _running
    p = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         start_new_session=True, env=env)
    _running = p
    try:
        out, _ = p.communicate(timeout=timeout)
        return p.returncode, out.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        return None, out.decode("utf-8", "replace")
    except BaseException:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        p.wait()
        raise
    finally:
        _running = None


def configure(copy, build, sanitize, jobs):
    if not os.path.exists(os.path.join(build, "build.ninja")):
        os.makedirs(build, exist_ok=True)
        rc, out = run(["cmake", "-S", copy, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
                       "-DZEN_WERROR=OFF", "-DSANITIZE=" + ("ON" if sanitize else "OFF")], cwd=build)
        if rc != 0:
            sys.exit("configure failed:\n" + out)
    else:
        # A test added since the last run is listed only once CMake has run again.
        rc, out = run(["ninja", "build.ninja"], cwd=build)
        if rc != 0:
            sys.exit("configure failed:\n" + out)


def list_tests(build):
    rc, out = run(["ctest", "--show-only=json-v1"], cwd=build)
    if rc != 0:
        sys.exit("ctest --show-only failed:\n" + out)
    data = json.loads(out)
    nodes, files = data["backtraceGraph"]["nodes"], data["backtraceGraph"]["files"]
    tests = []
    for t in data["tests"]:
        labels = []
        for p in t.get("properties", []):
            if p["name"] == "LABELS":
                labels = p["value"]
        node = nodes[t["backtrace"]]
        # The CMakeLists that called zen_test: the outermost frame.
        while "parent" in node:
            node = nodes[node["parent"]]
        tests.append({"name": t["name"], "file": files[node["file"]], "labels": labels,
                      "command": t.get("command", [])})
    return tests


def module_tests(tests, copy, module, extra, exclude):
    prefix = os.path.join(copy, module) + os.sep if module else None
    chosen = []
    for t in tests:
        named = bool(extra and re.search(extra, t["name"]))
        # An end-to-end test runs only when --tests names it: a backend whose
        # whole work is talking to a display server has no other test of it.
        if ("e2e" in t["labels"] or "fuzz" in t["labels"]) and not named:
            continue
        own = prefix is not None and t["file"].startswith(prefix)
        if (own or named) and not (exclude and re.search(exclude, t["name"])):
            chosen.append(t)
    return chosen


def build_targets(build, tests):
    """The test binaries plus every program (tests start programs by their
    built path, so a stale program would hide a fault)."""
    rc, out = run(["ninja", "-t", "targets", "all"], cwd=build)
    programs = [line.split(":")[0] for line in out.splitlines() if line.startswith("bin/")]
    targets = set(programs)
    for t in tests:
        cmd = t["command"]
        if cmd and cmd[0].startswith(build + os.sep):
            targets.add(os.path.relpath(cmd[0], build))
        else:
            return ["all"]
    return sorted(targets)


def ninja(build, targets, jobs, timeout=None):
    return run(["ninja", "-j", str(jobs)] + targets, cwd=build, timeout=timeout)


def ctest(build, tests, jobs, timeout):
    names = "^(" + "|".join(re.escape(t["name"]) for t in tests) + ")$"
    return run(["ctest", "-R", names, "-j", str(jobs), "--output-on-failure", "--timeout",
                str(int(timeout))], cwd=build, timeout=timeout + 30)


def failed_tests(out):
    names = re.findall(r"^\s*\d+ - (\S+) \((Failed|Timeout|SEGFAULT|Subprocess aborted|Child aborted|"
                       r"Exception|OTHER_FAULT|[^)]*)\)", out, re.M)
    return names


# ------------------------------------------------------------------- driver


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("modules", nargs="*", help="module folders (default: the stable ones)")
    ap.add_argument("--max", type=int, default=0, help="a seeded sample of N mutants per module (0: all)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--files", default="", help="only source files whose path matches this regex")
    ap.add_argument("--lines", default="", help="only these lines, FILE:LINE[,FILE:LINE...]")
    ap.add_argument("--survivors", default="",
                    help="only the mutants a --report file says survived (after new tests)")
    ap.add_argument("--operators", default=",".join(OPERATORS), help="comma-separated: " + ",".join(OPERATORS))
    ap.add_argument("--tests", default="", help="also run the tests whose names match this regex")
    ap.add_argument("--wide", action="store_true",
                    help="a survivor of the module's tests meets every other test but the e2e ones")
    ap.add_argument("--exclude", default="", help="leave out the tests whose names match this regex")
    ap.add_argument("--jobs", type=int, default=4, help="parallel build and test jobs (default 4)")
    ap.add_argument("--work", default="", help="work folder (default: ROOT/build-mutate)")
    ap.add_argument("--root", default=os.path.dirname(HERE), help="source tree (default: this checkout)")
    ap.add_argument("--sanitize", action="store_true", help="build the copy with ASan and UBSan")
    ap.add_argument("--list", action="store_true", help="list the mutants, build and run nothing")
    ap.add_argument("--equivalent", default=EQUIVALENT_FILE, help="the list of equivalent mutants")
    ap.add_argument("--report", default="", help="also write the results as JSON lines to this file")
    args = ap.parse_args()

    root = os.path.abspath(args.root)
    modules = [m.strip("/") for m in (args.modules or STABLE_MODULES)]
    ops = set(args.operators.split(","))
    lines = set()
    for item in filter(None, args.lines.split(",")):
        f, _, n = item.rpartition(":")
        lines.add((f, int(n)))
    equivalents = read_equivalents(args.equivalent)
    survivors = None
    if args.survivors:
        survivors = set()
        with open(args.survivors, encoding="utf-8") as f:
            for raw in f:
                r = json.loads(raw)
                if r["outcome"] == "survived":
                    survivors.add((r["file"], r["line"], r["description"], r["occurrence"]))

    plan = {}
    for module in modules:
        if not os.path.isdir(os.path.join(root, module)):
            sys.exit(f"no module folder {module} in {root}")
        files = []
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, module)):
            rel_dir = os.path.relpath(dirpath, root)
            # gen/ holds build-time generators: what they make is checked by the
            # module's tests, and their own choices (how a screen is coded) are not
            # something a user meets.
            dirnames[:] = sorted(d for d in dirnames if d not in ("tests", "fuzz", "include", "gen") and
                                 not os.path.exists(os.path.join(dirpath, d, "CMakeLists.txt")))
            for name in sorted(filenames):
                rel = os.path.join(rel_dir, name)
                if name.endswith(".cpp") and (not args.files or re.search(args.files, rel)):
                    files.append(rel)
        found = []
        for rel in files:
            _, ms = mutants_of(root, rel)
            found += [m for m in ms if m.operator in ops and (not lines or (m.path, m.line) in lines)
                      and (survivors is None or
                           (m.path, m.line, m.description, m.occurrence) in survivors)]
        total = len(found)
        if args.max and len(found) > args.max:
            found = random.Random(f"{args.seed}:{module}").sample(found, args.max)
            found.sort(key=lambda m: (m.path, m.line, m.start))
        plan[module] = (total, found)

    if args.list:
        for module, (total, found) in plan.items():
            print(f"# {module}: {len(found)} of {total} mutants")
            for m in found:
                print(f"{m.path}:{m.line}:{m.column}: [{m.operator}] {m.description}: "
                      f"{m.original_line.strip()}")
        return 0

    def on_signal(signum, frame):
        raise Stop()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGHUP, on_signal)

    work = os.path.abspath(args.work or os.path.join(root, "build-mutate"))
    copy = os.path.join(work, "src")
    build = os.path.join(work, "build-asan" if args.sanitize else "build")
    os.makedirs(copy, exist_ok=True)
    print(f"copy: {sync_copy(root, copy, work)} files brought up to date in {copy}", flush=True)
    configure(copy, build, args.sanitize, args.jobs)
    all_tests = list_tests(build)

    report = open(args.report, "w") if args.report else None
    summary = []
    pending_restore = None
    try:
        for module, (total, found) in plan.items():
            tests = module_tests(all_tests, copy, module, args.tests, args.exclude)
            if not tests:
                print(f"{module}: no tests of its own; skipped", flush=True)
                continue
            if not found:
                print(f"== {module}: no mutants to try", flush=True)
                summary.append((module, total, []))
                continue
            targets = build_targets(build, tests)
            wide, wide_targets, wide_timeout = [], [], 0.0
            if args.wide:
                own = {t["name"] for t in tests}
                wide = [t for t in module_tests(all_tests, copy, "", ".", args.exclude)
                        if t["name"] not in own and t["name"] != "mutate_tool_test"]
                wide_targets = build_targets(build, wide)
                rc, out = ninja(build, wide_targets, args.jobs)
                if rc != 0:
                    sys.exit(f"the unmutated copy does not build:\n{out[-4000:]}")
                t0 = time.monotonic()
                rc, out = ctest(build, wide, args.jobs, 3600)
                if rc != 0:
                    sys.exit(f"the other tests fail before any mutation:\n{out[-4000:]}")
                wide_timeout = max(60.0, 4 * (time.monotonic() - t0))
            print(f"== {module}: {len(found)} of {total} mutants; tests: "
                  f"{' '.join(t['name'] for t in tests)}", flush=True)
            rc, out = ninja(build, targets, args.jobs)
            if rc != 0:
                sys.exit(f"the unmutated copy does not build:\n{out[-4000:]}")
            t0 = time.monotonic()
            rc, out = ctest(build, tests, args.jobs, 3600)
            base = time.monotonic() - t0
            if rc != 0:
                sys.exit(f"the tests fail before any mutation:\n{out[-4000:]}")
            timeout = max(30.0, 4 * base)
            results = []
            for i, m in enumerate(found, 1):
                path = os.path.join(copy, m.path)
                with open(path, encoding="utf-8", errors="surrogateescape") as f:
                    text = f.read()
                t0 = time.monotonic()
                eq = equivalents.get(m.key())
                if eq is not None:
                    r = Result(m, "equivalent", eq)
                else:
                    stat = os.stat(path)
                    pending_restore = (path, text, stat)
                    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                        f.write(apply(text, m))
                    rc, out = ninja(build, targets, args.jobs, timeout=600)
                    if rc != 0:
                        r = Result(m, "uncompiled")
                    else:
                        rc, out = ctest(build, tests, args.jobs, timeout)
                        failed = failed_tests(out)
                        if rc is None or any(kind == "Timeout" for _, kind in failed):
                            r = Result(m, "timeout", " ".join(n for n, _ in failed))
                        elif rc != 0:
                            r = Result(m, "killed", " ".join(n for n, _ in failed) or "ctest failed")
                        elif wide:
                            r = Result(m, "survived")
                            rc, out = ninja(build, wide_targets, args.jobs, timeout=900)
                            if rc == 0:
                                rc, out = ctest(build, wide, args.jobs, wide_timeout)
                                failed = failed_tests(out)
                                names = " ".join(n for n, _ in failed)
                                if rc is None or any(kind == "Timeout" for _, kind in failed):
                                    r = Result(m, "timeout", "wide: " + names)
                                elif rc != 0:
                                    r = Result(m, "killed", "wide: " + (names or "ctest failed"))
                        else:
                            r = Result(m, "survived")
                    restore(pending_restore)
                    pending_restore = None
                r.seconds = time.monotonic() - t0
                results.append(r)
                print(f"[{i}/{len(found)}] {m.path}:{m.line}:{m.column}: {r.outcome.upper()} [{m.operator}] "
                      f"{m.description}" + (f" ({r.detail})" if r.detail else "") +
                      f"  {m.original_line.strip()[:70]}", flush=True)
                if report:
                    report.write(json.dumps({"module": module, "file": m.path, "line": m.line,
                                             "column": m.column,
                                             "operator": m.operator, "description": m.description,
                                             "occurrence": m.occurrence, "source": m.original_line,
                                             "outcome": r.outcome, "detail": r.detail}) + "\n")
                    report.flush()
            # Put the object files back as the checkout builds them.
            ninja(build, wide_targets or targets, args.jobs)
            summary.append((module, total, results))
    except (KeyboardInterrupt, Stop):
        print("\nstopped; the copy is put back", flush=True)
        if pending_restore:
            restore(pending_restore)
        print_summary(summary)
        return 130
    finally:
        if pending_restore:
            restore(pending_restore)
        if report:
            report.close()
    print_summary(summary)
    return 0


def restore(saved):
    path, text, stat = saved
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(text)
    # Newer than the object, which may hold the mutant: the next build redoes it.
    os.utime(path, None)


def print_summary(summary):
    if not summary:
        return
    print("\nmodule            mutants  sampled  killed  timeout  survived  uncompiled  equivalent  rate")
    for module, total, results in summary:
        c = {k: sum(1 for r in results if r.outcome == k)
             for k in ("killed", "timeout", "survived", "uncompiled", "equivalent")}
        counted = c["killed"] + c["timeout"] + c["survived"]
        rate = f"{100 * (c['killed'] + c['timeout']) / counted:.0f}%" if counted else "-"
        print(f"{module:<17} {total:>7}  {len(results):>7}  {c['killed']:>6}  {c['timeout']:>7}  "
              f"{c['survived']:>8}  {c['uncompiled']:>10}  {c['equivalent']:>10}  {rate:>4}")
        for r in results:
            if r.outcome == "survived":
                print(f"  survived: {r.mutant.path}:{r.mutant.line}:{r.mutant.column}: [{r.mutant.operator}] "
                      f"{r.mutant.description}: {r.mutant.original_line.strip()}")


if __name__ == "__main__":
    sys.exit(main())
