#!/usr/bin/python3
"""The reference pages of the tests as PDF, written by two render-score
programs (an older build and a newer one), checked by qpdf and rastered by
pdftoppm at 100 dpi, pixel beside pixel.

    compare_pdf_pages.py OLD_RENDER_SCORE NEW_RENDER_SCORE [--suite DIR] [--keep DIR]

For each page it prints the pixels that differ at all, those that differ by
more than a quarter of the grey scale, the largest difference, the
pixels that differ by more than a quarter where neither a shift of a
fraction of a pixel nor the pixel's neighbourhood explains it (a mark
moved by more than a pixel, added or lost), and the pixels that differ
outside the boxes of the pages' words with the largest difference there.
It exits with 1 when a
document fails qpdf --check, the page counts differ or a page has such a
pixel; 0 otherwise.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = ["engraving", "connections", "marks", "spanners", "small", "three-page"]
PIECES = ["piano-piece", "song", "string-quartet", "round-dance"]
SUITE = ["43d-MultiStaff-StaffChange", "23a-Tuplets", "45f-RepeatWithAlternatives", "61c-Lyrics-Pianostaff",
         "61d-Lyrics-Melisma", "42b-MultiVoice-MidMeasureClefChange"]
QUARTER = 64


def sources(suite):
    out = [(name, ["--fixture", name]) for name in FIXTURES]
    out += [(name, [os.path.join(ROOT, "tests/data/musicxml/pieces", name + ".musicxml")]) for name in PIECES]
    if suite and os.path.isdir(suite):
        out += [(name, [os.path.join(suite, name + ".xml")]) for name in SUITE]
    return out


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P5" and fields[3] == b"255", path
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + width * height]


def pages(pdf, folder, stem):
    subprocess.run(["pdftoppm", "-r", "100", "-gray", pdf, os.path.join(folder, stem)], check=True)
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.startswith(stem + "-"))


def text_boxes(pdfs, page):
    """The pixels of the page's words (in either document), a pixel around."""
    boxes = []
    for pdf in pdfs:
        out = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), "-bbox", pdf, "-"],
                             capture_output=True, text=True).stdout
        for m in re.finditer(r'xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)"', out):
            x0, y0, x1, y1 = (float(v) * 100 / 72 for v in m.groups())
            boxes.append((int(x0) - 1, int(y0) - 1, int(x1) + 2, int(y1) + 2))
    return boxes


def compare(old, new, boxes):
    w, h, a = read_pgm(old)
    w2, h2, b = read_pgm(new)
    if (w, h) != (w2, h2):
        return None
    text = bytearray(w * h)
    for x0, y0, x1, y1 in boxes:
        for y in range(max(0, y0), min(h, y1)):
            text[y * w + max(0, x0):y * w + min(w, x1)] = b"\x01" * (min(w, x1) - max(0, x0))
    differ = large = largest = lost = 0
    outside = [0, 0]
    for i in range(w * h):
        d = abs(a[i] - b[i])
        if not d:
            continue
        differ += 1
        largest = max(largest, d)
        if not text[i]:
            outside[0] += 1
            outside[1] = max(outside[1], d)
        if d <= QUARTER:
            continue
        large += 1
        # An edge or a stem a fraction of a pixel away, as a position a few
        # hundredths of a point off puts it: each raster holds the other's
        # value beside the pixel, or the two agree over the pixel and its
        # neighbours. A mark added, lost or moved by more does neither.
        y, x = divmod(i, w)
        near = [(y + dy) * w + x + dx for dy in (-1, 0, 1) for dx in (-1, 0, 1)
                if 0 <= y + dy < h and 0 <= x + dx < w]
        shifted = any(abs(a[j] - b[i]) <= QUARTER for j in near) and any(abs(b[j] - a[i]) <= QUARTER for j in near)
        if not shifted and abs(sum(a[j] for j in near) - sum(b[j] for j in near)) > QUARTER * len(near):
            lost += 1
    return differ, large, largest, lost, outside


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    # The suite beside the source tree, or beside the folder of worktrees.
    suite = next((os.path.join(ROOT, up, "shared", "testdata", "musicxml-suite") for up in ("..", "../..", "../../..")
                  if os.path.isdir(os.path.join(ROOT, up, "shared", "testdata", "musicxml-suite"))), "")
    parser.add_argument("--suite", default=suite)
    parser.add_argument("--keep")
    args = parser.parse_args()
    env = dict(os.environ, FONTCONFIG_FILE=os.path.join(ROOT, "tests", "fonts.conf"))
    os.environ.update(env)
    folder = args.keep or tempfile.mkdtemp(prefix="pdf-pages-")
    os.makedirs(folder, exist_ok=True)
    failed = False
    totals = [0, 0]
    for name, source in sources(args.suite):
        rasters = {}
        for which, tool in (("old", args.old), ("new", args.new)):
            pdf = os.path.join(folder, "%s-%s.pdf" % (name, which))
            subprocess.run([tool] + source + ["--pdf", pdf], check=True, env=env, stdout=subprocess.DEVNULL)
            check = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
            if check.returncode != 0:
                print("%s: qpdf --check failed on the %s document:\n%s" % (name, which, check.stdout + check.stderr))
                failed = True
            rasters[which] = pages(pdf, folder, "%s-%s" % (name, which))
        if len(rasters["old"]) != len(rasters["new"]):
            print("%s: %d pages before, %d now" % (name, len(rasters["old"]), len(rasters["new"])))
            failed = True
            continue
        for number, (old, new) in enumerate(zip(rasters["old"], rasters["new"]), 1):
            pdfs = [os.path.join(folder, "%s-%s.pdf" % (name, which)) for which in ("old", "new")]
            result = compare(old, new, text_boxes(pdfs, number))
            if result is None:
                print("%s page %d: the page size changed" % (name, number))
                failed = True
                continue
            differ, large, largest, lost, outside = result
            totals[0] += 1
            totals[1] += differ == 0
            print("%-36s page %d: %5d pixels differ, %4d by more than a quarter, largest %3d, %d unexplained;"
                  " outside the texts %4d, largest %3d" % (name, number, differ, large, largest, lost, *outside))
            failed = failed or lost > 0
    print("%d pages, %d of them equal in every pixel" % (totals[0], totals[1]))
    if not args.keep:
        subprocess.run(["rm", "-rf", folder])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
