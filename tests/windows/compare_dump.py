"""Scans one fixture folder with the Linux quorvane_dump and with the Windows
quorvane_dump.exe under Wine and compares what they print and write.

The folder's name holds Chinese characters, an emoji and spaces, so the
Windows program meets them at every API boundary. Relative paths may differ
only by the separator; the report may differ only by its line ends (CR LF
on Windows) and the separators of the paths it shows; both workbooks of the
Windows run must open in openpyxl and in LibreOffice, and show the same cells
as those of the Linux run.

Usage: compare_dump.py LINUX_DUMP WINDOWS_DUMP_EXE WINE
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "acceptance"))
import dump_test  # noqa: E402  (the acceptance test's fixture builder)

LINUX_DUMP = WINDOWS_DUMP = WINE = None
SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
NOW = "2026-01-01T00:00:00+08:00"
OUTPUTS = ["Quorvane报告.html", "文档整改清单.xlsx", "完整文档台账.xlsx"]


def windows_path(path):
    """The path as a Windows program under Wine sees it (drive Z: is /)."""
    return "Z:" + path.replace("/", "\\")


def normalise(value):
    """Path separators written the Linux way, for comparing records."""
    if isinstance(value, dict):
        return {k: normalise(v) for k, v in value.items()}
    if isinstance(value, list):
        return [normalise(v) for v in value]
    if isinstance(value, str):
        return value.replace("\\", "/")
    return value


def relabel_groups(records):
    """Group labels renamed after their members: files are listed in the order
    the system returns them, which differs between systems, and groups are
    numbered in that order. The members of each group must still agree."""
    records = [dict(r) for r in records]
    for field in ("duplicate_group", "version_group"):
        members = {}
        for r in records:
            if r[field]:
                members.setdefault(r[field], []).append(r["relative_path"])
        for r in records:
            if r[field]:
                r[field] = "|".join(sorted(members[r[field]]))
    return records


class CompareDump(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.root = os.path.join(cls.tmp.name, "资料 库 📁 2026")
        os.makedirs(cls.root)
        dump_test.build_fixture(cls.root)
        # The unit tests' workbooks, which only this machine can write.
        os.makedirs(os.path.join(cls.root, "表格 xlsx"))
        subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "tests", "parsers",
                                                     "make_xlsx_fixtures.py"),
                        os.path.join(cls.root, "表格 xlsx")], check=True)
        cls.out_linux = os.path.join(cls.tmp.name, "linux out")
        cls.out_windows = os.path.join(cls.tmp.name, "windows 输出 📄")
        linux = subprocess.run([LINUX_DUMP, cls.root, "--now", NOW, "--out", cls.out_linux],
                               capture_output=True)
        windows = subprocess.run([WINE, WINDOWS_DUMP, windows_path(cls.root), "--now", NOW,
                                  "--out", windows_path(cls.out_windows)], capture_output=True)
        cls.linux, cls.windows = linux, windows

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_both_succeed(self):
        self.assertEqual(self.linux.returncode, 0, self.linux.stderr.decode("utf-8", "replace"))
        self.assertEqual(self.windows.returncode, 0, self.windows.stderr.decode("utf-8", "replace"))

    def test_same_records_and_plans(self):
        linux = json.loads(self.linux.stdout.decode("utf-8"))
        windows = json.loads(self.windows.stdout.decode("utf-8"))
        for key in sorted(set(linux) | set(windows)):
            # The scanned folder and the output files are named the
            # platform's way, in different folders; the counts of files
            # read and taken from the scan cache depend on each program's
            # cache.
            if key in ("records", "knowledge_base_plans", "root", "outputs", "files_read",
                       "files_from_cache"):
                continue
            self.assertEqual(normalise(windows.get(key)), normalise(linux.get(key)), key)
        self.assertEqual(len(windows["records"]), len(linux["records"]))
        windows_records = relabel_groups(normalise(windows["records"]))
        linux_records = relabel_groups(linux["records"])
        for w, l in zip(windows_records, linux_records):
            self.assertEqual(w, l, l.get("relative_path"))
        self.assertEqual(windows["knowledge_base_plans"], linux["knowledge_base_plans"])

    def test_writes_the_three_outputs(self):
        for name in OUTPUTS:
            self.assertTrue(os.path.isfile(os.path.join(self.out_windows, name)), name)

    def test_report_differs_only_by_line_ends_and_separators(self):
        with open(os.path.join(self.out_linux, OUTPUTS[0]), "rb") as f:
            linux = f.read()
        with open(os.path.join(self.out_windows, OUTPUTS[0]), "rb") as f:
            windows = f.read()
        self.assertIn(b"\r\n", windows)
        self.assertNotIn(b"\r\n", linux)
        # Relative paths in the report use the platform's separator.
        self.assertEqual(windows.replace(b"\r\n", b"\n").replace(b"\\", b"/"),
                         linux.replace(b"\\", b"/"))

    def test_workbooks_open(self):
        try:
            import openpyxl
        except ImportError:
            self.skipTest("需要 Debian 的 python3-openpyxl")
        for name in OUTPUTS[1:]:
            linux = openpyxl.load_workbook(os.path.join(self.out_linux, name))
            windows = openpyxl.load_workbook(os.path.join(self.out_windows, name))
            self.assertEqual(windows.sheetnames, linux.sheetnames)
            for sheet in linux.sheetnames:
                rows_l = [[c.value for c in row] for row in linux[sheet].iter_rows()]
                rows_w = [[c.value for c in row] for row in windows[sheet].iter_rows()]
                self.assertEqual(normalise(rows_w), normalise(rows_l), f"{name}: {sheet}")

    def test_libreoffice_opens_the_workbooks(self):
        try:
            import workbooks_test  # the acceptance test's LibreOffice export
        except ImportError:
            self.skipTest("需要 Debian 的 python3-openpyxl")
        if shutil.which("soffice") is None:
            self.skipTest("需要 LibreOffice（soffice）")
        shown = {}
        for label, folder in (("linux", self.out_linux), ("windows", self.out_windows)):
            shown[label] = workbooks_test.convert_to_csv(
                self.tmp.name, [os.path.join(folder, name) for name in OUTPUTS[1:]])
        self.assertEqual(sorted(shown["windows"]), sorted(shown["linux"]))
        for sheet, text in shown["linux"].items():
            self.assertEqual(shown["windows"][sheet].replace("\\", "/"), text.replace("\\", "/"),
                             sheet)


if __name__ == "__main__":
    LINUX_DUMP, WINDOWS_DUMP, WINE = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
