#!/usr/bin/python3
"""Prints the cells of a spreadsheet file as JSON, read the way a spreadsheet
program reads them: .xls with xlrd, .xlsx with openpyxl.

{"cells": [[row, col, kind, value], ...], "bold": [[row, col], ...], "freeze": "A2"}
kind: "text", "number", "date" (value "d.m.yyyy"); empty cells are left out."""
import json
import sys


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    cells = []
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_TEXT:
                cells.append([r, c, "text", cell.value])
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                cells.append([r, c, "number", cell.value])
            elif cell.ctype != xlrd.XL_CELL_EMPTY:
                cells.append([r, c, "other", str(cell.value)])
    return {"cells": cells, "bold": [], "freeze": None, "codepage": book.codepage}


def read_xlsx(path):
    import datetime
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    cells, bold = [], []
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            r, c = cell.row - 1, cell.column - 1
            v = cell.value
            if isinstance(v, datetime.datetime):
                cells.append([r, c, "date", "%d.%d.%d" % (v.day, v.month, v.year), cell.number_format])
            elif isinstance(v, (int, float)):
                cells.append([r, c, "number", float(v)])
            else:
                cells.append([r, c, "text", str(v)])
            if cell.font is not None and cell.font.b:
                bold.append([r, c])
    return {"cells": cells, "bold": bold, "freeze": sheet.freeze_panes}


def main():
    path = sys.argv[1]
    data = read_xlsx(path) if path.lower().endswith(".xlsx") else read_xls(path)
    json.dump(data, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
