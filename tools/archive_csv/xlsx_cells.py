#!/usr/bin/python3
"""Prints what a spreadsheet reader finds in a workbook: for the tests of archive_csv --xlsx.

    xlsx_cells.py FILE.xlsx [ROWS]

Reads FILE.xlsx with openpyxl (Debian: python3-openpyxl), a reader independent of the library that
wrote it, and prints, for every worksheet, a line

    sheet NAME freeze=CELL filter=RANGE

then a line per column with its width

    width COLUMN WIDTH

and a line per cell that holds a value, in the first ROWS rows (all rows without ROWS):

    CELL TYPE NUMBER_FORMAT VALUE

TYPE is the cell's type as the file has it: "s" text, "n" number, "d" date; VALUE is Python's
repr() of the value read (' 001', 1.5, datetime.datetime(2022, 1, 11, 0, 0)). The text is UTF-8.
"""
import sys


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    try:
        import openpyxl
    except ImportError:
        sys.exit("xlsx_cells.py: python3-openpyxl is missing (scripts/setup.sh installs it)")
    rows = int(sys.argv[2]) if len(sys.argv) == 3 else None
    sys.stdout.reconfigure(encoding="utf-8", newline="\n")
    workbook = openpyxl.load_workbook(sys.argv[1])
    for sheet in workbook.worksheets:
        print(f"sheet {sheet.title} freeze={sheet.freeze_panes} filter={sheet.auto_filter.ref}")
        for letter, column in sorted(sheet.column_dimensions.items(), key=lambda item: item[1].min or 0):
            if column.customWidth:
                for index in range(column.min, column.max + 1):
                    print(f"width {openpyxl.utils.get_column_letter(index)} {column.width:g}")
        for row in sheet.iter_rows(max_row=rows):
            for cell in row:
                if cell.value is not None:
                    print(f"{cell.coordinate} {cell.data_type} {cell.number_format} {cell.value!r}")


if __name__ == "__main__":
    main()
