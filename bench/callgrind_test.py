#!/usr/bin/env python3
"""The reader of callgrind's dumps and the baseline check of bench/callgrind.py, on small files."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing of the run left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import callgrind  # noqa: E402

root = callgrind.sourceRoot

# A plugin function that inlines the typed calls and calls the host; a host function that inlines a
# header of src/; a C library function. Only the plugin's own lines count: 10 + 4 + 2 = 16.
dump = f"""\
# callgrind format
version: 1
positions: line
events: Ir
summary: 123

ob=/bench
fl={root}/src/trackers/sweep.cpp
fn=sweepEntity
62 10
fi={root}/src/host/native_call.h
56 4
cfl={root}/sim/host.cpp
cfn=nativeCall
calls=1 20
57 50
fe={root}/src/trackers/sweep.cpp
64 2

fl={root}/sim/host.cpp
fn=nativeCall
20 40
fi={root}/src/host/native_call.h
70 10

fl=./string/memset.S
fn=memset
1 57
"""


def write(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write(text)
    return path


class ReadingDumps(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp()

    def test_counts_the_plugins_own_lines_only(self):
        path = write(self.directory, "dump", dump)
        self.assertEqual(callgrind.pluginInstructions(path), 16)

    def test_refuses_a_dump_it_cannot_account_for(self):
        cases = {
            "a total that its functions do not make": dump.replace("summary: 123", "summary: 124"),
            "a host line inside a plugin function": dump.replace("fe=" + root + "/src/trackers/sweep.cpp",
                                                                 "fe=" + root + "/sim/world.cpp"),
        }
        for case, text in cases.items():
            with self.subTest(case):
                with self.assertRaises(callgrind.Failure):
                    callgrind.pluginInstructions(write(self.directory, "bad", text))


class CheckingTheBaseline(unittest.TestCase):
    def test_fails_only_on_a_rise_beyond_two_percent_per_entity(self):
        directory = tempfile.mkdtemp()
        baseline = write(directory, "baseline", "# toolchain: t\n" + callgrind.columns + "\n" + callgrind.rule +
                         "\n| weapons | busy scene | 1000 | 5000 | 100000 | 100.00 | 20.00 |\n")
        cases = [  # (entities, instructions per pass, fails)
            (1000, 100000, False),
            (1000, 102000, False),  # exactly 2%
            (1000, 102001, True),
            (1000, 90000, False),  # cheaper
            (2000, 204001, True),  # more entities, and more per entity
            (2000, 200000, False),  # more entities, the same per entity
        ]
        for entities, instructions, fails in cases:
            with self.subTest(entities=entities, instructions=instructions):
                with contextlib.redirect_stdout(io.StringIO()) as out:
                    result = callgrind.check([("weapons", "busy scene", entities, 5000, instructions)], baseline, "t")
                self.assertEqual(result, 1 if fails else 0, out.getvalue())
                if fails:
                    self.assertIn("weapons / busy scene", out.getvalue())
                    self.assertIn("baseline 100.00", out.getvalue())

    def test_a_row_without_a_baseline_fails(self):
        directory = tempfile.mkdtemp()
        baseline = write(directory, "baseline", "# toolchain: t\n" + callgrind.columns + "\n" + callgrind.rule + "\n")
        with contextlib.redirect_stdout(io.StringIO()):
            self.assertEqual(callgrind.check([("weapons", "busy scene", 1000, 5000, 1)], baseline, "t"), 1)

    def test_another_compiler_or_valgrind_is_reported_and_not_judged(self):
        counted = "c++ (Debian 12.2.0-14) 12.2.0; Release -O3 -DNDEBUG -g; valgrind-3.19.0"
        directory = tempfile.mkdtemp()
        baseline = write(directory, "baseline", f"# toolchain: {counted}\n" + callgrind.columns + "\n" +
                         callgrind.rule + "\n| weapons | busy scene | 1000 | 5000 | 100000 | 100.00 | 20.00 |\n")
        rise = [("weapons", "busy scene", 1000, 5000, 110000)]
        cases = [  # (this build's toolchain, fails on the 10% rise)
            (counted, True),
            (counted.replace("Debian 12.2.0-14) 12.2.0", "Debian 13.1.0-1) 13.1.0"), False),
            (counted.replace("valgrind-3.19.0", "valgrind-3.20.0"), False),
            # the flags are the tree's own (the presets): a rise under new flags is a rise
            (counted.replace("-O3", "-O2"), True),
        ]
        for toolchainLine, fails in cases:
            with self.subTest(toolchainLine):
                with contextlib.redirect_stdout(io.StringIO()) as out:
                    result = callgrind.check(rise, baseline, toolchainLine)
                self.assertEqual(result, 1 if fails else 0, out.getvalue())
                self.assertIn("weapons / busy scene: plugin instructions per entity 110.00", out.getvalue())
                if not fails:
                    self.assertIn("NOT JUDGED", out.getvalue())
                    self.assertIn(toolchainLine, out.getvalue())


if __name__ == "__main__":
    unittest.main()
