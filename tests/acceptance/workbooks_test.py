"""The two workbooks as an independent reader (openpyxl) and a real
spreadsheet program (LibreOffice Calc) see them, written by the headless
driver from real scans.

Usage: workbooks_test.py QUORVANE_DUMP SOURCE_DIR  (run with the system Python,
which has openpyxl).
"""

import datetime
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import openpyxl

DUMP = None
SOURCE_DIR = None
BRAND = {}

# Colours of the palette.
BLUE, LIGHT_BLUE, HEADER_BLUE = "1746A2", "EAF2FF", "1D4E9E"
GREEN, ORANGE, RED, GRAY = "DCFCE7", "FEF3C7", "FEE2E2", "F1F5F9"
TEXT, MUTED, WHITE, THIN_GRAY = "1E293B", "64748B", "FFFFFF", "DCE5F0"

# A cell's look: (size, bold, font colour, solid fill or None, horizontal,
# vertical, wrapped, bottom border colour or None, number format).
TITLE = (18, True, WHITE, BLUE, "general", "center", False, None, "General")
SUBTITLE = (10, False, MUTED, None, "general", "center", False, None, "General")
HEADER = (10, True, WHITE, HEADER_BLUE, "center", "center", True, THIN_GRAY, "General")
DATA = (9, False, TEXT, None, "general", "top", True, THIN_GRAY, "General")
SIZE = (9, False, TEXT, None, "right", "top", False, THIN_GRAY, '0.00 "MB"')
TIME = (9, False, TEXT, None, "center", "top", False, THIN_GRAY, "yyyy-mm-dd hh:mm")
COUNTS = (11, False, BLUE, LIGHT_BLUE, "center", "center", False, None, "General")
COUNTS_BOLD = (11, True, BLUE, LIGHT_BLUE, "center", "center", False, None, "General")
NEXT_STEP = (14, True, WHITE, BLUE, "general", "center", False, None, "General")
EXPLANATION = (10, False, TEXT, LIGHT_BLUE, "general", "top", True, None, "General")
BRANDING = (10, True, BLUE, None, "general", "center", True, None, "General")


def priority_row(fill):
    return (10, False, TEXT, fill, "general", "center", True, None, "General")


EXPLANATION_TEXT = (
    "知识库建设，不是只把文件导入系统。在这之前，还要完成版本确认、资料清理、格式处理、"
    "使用范围划分和知识库规划。\n\n"
    "免费预约一次30分钟报告解读，帮您确认哪些问题最值得先处理，以及知识库项目应该从哪里开始。")

LIST_HEADERS = ["文件名称", "所在位置", "当前情况", "发现的问题", "建议怎么处理", "处理顺序", "建议知识库"]
LIST_WIDTHS = [28, 46, 15, 42, 48, 14, 24]
INVENTORY_HEADERS = ["文件名称", "所在位置", "文件类型", "文件大小（MB）", "最后修改时间", "当前情况",
                     "发现的问题", "建议知识库"]
INVENTORY_WIDTHS = [28, 48, 18, 16, 20, 15, 44, 24]
STATUS_RULES = [("可直接使用", GREEN), ("整理后使用", ORANGE), ("暂不能使用", RED)]
PRIORITY_RULES = [("优先处理", RED), ("建议处理", ORANGE), ("后续优化", GRAY)]

READY_TEXT = "第一章 总则\n" + "公司制度管理流程规范员工培训考核安全生产质量标准合同采购财务报销审批" * 30
# 2023-05-06T14:30:59+08:00
KNOWN_MTIME = 1683354659


def read_branding():
    with open(os.path.join(SOURCE_DIR, "quorvane/contact_assets/branding.h"), encoding="utf-8") as f:
        source = f.read()
    return dict(re.findall(r'constexpr const char\* (\w+) = "([^"]*)";', source))


def color(value):
    return value[-6:].upper() if value else None


def look(cell):
    fill = color(cell.fill.fgColor.rgb) if cell.fill.fill_type == "solid" else None
    border = cell.border.bottom
    return (cell.font.sz, bool(cell.font.b), color(cell.font.color.rgb if cell.font.color else None),
            fill, cell.alignment.horizontal or "general", cell.alignment.vertical or "bottom",
            bool(cell.alignment.wrap_text),
            color(border.color.rgb) if border.style == "thin" else None, cell.number_format)


