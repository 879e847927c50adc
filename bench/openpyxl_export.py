"""Writes the rectification and the inventory workbook with openpyxl, cell for
cell as the program lays them out, from the records bench_export generated
(one JSON array per line). Used only to compare speed.

Usage: openpyxl_export.py RECORDS.jsonl OUTPUT_FOLDER
"""

import datetime
import json
import os
import resource
import sys
import time

from openpyxl import Workbook
from openpyxl.formatting.rule import FormulaRule
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side

FONT = "Microsoft YaHei"
BLUE, LIGHT_BLUE, HEADER_BLUE = "1746A2", "EAF2FF", "1D4E9E"
GREEN, ORANGE, RED, GRAY = "DCFCE7", "FEF3C7", "FEE2E2", "F1F5F9"
TEXT, MUTED, WHITE = "1E293B", "64748B", "FFFFFF"
THIN = Side(style="thin", color="DCE5F0")


def fill(color):
    return PatternFill(start_color=color, end_color=color, fill_type="solid")


def safe(text):
    return "'" + text if text[:1] in ("=", "+", "-", "@") else text


def title(sheet, text, subtitle, last):
    sheet.merge_cells(f"A1:{last}1")
    sheet["A1"] = text
    sheet["A1"].font = Font(name=FONT, size=18, bold=True, color=WHITE)
    sheet["A1"].fill = fill(BLUE)
    sheet["A1"].alignment = Alignment(vertical="center")
    sheet.row_dimensions[1].height = 34
    sheet.merge_cells(f"A2:{last}2")
    sheet["A2"] = safe(subtitle)
    sheet["A2"].font = Font(name=FONT, size=10, color=MUTED)
    sheet["A2"].alignment = Alignment(vertical="center")
    sheet.row_dimensions[2].height = 24


def data_sheet(sheet, widths, header_row):
    sheet.sheet_view.showGridLines = False
    sheet.freeze_panes = f"A{header_row + 1}"
    sheet.auto_filter.ref = sheet.dimensions.replace("A1", f"A{header_row}", 1) \
        if header_row > 1 else sheet.dimensions
    for cell in sheet[header_row]:
        cell.font = Font(name=FONT, size=10, bold=True, color=WHITE)
        cell.fill = fill(HEADER_BLUE)
        cell.alignment = Alignment(horizontal="center", vertical="center", wrap_text=True)
        cell.border = Border(bottom=THIN)
    sheet.row_dimensions[header_row].height = 30
    for i, width in enumerate(widths):
        sheet.column_dimensions[chr(ord("A") + i)].width = width
    font = Font(name=FONT, size=9, color=TEXT)
    alignment = Alignment(vertical="top", wrap_text=True)
    border = Border(bottom=THIN)
    for row in sheet.iter_rows(min_row=header_row + 1):
        for cell in row:
            cell.font = font
            cell.alignment = alignment
            cell.border = border
        sheet.row_dimensions[row[0].row].height = 36


def rules(sheet, column, first, last, pairs):
    for value, color in pairs:
        sheet.conditional_formatting.add(
            f"{column}{first}:{column}{last}",
            FormulaRule(formula=[f'${column}{first}="{value}"'], fill=fill(color)))


STATUS = [("可直接使用", GREEN), ("整理后使用", ORANGE), ("暂不能使用", RED)]
PRIORITY = [("优先处理", RED), ("建议处理", ORANGE), ("后续优化", GRAY)]


def main():
    records_path, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with open(records_path, encoding="utf-8") as f:
        records = [json.loads(line) for line in f]
    start = time.monotonic()

    book = Workbook()
    overview = book.active
    overview.title = "整改概览"
    title(overview, "文档整改清单", "基准｜品牌", "E")
    listing = book.create_sheet("整改清单")
    listing.append(["文件名称", "所在位置", "当前情况", "发现的问题", "建议怎么处理", "处理顺序", "建议知识库"])
    for name, path, _type, _size, _time, status, issues, advice, priority, kb in records:
        if issues:
            listing.append([safe(name), safe(path), status, safe(issues), safe(advice), priority, kb])
    data_sheet(listing, [28, 46, 15, 42, 48, 14, 24], 1)
    rules(listing, "C", 2, listing.max_row, STATUS)
    rules(listing, "F", 2, listing.max_row, PRIORITY)
    book.save(os.path.join(out, "文档整改清单.xlsx"))

    book = Workbook()
    sheet = book.active
    sheet.title = "完整文档台账"
    title(sheet, "完整文档台账", f"基准｜共 {len(records):,} 份资料｜品牌", "H")
    sheet.append([])
    sheet.append(["文件名称", "所在位置", "文件类型", "文件大小（MB）", "最后修改时间", "当前情况", "发现的问题",
                  "建议知识库"])
    for name, path, kind, size, modified, status, issues, _advice, _priority, kb in records:
        when = datetime.datetime.fromisoformat(modified).replace(tzinfo=None)
        sheet.append([safe(name), safe(path), kind, size / 1048576, when, status, safe(issues), kb])
    data_sheet(sheet, [28, 48, 18, 16, 20, 15, 44, 24], 4)
    right = Alignment(horizontal="right", vertical="top")
    centre = Alignment(horizontal="center", vertical="top")
    for row in range(5, sheet.max_row + 1):
        sheet.cell(row, 4).number_format = '0.00 "MB"'
        sheet.cell(row, 4).alignment = right
        sheet.cell(row, 5).number_format = "yyyy-mm-dd hh:mm"
        sheet.cell(row, 5).alignment = centre
    rules(sheet, "F", 5, sheet.max_row, STATUS)
    book.save(os.path.join(out, "完整文档台账.xlsx"))

    elapsed = time.monotonic() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    size = sum(os.path.getsize(os.path.join(out, n)) for n in os.listdir(out)) / 1e6
    print(f"{'openpyxl (writing)':<22} {elapsed:8.2f} s  {size:7.1f} MB written  peak {peak:7.1f} MB "
          "(whole process, records included)")


if __name__ == "__main__":
    main()
