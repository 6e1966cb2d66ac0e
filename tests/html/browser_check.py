#!/usr/bin/env python3
"""The HTML pages of the example jobs, and of a generated bank of 100,000
items, in a real browser.

Writes the page of each example job with `torvex run JOB --html PAGE`, and
the page of a bank that bench/make_item_bank.py generates here (so the
check runs from a clean clone), then opens each in headless Chromium twice:
once for a screenshot (1200 x 2000) with the browser's log on standard
error, once (a copy with a measuring script added, which only appends its
figures) for the DOM it built and the widths of its tables in a 1400-pixel
window.  A page passes when
  - it loads nothing from outside the file (no script file, link, src= or
    external url) and the browser logs no console message for it (its one
    inline script logs nothing, so any message is an error: a resource that
    failed, a parse error reported by the engine);
  - the DOM holds one item plot for each item the page plots;
  - the screenshot of a copy showing the plots alone, decoded here, shows
    both curve colours in quantity and the hatching of both shadings;
  - every table fits a 1400-pixel window, no wider than the page's column.
The page of the several-group example (examples/groups, run in a copy) is
checked for its own structure: a card per item with the reference curve
and one curve of each group that holds the item, the chart's mark per item
in increasing order with each flagged item named beside it and linked to
its card, and every group's colour in the screenshot's cards.
The bank's page must also be at most 5 MB and render in under 2 s: the
time of a screenshot of the page less that of a one-line page (the
browser's start), the best of three tries of each, so that a machine busy
for a moment does not fail the check.  On the development machine the
page of 100,000 items (1.6 MB) renders in 0.6 s on 15 cores and 0.8 s on
2 (taskset -c 0,1; 1.5 s with the browser's start): the budget leaves a
margin of more than two for a slow or busy CI machine.
A control page that logs an error must be caught, so that a browser whose
log format changed cannot pass silently.

    browser_check.py --chromium PATH --torvex PATH --examples DIR --work DIR
                     --bank-script bench/make_item_bank.py [--bank-items N]
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from collections import Counter
from itertools import accumulate

# (page name, example folder, job file, extra arguments, items plotted)
EXAMPLES = [("twopl_varcov_100", "twopl_varcov_100", "job.toml", [], 100),
            # The widest tables: every test with its adjusted p-value.
            ("twopl_varcov_100_holm", "twopl_varcov_100", "job.toml",
             ["--set", 'linking.adjust="holm"'], 100),
            ("twopl_crossing", "twopl_crossing", "job.toml", [], 12)]

# A generated bank's page: at most this size, drawn in under this time, and
# at most this many plots (the flagged items farthest from 0).
BANK_BYTES = 5 * 1000 * 1000
BANK_SECONDS = 2.0
BANK_PLOTS = 100
TRIES = 3

REFERENCE = (0x00, 0x72, 0xB2)   # Okabe-Ito blue
FOCAL = (0xD5, 0x5E, 0x00)       # vermillion


def chromium_flags(profile):
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--user-data-dir=" + profile]
    # The sandbox cannot start as root; elsewhere it stays on.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags


def run_chromium(chromium, extra, url):
    profile = tempfile.mkdtemp(prefix="tvx-chromium-")
    try:
        done = subprocess.run([chromium] + chromium_flags(profile) + extra + [url],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        return done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def console_messages(log):
    return [line for line in log.splitlines() if re.search(r":CONSOLE[:(]", line)]


def screenshot(chromium, page, png):
    if os.path.exists(png):
        os.remove(png)
    _, log = run_chromium(chromium, ["--enable-logging=stderr", "--v=0",
                                     "--screenshot=" + png, "--window-size=1200,2000"],
                          "file://" + os.path.abspath(page))
    return log


def unfilter(kind, line, previous, channels):
    """Undoes one PNG row filter in place (0 none, 1 Sub, 2 Up, 3 Average, 4 Paeth)."""
    if kind == 1:
        for c in range(channels):
            line[c::channels] = bytes(accumulate(line[c::channels], lambda a, b: (a + b) & 255))
    elif kind == 2:
        line[:] = bytes(map(lambda a, b: (a + b) & 255, line, previous))
    elif kind in (3, 4):
        for i in range(len(line)):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            if kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
                continue
            corner = previous[i - channels] if i >= channels else 0
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
            line[i] = (line[i] + predictor) & 255


def read_png(path):
    """Width, height, channels and rows of bytes of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is not a PNG")
    at, idat = 8, b""
    width = height = colour = None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError("unexpected PNG form: depth %d colour %d interlace %d"
                                 % (depth, colour, interlace))
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        line = bytearray(raw[start + 1:start + 1 + stride])
        unfilter(raw[start], line, previous, channels)
        rows.append(line)
        previous = line
    return width, height, channels, rows