def guard(text):
    return "'" + text if text[:1] in ("=", "+", "-", "@") else text


def rules(sheet):
    found = []
    for ranges, items in sheet.conditional_formatting._cf_rules.items():
        for rule in items:
            found.append((str(ranges.sqref), rule.type, rule.formula, rule.priority,
                          bool(rule.stopIfTrue), color(rule.dxf.fill.bgColor.rgb)))
    return sorted(found, key=lambda r: r[3])


def write(root, rel, data, mtime=None):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
    if mtime is not None:
        os.utime(path, (mtime, mtime))
    return path


def run_dump(folder, *args):
    env = dict(os.environ, TZ="Asia/Shanghai")
    proc = subprocess.run([DUMP, folder, *args], capture_output=True, env=env)
    if proc.returncode != 0:
        raise AssertionError(proc.stderr.decode("utf-8"))
    return json.loads(proc.stdout.decode("utf-8"))


class Scan:
    """One folder scanned and exported; its JSON and both workbooks."""

    def __init__(self, tmp, name, files, *args):
        self.root = os.path.join(tmp, name)
        os.makedirs(self.root)
        for rel, data, *mtime in files:
            write(self.root, rel, data, *mtime)
        self.out = os.path.join(tmp, name + "-输出")
        self.result = run_dump(self.root, "--out", self.out, *args)
        outputs = self.result["outputs"]
        self.rectification = openpyxl.load_workbook(outputs["rectification"])
        self.inventory = openpyxl.load_workbook(outputs["inventory"])
        self.overview = self.rectification["整改概览"]
        self.problems_sheet = self.rectification["整改清单"]
        self.inventory_sheet = self.inventory["完整文档台账"]

    def problems(self):
        return [r for r in self.result["records"] if r["issues"]]


