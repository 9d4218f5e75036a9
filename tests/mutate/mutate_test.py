#!/usr/bin/env python3
"""The mutation tool on the fixture project beside this file."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "scripts", "mutate.py")
sys.path.insert(0, os.path.dirname(TOOL))
import mutate  # noqa: E402


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Operators(unittest.TestCase):
    def test_comments_and_strings_are_left_alone(self):
        _, found = mutate.mutants_of(os.path.join(HERE, "fixture"), "calc/calc.cpp")
        lines = {m.line for m in found}
        self.assertNotIn(1, lines)  # the comment
        self.assertNotIn(7, lines)  # the string
        on3 = {m.description for m in found if m.line == 3}
        self.assertTrue({"`>=` -> `>`", "`<=` -> `<`", "`1` -> `0`", "`11` -> `12`"} <= on3, on3)

    def test_templates_and_shifts_are_not_comparisons(self):
        text = "std::vector<int> v;\nint x = a << 8 | b >> 2;\nif (p->q > 0) f();\n"
        got = [(a, b, new) for a, b, new, _, _ in mutate.relational(text, mutate.code_shadow(text))]
        self.assertEqual([(text[a:b], new) for a, b, new in got], [(">", ">=")])

    def test_byte_order_and_calls(self):
        text = "    return p[0] | (p[1] << 8);\n    if (close(fd) != 0) return false;\n"
        shadow = mutate.code_shadow(text)
        swapped = [mutate.apply(text, mutate.Mutant("f", 1, a, b, new, op, d))
                   for a, b, new, op, d in mutate.byte_order(text, shadow, mutate.line_starts(text))]
        self.assertEqual(swapped[0].splitlines()[0], "    return p[1] | (p[0] << 8);")
        dropped = [text[:a] + new + text[b:] for a, b, new, _, _ in mutate.calls(text, shadow)]
        self.assertEqual(dropped[0].splitlines()[1], "    if (0 != 0) return false;")


class Run(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="mutate-test-")
        self.root = os.path.join(self.tmp, "tree")
        shutil.copytree(os.path.join(HERE, "fixture"), self.root)
        self.source = os.path.join(self.root, "calc", "calc.cpp")
        self.before = read(self.source)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def command(self, *extra):
        return [sys.executable, TOOL, "calc", "--root", self.root, "--work",
                os.path.join(self.tmp, "work"), "--jobs", "2", "--equivalent", os.devnull] + list(extra)

    def test_tested_line_killed_untested_survives_tree_untouched(self):
        report = os.path.join(self.tmp, "r.jsonl")
        p = subprocess.run(self.command("--lines", "calc/calc.cpp:3,calc/calc.cpp:9", "--report", report),
                           capture_output=True, text=True, timeout=600)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        with open(report) as f:
            rows = [json.loads(line) for line in f]
        by_line = {}
        for r in rows:
            by_line.setdefault(r["line"], set()).add(r["outcome"])
        self.assertEqual(by_line[3], {"killed"}, rows)
        self.assertEqual(by_line[9], {"survived"}, rows)
        self.assertEqual(read(self.source), self.before)
        self.assertEqual(read(os.path.join(self.tmp, "work", "src", "calc", "calc.cpp")), self.before)

    def test_ctrl_c_puts_the_copy_back(self):
        p = subprocess.Popen(self.command(), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        seen = []
        for line in p.stdout:
            seen.append(line)
            if line.startswith("[1/"):
                p.send_signal(signal.SIGINT)
                break
        rest = p.communicate(timeout=600)[0]
        self.assertEqual(p.returncode, 130, "".join(seen) + rest)
        self.assertEqual(read(self.source), self.before)
        self.assertEqual(read(os.path.join(self.tmp, "work", "src", "calc", "calc.cpp")), self.before)


if __name__ == "__main__":
    unittest.main()