def near(pixel, colour, tolerance):
    return sum((p - c) ** 2 for p, c in zip(pixel, colour)) <= tolerance ** 2


def mixed(colour, opacity):
    """A colour laid over white with the given opacity."""
    return tuple(round(255 + (c - 255) * opacity) for c in colour)


def pixel_counts(rows, channels, top):
    colours = Counter()
    for line in rows[top:]:
        colours.update(zip(line[0::channels], line[1::channels], line[2::channels]))
    counts = {"reference": 0, "focal": 0, "reference shading": 0, "focal shading": 0,
              "not white": 0}
    light_reference, light_focal = mixed(REFERENCE, 0.2), mixed(FOCAL, 0.16)
    for pixel, n in colours.items():
        if pixel != (255, 255, 255):
            counts["not white"] += n
        if near(pixel, REFERENCE, 40):
            counts["reference"] += n
        elif near(pixel, FOCAL, 40):
            counts["focal"] += n
        elif near(pixel, light_reference, 12):
            counts["reference shading"] += n
        elif near(pixel, light_focal, 12):
            counts["focal shading"] += n
    return counts


# Added to a copy of a page: writes each table's width, its column's width
# and the window's into the DOM once the page is laid out.
MEASURE = """<script>addEventListener("load", () => {
  const rows = [];
  for (const t of document.querySelectorAll("table")) {
    rows.push([t.id || t.className, Math.ceil(t.getBoundingClientRect().width),
               t.parentElement.clientWidth, document.documentElement.clientWidth].join(" "));
  }
  const out = document.createElement("pre");
  out.id = "measured";
  out.textContent = rows.join("\\n");
  document.body.appendChild(out);
});</script>"""


def dom_and_widths(chromium, page, work):
    """The DOM the browser built at 1400 pixels, and (table, width, column
    width, window width) of each table there (None when not measured)."""
    copy = os.path.join(work, "measure-" + os.path.basename(page))
    html = open(page, encoding="utf-8").read()
    with open(copy, "w", encoding="utf-8") as f:
        f.write(html.replace("</body>", MEASURE + "</body>"))
    dom, _ = run_chromium(chromium, ["--window-size=1400,2000", "--dump-dom"],
                          "file://" + os.path.abspath(copy))
    os.remove(copy)
    found = re.search(r'<pre id="measured">(.*?)</pre>', dom, re.S)
    if not found:
        return dom, None
    return dom, [(name, int(w), int(column), int(window)) for name, w, column, window in
                 (line.split() for line in found.group(1).splitlines() if line.strip())]


def timed_screenshot(chromium, page, png):
    start = time.monotonic()
    screenshot(chromium, page, png)
    return time.monotonic() - start


# Added to a copy of a page for the screenshot whose colours are counted:
# shows the item plots alone, which the page puts after its table and chart.
PLOTS_ONLY = "<style>header,nav,main>section:not(#items){display:none}</style>"


def check_page(chromium, page, plotted, problems, shading):
    name = os.path.basename(page)
    html = open(page, encoding="utf-8").read()
    outside_references(name, html, problems)

    png = os.path.splitext(page)[0] + ".png"
    plots_only = os.path.join(os.path.dirname(page), "plots-" + name)
    with open(plots_only, "w", encoding="utf-8") as f:
        f.write(html.replace("</head>", PLOTS_ONLY + "</head>", 1))
    log = screenshot(chromium, plots_only, png)
    os.remove(plots_only)
    for line in console_messages(log):
        problems.append("%s: console: %s" % (name, line))
    if not os.path.exists(png):
        problems.append("%s: no screenshot was written" % name)
        return

    dom, widths = dom_and_widths(chromium, page, os.path.dirname(page))
    plots = len(re.findall(r'<svg class="item-plot"', dom))
    if plots != plotted:
        problems.append("%s: the browser's DOM holds %d item plots, not %d" % (name, plots, plotted))

    width, height, channels, rows = read_png(png)
    if (width, height) != (1200, 2000):
        problems.append("%s: screenshot is %dx%d" % (name, width, height))
    # The copy shows the plots alone, from the top.
    counts = pixel_counts(rows, channels, top=0)
    print("%s: %s" % (name, ", ".join("%s %d" % kv for kv in counts.items())))
    for what in ("reference", "focal"):
        if counts[what] < 1500:
            problems.append("%s: only %d pixels of the %s curve's colour below the chart"
                            % (name, counts[what], what))
    if shading:
        for what in ("reference shading", "focal shading"):
            if counts[what] < 300:
                problems.append("%s: only %d pixels of the %s" % (name, counts[what], what))
    if counts["not white"] < 0.1 * width * height:
        problems.append("%s: the plots' part of the screenshot is almost empty" % name)

    if not widths:
        problems.append("%s: the tables' widths were not measured" % name)
        return
    for table, w, column, window in widths:
        if w > column or w > window:
            problems.append("%s: table %s is %d pixels wide in a column of %d (window %d)"
                            % (name, table, w, column, window))
    print("%s: table widths %s" % (name, ", ".join("%s %d" % (t, w) for t, w, _, _ in widths)))