class WorkbookLayoutTest(unittest.TestCase):
    """The layout cell by cell on a scan with problems of every kind."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        files = [
            ("=公式.txt", "短", KNOWN_MTIME),
            ("+加号.txt", "短"),
            ("-减号.txt", "短"),
            ("@提及.txt", "短"),
            ("＝全角.txt", "短"),
            ("制度/员工手册2024版.txt", READY_TEXT),
            ("大文件.txt", ("正文内容" * 131072).encode("utf-8")),  # 1,572,864 bytes
            ("千字节.bin", b"\0" * 1024),
            ("旧文件.doc", b"\xd0\xcf\x11\xe0"),
        ]
        cls.scan = Scan(cls.tmp.name, "示例资料", files, "--company", " 测试公司 ")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def assert_cells(self, sheet, expected):
        for coordinate, (value, style) in expected.items():
            cell = sheet[coordinate]
            self.assertEqual(cell.value, value, coordinate)
            self.assertEqual(look(cell), style, coordinate)

    def test_sheets_and_active_sheet(self):
        self.assertEqual(self.scan.rectification.sheetnames, ["整改概览", "整改清单"])
        self.assertEqual(self.scan.rectification.active.title, "整改概览")
        self.assertEqual(self.scan.inventory.sheetnames, ["完整文档台账"])

    def test_overview(self):
        problems = self.scan.problems()
        by_priority = {p: sum(1 for r in problems if r["priority"] == p)
                       for p in ("优先处理", "建议处理", "后续优化")}
        self.assertGreater(by_priority["优先处理"], 0)
        self.assertGreater(by_priority["建议处理"], 0)
        total = len(self.scan.result["records"])
        brand = (f"{BRAND['BRAND_NAME']}\n{BRAND['BRAND_POSITIONING']}\n"
                 f"手机/微信：{BRAND['CONTACT']}｜微信公众号：{BRAND['WECHAT_OFFICIAL']}"
                 f"｜小红书：{BRAND['XIAOHONGSHU']}")
        sheet = self.scan.overview
        self.assert_cells(sheet, {
            "A1": ("文档整改清单", TITLE),
            "A2": ("测试公司｜" + BRAND["BRAND_NAME"], SUBTITLE),
            "A4": ("需要整改的资料", COUNTS),
            "B4": (len(problems), COUNTS_BOLD),
            "C4": ("优先处理", COUNTS),
            "D4": (by_priority["优先处理"], COUNTS_BOLD),
            "E4": (f"共盘点 {total} 份", COUNTS),
            "A6": ("处理顺序", HEADER),
            "B6": ("数量", HEADER),
            "C6": ("怎么理解", HEADER),
            "A7": ("优先处理", priority_row(RED)),
            "B7": (by_priority["优先处理"], priority_row(RED)),
            "C7": ("不处理就无法正常使用，建议首先解决。", priority_row(RED)),
            "A8": ("建议处理", priority_row(ORANGE)),
            "B8": (by_priority["建议处理"], priority_row(ORANGE)),
            "C8": ("可能影响知识库效果或产生错误口径。", priority_row(ORANGE)),
            "A9": ("后续优化", priority_row(GRAY)),
            "B9": (by_priority["后续优化"], priority_row(GRAY)),
            "C9": ("不影响第一阶段建设，可以逐步完善。", priority_row(GRAY)),
            "A12": ("下一步：知识治理", NEXT_STEP),
            "A13": (EXPLANATION_TEXT, EXPLANATION),
            "A17": (brand, BRANDING),
        })
        for coordinate in ("B4", "D4", "B7", "B8", "B9"):
            self.assertEqual(sheet[coordinate].data_type, "n", coordinate)
        used = {c.coordinate for row in sheet.iter_rows() for c in row if c.value is not None}
        self.assertEqual(used, {"A1", "A2", "A4", "B4", "C4", "D4", "E4", "A6", "B6", "C6", "A7",
                                "B7", "C7", "A8", "B8", "C8", "A9", "B9", "C9", "A12", "A13",
                                "A17"})
        self.assertEqual(sorted(str(r) for r in sheet.merged_cells.ranges),
                         sorted(["A1:E1", "A2:E2", "C6:E6", "C7:E7", "C8:E8", "C9:E9", "A12:E12",
                                 "A13:E15", "A17:E18"]))
        self.assertEqual({k: v.width for k, v in sheet.column_dimensions.items()},
                         {"A": 20, "B": 22, "C": 24, "D": 30, "E": 20})
        heights = {k: v.height for k, v in sheet.row_dimensions.items() if v.height}
        self.assertEqual(heights, {1: 34, 2: 24, 4: 34, 7: 28, 8: 28, 9: 28, 12: 30, 17: 34,
                                   18: 34})
        self.assertFalse(sheet.sheet_view.showGridLines)
        self.assertIsNone(sheet.freeze_panes)
        self.assertIsNone(sheet.auto_filter.ref)
        self.assertEqual(rules(sheet), [])

    def test_rectification_list(self):
        sheet = self.scan.problems_sheet
        problems = self.scan.problems()
        last = len(problems) + 1
        self.assertEqual(sheet.max_row, last)
        self.assertEqual(sheet.max_column, 7)
        for column, header in enumerate(LIST_HEADERS, start=1):
            cell = sheet.cell(1, column)
            self.assertEqual((cell.value, look(cell)), (header, HEADER))
        for row, record in enumerate(problems, start=2):
            expected = [guard(record["file_name"]), guard(record["relative_path"]),
                        record["use_status"], guard(record["issues"]),
                        guard(record["recommendation"]), record["priority"],
                        record["suggested_knowledge_base"]]
            for column, value in enumerate(expected, start=1):
                cell = sheet.cell(row, column)
                self.assertEqual(cell.value, value, cell.coordinate)
                self.assertEqual(cell.data_type, "s", cell.coordinate)
                self.assertEqual(look(cell), DATA, cell.coordinate)
        self.assertEqual([v.width for v in sheet.column_dimensions.values()], LIST_WIDTHS)
        heights = {k: v.height for k, v in sheet.row_dimensions.items() if v.height}
        self.assertEqual(heights, {1: 30, **{r: 36 for r in range(2, last + 1)}})
        self.assertFalse(sheet.sheet_view.showGridLines)
        self.assertEqual(sheet.freeze_panes, "A2")
        self.assertEqual(sheet.auto_filter.ref, f"A1:G{last}")
        self.assertEqual(rules(sheet), [
            (f"C2:C{last}", "expression", [f'$C2="{v}"'], i + 1, False, fill)
            for i, (v, fill) in enumerate(STATUS_RULES)] + [
            (f"F2:F{last}", "expression", [f'$F2="{v}"'], i + 4, False, fill)
            for i, (v, fill) in enumerate(PRIORITY_RULES)])

    def test_text_guard(self):
        names = [self.scan.problems_sheet.cell(r, 1).value
                 for r in range(2, self.scan.problems_sheet.max_row + 1)]
        for name in ("'=公式.txt", "'+加号.txt", "'-减号.txt", "'@提及.txt", "＝全角.txt"):
            self.assertIn(name, names)

    def test_inventory(self):
        sheet = self.scan.inventory_sheet
        records = self.scan.result["records"]
        last = len(records) + 4
        self.assert_cells(sheet, {
            "A1": ("完整文档台账", TITLE),
            "A2": (f"测试公司｜共 {len(records)} 份资料｜{BRAND['BRAND_NAME']}", SUBTITLE),
        })
        self.assertTrue(all(c.value is None for c in sheet[3]))
        for column, header in enumerate(INVENTORY_HEADERS, start=1):
            cell = sheet.cell(4, column)
            self.assertEqual((cell.value, look(cell)), (header, HEADER))
        for row, record in enumerate(records, start=5):
            wall = datetime.datetime.fromisoformat(record["modified_at"]).replace(tzinfo=None)
            expected = [
                (guard(record["file_name"]), "s", DATA),
                (guard(record["relative_path"]), "s", DATA),
                (record["display_type"], "s", DATA),
                (record["size_bytes"] / 1048576, "n", SIZE),
                (wall, "d", TIME),
                (record["use_status"], "s", DATA),
                (guard(record["issues"]), "s", DATA),
                (record["suggested_knowledge_base"], "s", DATA),
            ]
            for column, (value, kind, style) in enumerate(expected, start=1):
                cell = sheet.cell(row, column)
                if kind == "s" and value == "":
                    self.assertIsNone(cell.value, cell.coordinate)
                elif kind == "n":
                    self.assertAlmostEqual(cell.value, value, delta=abs(value) * 1e-15,
                                           msg=cell.coordinate)
                else:
                    self.assertEqual(cell.value, value, cell.coordinate)
                    self.assertEqual(cell.data_type, kind, cell.coordinate)
                self.assertEqual(look(cell), style, cell.coordinate)
        self.assertEqual(sheet.max_row, last)
        self.assertEqual([v.width for v in sheet.column_dimensions.values()], INVENTORY_WIDTHS)
        heights = {k: v.height for k, v in sheet.row_dimensions.items() if v.height}
        self.assertEqual(heights, {1: 34, 2: 24, 4: 30, **{r: 36 for r in range(5, last + 1)}})
        self.assertEqual(sorted(str(r) for r in sheet.merged_cells.ranges), ["A1:H1", "A2:H2"])
        self.assertFalse(sheet.sheet_view.showGridLines)
        self.assertEqual(sheet.freeze_panes, "A5")
        self.assertEqual(sheet.auto_filter.ref, f"A4:H{last}")
        self.assertEqual(rules(sheet), [
            (f"F5:F{last}", "expression", [f'$F5="{v}"'], i + 1, False, fill)
            for i, (v, fill) in enumerate(STATUS_RULES)])

    def test_sizes_and_times(self):
        sheet = self.scan.inventory_sheet
        rows = {sheet.cell(r, 1).value: r for r in range(5, sheet.max_row + 1)}
        self.assertEqual(sheet.cell(rows["大文件.txt"], 4).value, 1.5)
        self.assertEqual(sheet.cell(rows["千字节.bin"], 4).value, 0.0009765625)
        self.assertEqual(sheet.cell(rows["'=公式.txt"], 5).value,
                         datetime.datetime(2023, 5, 6, 14, 30, 59))

    def test_page_setup(self):
        # Every sheet prints on A4 landscape, shrunk to one page wide, with
        # the page number in the footer; a list repeats its header row atop
        # every page, and the overview fits one page.
        sheets = [(self.scan.overview, None, 1), (self.scan.problems_sheet, "$1:$1", 0),
                  (self.scan.inventory_sheet, "$4:$4", 0)]
        for sheet, repeated, pages_tall in sheets:
            with self.subTest(sheet=sheet.title):
                setup = sheet.page_setup
                self.assertEqual(setup.orientation, "landscape")
                self.assertEqual(int(setup.paperSize), 9)
                self.assertTrue(sheet.sheet_properties.pageSetUpPr.fitToPage)
                # An absent fitTo attribute has the format's default, 1.
                self.assertEqual(int(setup.fitToWidth or 1), 1)
                fit_tall = setup.fitToHeight
                self.assertEqual(int(fit_tall) if fit_tall is not None else 1, pages_tall)
                self.assertEqual(sheet.print_title_rows, repeated)
                self.assertIsNone(sheet.print_title_cols)
                self.assertEqual(sheet.oddFooter.center.text, "第 &P 页，共 &N 页")
                margins = sheet.page_margins
                self.assertEqual((margins.left, margins.right, margins.top, margins.bottom),
                                 (0.4, 0.4, 0.6, 0.7))

    def test_libreoffice_opens_both(self):
        outputs = self.scan.result["outputs"]
        csv = convert_to_csv(self.tmp.name, [outputs["rectification"], outputs["inventory"]])
        overview = csv["文档整改清单-整改概览"]
        self.assertIn("文档整改清单", overview)
        self.assertIn(f"共盘点 {len(self.scan.result['records'])} 份", overview)
        listed = csv["文档整改清单-整改清单"]
        self.assertIn("'=公式.txt", listed)
        self.assertIn("＝全角.txt", listed)
        inventory = csv["完整文档台账-完整文档台账"]
        self.assertIn("1.50 MB", inventory)
        self.assertIn("0.00 MB", inventory)
        self.assertIn("2023-05-06 14:30", inventory)
        self.assertIn("员工手册2024版.txt", inventory)


def convert_to_csv(tmp, workbooks):
    """Every sheet of `workbooks` as LibreOffice Calc exports it to CSV (cells
    as shown), by "<workbook>-<sheet>"."""
    out = tempfile.mkdtemp(dir=tmp)
    profile = tempfile.mkdtemp(dir=tmp)
    proc = subprocess.run(
        ["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to",
         "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1",
         "--outdir", out, *workbooks], capture_output=True, timeout=300)
    if proc.returncode != 0:
        raise AssertionError(proc.stderr.decode("utf-8", "replace"))
    found = {}
    for name in os.listdir(out):
        with open(os.path.join(out, name), encoding="utf-8") as f:
            found[os.path.splitext(name)[0]] = f.read()
    expected_sheets = sum(len(openpyxl.load_workbook(w, read_only=True).sheetnames)
                          for w in workbooks)
    if len(found) != expected_sheets:
        raise AssertionError(f"LibreOffice exported {sorted(found)}: {proc.stderr!r}")
    return found


def printed_pages(tmp, workbook):
    """The pages LibreOffice Calc prints `workbook` on: for each page, its
    size in points (width, height) and its text."""
    out = tempfile.mkdtemp(dir=tmp)
    profile = tempfile.mkdtemp(dir=tmp)
    proc = subprocess.run(
        ["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
         "--outdir", out, workbook], capture_output=True, timeout=300)
    pdf = os.path.join(out, os.path.splitext(os.path.basename(workbook))[0] + ".pdf")
    if proc.returncode != 0 or not os.path.isfile(pdf):
        raise AssertionError(proc.stderr.decode("utf-8", "replace"))
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "100000", pdf], capture_output=True,
                          check=True).stdout.decode("utf-8")
    sizes = [(float(w), float(h)) for w, h in
             re.findall(r"^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts", info, re.M)]
    pages = []
    for number, size in enumerate(sizes, start=1):
        text = subprocess.run(["pdftotext", "-f", str(number), "-l", str(number), "-layout", pdf,
                               "-"], capture_output=True, check=True).stdout.decode("utf-8")
        pages.append((size, text))
    return pages


class PrintedWorkbookTest(unittest.TestCase):
    """Both workbooks as LibreOffice prints them, for a folder of a few dozen
    documents with problems in nested folders: a handful of A4 landscape
    pages each, every column on every page, the header row atop each page."""

    PROBLEM_FILES = 60

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        files = [("制度/员工手册2024版.txt", READY_TEXT)]
        departments = ["行政部/制度文件", "财务部/报销与预算/历年归档", "销售部/合同与报价单", "人力资源部"]
        for i in range(cls.PROBLEM_FILES):
            folder = departments[i % len(departments)]
            files.append((f"{folder}/项目资料_{i:03d}_最终版（修订稿）.txt", "短"))
        cls.scan = Scan(cls.tmp.name, "验收资料", files)
        outputs = cls.scan.result["outputs"]
        cls.rectification = printed_pages(cls.tmp.name, outputs["rectification"])
        cls.inventory = printed_pages(cls.tmp.name, outputs["inventory"])

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def assert_a4_landscape(self, pages):
        for number, ((width, height), _) in enumerate(pages, start=1):
            self.assertAlmostEqual(width, 841.89, delta=1, msg=number)
            self.assertAlmostEqual(height, 595.28, delta=1, msg=number)

    def test_rectification_prints_on_a_handful_of_pages(self):
        problems = len(self.scan.problems())
        self.assertGreaterEqual(problems, self.PROBLEM_FILES)
        pages = self.rectification
        # The overview on one page, then the list at well over a dozen rows
        # a page; unfitted, each of its seven columns took pages of its own.
        self.assertLessEqual(len(pages), 1 + -(-problems // 15), [p[1][:80] for p in pages])
        self.assert_a4_landscape(pages)
        overview = pages[0][1]
        for text in ("文档整改清单", "需要整改的资料", "下一步：知识治理", BRAND["BRAND_NAME"],
                     "第 1 页"):
            self.assertIn(text, overview)
        for number, (_, text) in enumerate(pages[1:], start=2):
            for header in LIST_HEADERS:
                self.assertIn(header, text, f"page {number}")
            self.assertIn(f"第 {number} 页，共 {len(pages)} 页", text)

    def test_inventory_prints_on_a_handful_of_pages(self):
        records = len(self.scan.result["records"])
        pages = self.inventory
        self.assertLessEqual(len(pages), -(-records // 15), [p[1][:80] for p in pages])
        self.assert_a4_landscape(pages)
        self.assertIn("完整文档台账", pages[0][1])
        self.assertIn(f"共 {records} 份资料", pages[0][1])
        for number, (_, text) in enumerate(pages, start=1):
            for header in INVENTORY_HEADERS:
                self.assertIn(header, text, f"page {number}")
            self.assertIn(f"第 {number} 页，共 {len(pages)} 页", text)
        # The title block prints once, whole, on the first page.
        self.assertNotIn("完整文档台账", "".join(text for _, text in pages[1:]))


class WorkbookEdgeCaseTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def test_no_records(self):
        scan = Scan(self.tmp.name, "空文件夹", [])
        overview = scan.overview
        for coordinate in ("B4", "D4", "B7", "B8", "B9"):
            self.assertEqual(overview[coordinate].value, 0, coordinate)
        self.assertEqual(overview["E4"].value, "共盘点 0 份")
        self.assertEqual(scan.problems_sheet.max_row, 1)
        self.assertEqual(scan.problems_sheet.auto_filter.ref, "A1:G1")
        self.assertEqual(rules(scan.problems_sheet), [])
        sheet = scan.inventory_sheet
        used_rows = sorted({c.row for row in sheet.iter_rows() for c in row if c.value is not None})
        self.assertEqual(used_rows, [1, 2, 4])
        self.assertEqual(sheet.auto_filter.ref, "A4:H4")
        self.assertEqual(sheet.freeze_panes, "A5")
        self.assertEqual(sheet["A2"].value, f"空文件夹｜共 0 份资料｜{BRAND['BRAND_NAME']}")
        self.assertEqual(rules(sheet), [])

    def test_no_problem_records(self):
        scan = Scan(self.tmp.name, "制度库", [("员工手册2024版.txt", READY_TEXT)])
        self.assertEqual(scan.result["records"][0]["issues"], "")
        self.assertEqual(scan.overview["B4"].value, 0)
        self.assertEqual(scan.problems_sheet.max_row, 1)
        self.assertEqual(scan.problems_sheet.auto_filter.ref, "A1:G1")
        self.assertEqual(rules(scan.problems_sheet), [])
        self.assertEqual(len(rules(scan.inventory_sheet)), 3)

    def test_company_text_falls_back_and_is_guarded(self):
        brand = BRAND["BRAND_NAME"]
        cases = [
            ((), "资料夹", f"资料夹｜{brand}", f"资料夹｜共 1 份资料｜{brand}"),
            (("--company", "   "), "甲", f"｜{brand}", f"｜共 1 份资料｜{brand}"),
            (("--company", "=公司"), "乙", f"'=公司｜{brand}", f"'=公司｜共 1 份资料｜{brand}"),
        ]
        for args, folder, overview, inventory in cases:
            scan = Scan(self.tmp.name, folder, [("a.txt", "短")], *args)
            self.assertEqual(scan.overview["A2"].value, overview, args)
            self.assertEqual(scan.inventory_sheet["A2"].value, inventory, args)

    def test_thousands_are_grouped(self):
        files = [(f"f{i:04d}.bin", b"") for i in range(1234)]
        scan = Scan(self.tmp.name, "千份", files)
        self.assertEqual(scan.overview["E4"].value, "共盘点 1,234 份")
        self.assertEqual(scan.inventory_sheet["A2"].value,
                         f"千份｜共 1,234 份资料｜{BRAND['BRAND_NAME']}")

    def test_names_that_look_escaped_show_as_written(self):
        # Spreadsheets read "_xHHHH_" in a text as an escaped character.
        scan = Scan(self.tmp.name, "转义", [("报告_x0041_.txt", "短")])
        csv = convert_to_csv(self.tmp.name, [scan.result["outputs"]["inventory"]])
        inventory = csv["完整文档台账-完整文档台账"]
        self.assertIn("报告_x0041_.txt", inventory)
        self.assertNotIn("报告A.txt", inventory)

    def test_exporting_twice_replaces_both(self):
        root = os.path.join(self.tmp.name, "资料")
        write(root, "a.txt", "短")
        out = os.path.join(self.tmp.name, "输出")
        first = run_dump(root, "--out", out, "--company", "第一次")["outputs"]
        second = run_dump(root, "--out", out, "--company", "第二次")["outputs"]
        self.assertEqual(first, second)
        self.assertEqual(sorted(os.listdir(out)),
                         sorted(["Quorvane报告.html", "文档整改清单.xlsx", "完整文档台账.xlsx"]))
        rectification = openpyxl.load_workbook(second["rectification"])
        self.assertTrue(rectification["整改概览"]["A2"].value.startswith("第二次"))
        inventory = openpyxl.load_workbook(second["inventory"])
        self.assertTrue(inventory["完整文档台账"]["A2"].value.startswith("第二次"))

    def test_output_beside_names_a_fresh_folder(self):
        root = os.path.join(self.tmp.name, "合同资料")
        write(root, "a.txt", "短")
        now = "2024-03-05T14:07:09+08:00"
        first = run_dump(root, "--output-beside", "--now", now)["outputs"]
        second = run_dump(root, "--output-beside", "--now", now, "--company", "A/B:C")["outputs"]
        third = run_dump(root, "--output-beside", "--now", now)["outputs"]
        base = os.path.join(os.path.realpath(self.tmp.name), "Quorvane结果_合同资料_20240305_140709")
        self.assertEqual(os.path.dirname(first["report"]), base)
        self.assertEqual(os.path.dirname(second["report"]),
                         os.path.join(os.path.realpath(self.tmp.name),
                                      "Quorvane结果_A_B_C_20240305_140709"))
        self.assertEqual(os.path.dirname(third["report"]), base + "_2")
        for outputs in (first, second, third):
            for path in outputs.values():
                self.assertTrue(os.path.isfile(path), path)


if __name__ == "__main__":
    DUMP = os.path.abspath(sys.argv.pop(1))
    SOURCE_DIR = os.path.abspath(sys.argv.pop(1))
    BRAND = read_branding()
    if shutil.which("soffice") is None:
        print("LibreOffice (soffice) is required", file=sys.stderr)
        sys.exit(1)
    unittest.main(verbosity=2)
