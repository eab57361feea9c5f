#!/usr/bin/python3
"""Reads .xlsx workbooks for the workbook tests: for each path on a line of
standard input, one line of JSON on standard output with, per sheet, its
name, size, column widths, row heights and every written cell with its value
and font (bold, colour). "badNumbers" counts number cells whose stored text
is not a finite number (a workbook with them does not open cleanly). A
workbook that cannot be read gives {"error": text}."""
import json
import math
import re
import sys
import zipfile

import openpyxl


def bad_numbers(path):
    counts = {}
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if name.startswith("xl/worksheets/") and name.endswith(".xml"):
                xml = z.read(name).decode("utf-8")
                bad = 0
                for text in re.findall(r"<v>([^<]*)</v>", xml):
                    try:
                        bad += 0 if math.isfinite(float(text)) else 1
                    except ValueError:
                        bad += 1
                counts[name] = bad
    return sum(counts.values())


def read(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                color = c.font.color.rgb if c.font is not None and c.font.color is not None else None
                cells[c.coordinate] = {
                    "v": c.value,
                    "bold": bool(c.font.b) if c.font is not None else False,
                    "color": color if isinstance(color, str) else None,
                }
        widths = [
            {"min": d.min, "max": d.max, "width": d.width}
            for d in ws.column_dimensions.values()
            if d.customWidth
        ]
        heights = {str(i): d.height for i, d in ws.row_dimensions.items() if d.height is not None}
        sheets.append({
            "name": ws.title,
            "maxRow": ws.max_row,
            "maxColumn": ws.max_column,
            "cells": cells,
            "widths": widths,
            "heights": heights,
        })
    return {"sheets": sheets, "badNumbers": bad_numbers(path)}


def main():
    for line in sys.stdin:
        path = line.rstrip("\n")
        try:
            answer = read(path)
        except Exception as e:  # the test shows what went wrong
            answer = {"error": "%s: %s" % (type(e).__name__, e)}
        sys.stdout.write(json.dumps(answer, ensure_ascii=False) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