# The several-group example: its folder, the colours of its focal groups in
# order (after the reference's blue), its items, and an item a group lacks
# with the groups that hold it.
GROUPS_EXAMPLE = "groups"
GROUP_COLOURS = [("spanish", (0xD5, 0x5E, 0x00)), ("german", (0x00, 0x9E, 0x73)),
                 ("french", (0xCC, 0x79, 0xA7))]
GROUPS_ITEMS = 40
GROUPS_PARTIAL = ("I40", ["spanish", "german"])


def outside_references(name, html, problems):
    for pattern in (r"<script[^>]*\ssrc", r"<link", r"\ssrc=", r"url\((?!#)", r"href=\"(?!#)"):
        if re.search(pattern, html):
            problems.append("%s: refers to something outside the page (%s)" % (name, pattern))


def write_page(args, folder, page, what, problems):
    """Runs the folder's job.toml with its page written to `page`; a run that
    fails or writes no page is a problem named by `what`."""
    done = subprocess.run([os.path.abspath(args.torvex), "run", "job.toml", "--html",
                           os.path.abspath(page)], cwd=folder,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0 or not os.path.exists(page):
        problems.append("%s: torvex run ended with %d: %s"
                        % (what, done.returncode, done.stderr.decode(errors="replace")))
        return False
    return True


def check_groups_page(args, problems):
    """The page of one reference and several focal groups: a card per item
    with the reference's curve and one curve of each group holding the item
    (its title the group's name), the chart of the joint statistic with a
    mark per item in increasing order linking to the item's card, every
    group's colour in the screenshot's cards, and the checks of every page
    (nothing from outside, no console message, tables that fit)."""
    folder = os.path.join(args.work, GROUPS_EXAMPLE)
    shutil.copytree(os.path.join(args.examples, GROUPS_EXAMPLE), folder)
    page = os.path.join(args.work, "groups.html")
    if not write_page(args, folder, page, "groups", problems):
        return
    name = os.path.basename(page)
    outside_references(name, open(page, encoding="utf-8").read(), problems)
    png = os.path.join(args.work, "groups.png")
    plots_only = os.path.join(args.work, "plots-groups.html")
    with open(plots_only, "w", encoding="utf-8") as f:
        f.write(open(page, encoding="utf-8").read().replace("</head>", PLOTS_ONLY + "</head>", 1))
    for line in console_messages(screenshot(args.chromium, plots_only, png)):
        problems.append("%s: console: %s" % (name, line))
    os.remove(plots_only)
    dom, widths = dom_and_widths(args.chromium, page, args.work)

    cards = re.findall(r'<figure class="item( flagged)?" id="(item-\d+)"[^>]*>(.*?)</figure>', dom, re.S)
    if len(cards) != GROUPS_ITEMS:
        problems.append("%s: the DOM holds %d item cards, not %d" % (name, len(cards), GROUPS_ITEMS))
    names = [g for g, _ in GROUP_COLOURS]
    flagged_labels = []
    for flagged, _, card in cards:
        label = re.search(r'<text class="plot-title"[^>]*>Item (.*?)</text>', card).group(1)
        if flagged:
            flagged_labels.append(label)
        references = len(re.findall(r'<polyline class="reference"', card))
        drawn = re.findall(r"<g><title>(.*?)</title>\s*<polyline ", card)
        held = int(re.search(r"(\d+) focal groups? holds? the item", card).group(1))
        expected = GROUPS_PARTIAL[1] if label == GROUPS_PARTIAL[0] else names
        if references != 1 or drawn != expected or held != len(expected):
            problems.append("%s: item %s's card has %d reference curves and the curves of %s "
                            "(%d groups), not one and %s" % (name, label, references, drawn, held,
                                                             expected))
    chart = re.search(r'<svg class="chart".*?</svg>', dom, re.S)
    if not chart:
        problems.append("%s: the DOM holds no chart of the joint statistic" % name)
    else:
        marks = re.findall(r'<circle class="mark[^"]*" cx="([-\d.]+)" cy="([-\d.]+)"',
                           chart.group(0))
        heights = [float(cy) for _, cy in sorted((float(cx), cy) for cx, cy in marks)]
        if len(marks) != GROUPS_ITEMS:
            problems.append("%s: the chart has %d marks, not %d" % (name, len(marks), GROUPS_ITEMS))
        if heights != sorted(heights, reverse=True):
            problems.append("%s: the chart's marks are not in increasing order" % name)
        # Each flagged item is named beside the chart, a link to its card.
        label_of = {card_id: re.search(r'<text class="plot-title"[^>]*>Item (.*?)</text>',
                                       card).group(1) for _, card_id, card in cards}
        named = re.findall(r'<a href="#([^"]+)"><text class="panel-name"[^>]*>([^<]*)<',
                           chart.group(0))
        for label in flagged_labels:
            if not any(label_of.get(target) == label == shown for target, shown in named):
                problems.append("%s: the flagged item %s is not named beside the chart with a "
                                "link to its card (%s)" % (name, label, named))
    print("%s: %d cards, %d flagged (%s)" % (name, len(cards), len(flagged_labels),
                                             ", ".join(flagged_labels)))
    if not flagged_labels:
        problems.append("%s: no item flagged, so the flagged marks go unchecked" % name)

    if not os.path.exists(png):
        problems.append("%s: no screenshot was written" % name)
        return
    width, height, channels, rows = read_png(png)
    # The copy shows the cards alone.
    colours = Counter()
    for line in rows:
        colours.update(zip(line[0::channels], line[1::channels], line[2::channels]))
    counts = {what: sum(n for pixel, n in colours.items() if near(pixel, colour, 40))
              for what, colour in [("reference", REFERENCE)] + GROUP_COLOURS}
    print("%s: %s" % (name, ", ".join("%s %d" % kv for kv in counts.items())))
    for what, n in counts.items():
        if n < 1000:
            problems.append("%s: only %d pixels of %s's curve colour in the cards" % (name, n, what))
    for table, w, column, window in widths or []:
        if w > column or w > window:
            problems.append("%s: table %s is %d pixels wide in a column of %d (window %d)"
                            % (name, table, w, column, window))


def check_bank(args, problems):
    """The page of a generated bank: its size, its render time and the checks of every page."""
    bank = os.path.join(args.work, "bank")
    done = subprocess.run([sys.executable, os.path.abspath(args.bank_script), bank,
                           str(args.bank_items)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        problems.append("bank: make_item_bank.py ended with %d: %s"
                        % (done.returncode, done.stderr.decode(errors="replace")))
        return
    page = os.path.join(args.work, "bank.html")
    if not write_page(args, bank, page, "bank", problems):
        return
    size = os.path.getsize(page)
    if size > BANK_BYTES:
        problems.append("bank: the page of %d items is %d bytes, more than %d"
                        % (args.bank_items, size, BANK_BYTES))

    blank = os.path.join(args.work, "blank.html")
    with open(blank, "w") as f:
        f.write("<!DOCTYPE html><html><body><p>blank</p></body></html>\n")
    start = min(timed_screenshot(args.chromium, blank, os.path.join(args.work, "blank.png"))
                for _ in range(TRIES))
    whole = min(timed_screenshot(args.chromium, page, os.path.join(args.work, "bank.png"))
                for _ in range(TRIES))
    print("bank: %d items, page %d bytes, rendered in %.2f s: a screenshot in %.2f s less a "
          "blank page's in %.2f s, best of %d" % (args.bank_items, size, whole - start, whole,
                                                  start, TRIES))
    if whole - start >= BANK_SECONDS:
        problems.append("bank: the page of %d items took %.2f s to render, not under %.1f s"
                        % (args.bank_items, whole - start, BANK_SECONDS))
    check_page(args.chromium, page, BANK_PLOTS, problems, shading=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--chromium", required=True)
    parser.add_argument("--torvex", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--bank-script", required=True)
    parser.add_argument("--bank-items", type=int, default=100000)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    problems = []

    # The control: a page that logs an error must be seen to.
    control = os.path.join(args.work, "control.html")
    with open(control, "w") as f:
        f.write('<!DOCTYPE html><html><body><p>control</p>'
                '<script>console.error("control error")</script></body></html>\n')
    if not any("control error" in line
               for line in console_messages(screenshot(args.chromium, control,
                                                       os.path.join(args.work, "control.png")))):
        problems.append("the control page's console error was not seen: the check is blind")

    for name, folder, job, extra, plotted in EXAMPLES:
        page = os.path.join(args.work, name + ".html")
        # Run in the work folder: the outputs' names there are short enough
        # for the report's 64-character name field.
        done = subprocess.run([os.path.abspath(args.torvex), "run",
                               os.path.abspath(os.path.join(args.examples, folder, job)),
                               "--html", name + ".html", "--report", name + ".report"] + extra,
                              cwd=args.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if done.returncode != 0 or not os.path.exists(page):
            problems.append("%s: torvex run ended with %d: %s"
                            % (folder, done.returncode, done.stderr.decode(errors="replace")))
            continue
        check_page(args.chromium, page, plotted, problems, shading=folder == "twopl_crossing")

    check_groups_page(args, problems)
    check_bank(args, problems)

    for p in problems:
        print("FAILED: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
