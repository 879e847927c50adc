"""Writes the spreadsheet fixtures of the reader tests with openpyxl.

Usage: python3 make_xlsx_fixtures.py OUTPUT_FOLDER

openpyxl is used here only as an independent writer of .xlsx files; the
reader under test never depends on it.
"""

import datetime
import os
import sys

from openpyxl import Workbook
from openpyxl.utils.datetime import CALENDAR_MAC_1904


def save(workbook, folder, name):
    workbook.save(os.path.join(folder, name))


def fill(sheet, rows):
    """Writes rows given as {row number: [values from column A]}."""
    for row_number, values in rows.items():
        for column, value in enumerate(values, start=1):
            if value is not None:
                sheet.cell(row=row_number, column=column, value=value)


def sheet_workbook(rows, merges=(), title="Sheet1"):
    workbook = Workbook()
    sheet = workbook.active
    sheet.title = title
    fill(sheet, rows)
    for merge in merges:
        sheet.merge_cells(merge)
    return workbook


HEADERS = ["编号", "名称", "数量", "单价", "金额"]
DATA = [1, "螺丝", 10, 0.5, 5]


def main():
    folder = sys.argv[1]

    # Every value form.
    workbook = Workbook()
    sheet = workbook.active
    sheet.title = "数值"
    fill(sheet, {
        1: ["文本", 42, -7, 3.5, 2.5],
        2: [1e-05, 1e16, True, False, "#DIV/0!"],
        3: [datetime.datetime(2024, 1, 5), datetime.datetime(2024, 1, 5, 13, 30, 15, 500000),
            datetime.time(13, 30), datetime.date(2024, 1, 6), 0.1 + 0.2],
        4: ["=SUM(B1:C1)", 123456789012, -0.25, 1.5e-07, 12345678901234567890.0],
    })
    second = workbook.create_sheet("第二页")
    fill(second, {1: ["甲"], 3: ["丙"]})
    save(workbook, folder, "values.xlsx")

    workbook = sheet_workbook({1: [datetime.datetime(2024, 1, 5, 6, 0)]})
    workbook.epoch = CALENDAR_MAC_1904
    save(workbook, folder, "epoch1904.xlsx")

    # The layout-warning rules.
    title = {1: ["销售报表"], 2: HEADERS, 3: DATA}
    save(sheet_workbook(title, ["A1:E1"]), folder, "title_merge.xlsx")
    save(sheet_workbook(title, ["A1:E1", "A3:B3"]), folder, "two_merges.xlsx")
    save(sheet_workbook({1: ["销售报表"], 3: HEADERS, 4: DATA}, ["A1:E2"]),
         folder, "tall_title.xlsx")
    save(sheet_workbook({2: HEADERS, 3: DATA}), folder, "blank_first_row.xlsx")
    save(sheet_workbook({1: HEADERS, 2: DATA}), folder, "header_first_row.xlsx")
    save(sheet_workbook({1: ["名单"], 2: ["张三"], 3: ["李四"]}), folder, "single_column.xlsx")
    save(sheet_workbook({3: ["只有一行"]}), folder, "one_row.xlsx")
    save(sheet_workbook({12: ["说明"], 13: HEADERS}), folder, "late_start.xlsx")
    save(sheet_workbook({1: HEADERS, 2: DATA, 12: ["合计"]}, ["A12:C12"]),
         folder, "merge_below_header_area.xlsx")
    save(sheet_workbook({1: HEADERS, 10: ["备注"]}, ["A10:A11"]), folder, "merge_row10.xlsx")
    save(sheet_workbook({1: [1, 2, "=A1+B1"], 2: ["=A1*2", "=SUM(A1:B1)"]}),
         folder, "formulas.xlsx")
    save(sheet_workbook({}), folder, "empty.xlsx")

    # Two pre-header sheets with one title merge each: no multi-row warning.
    workbook = sheet_workbook(title, ["A1:E1"], title="一月")
    second = workbook.create_sheet("二月")
    fill(second, title)
    second.merge_cells("A1:E1")
    save(workbook, folder, "two_title_sheets.xlsx")


if __name__ == "__main__":
    main()
