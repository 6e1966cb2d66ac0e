#!/usr/bin/env node
// The HTML page in headless Chromium, driven over the DevTools protocol by
// puppeteer-core (Debian's chromium: no browser is downloaded).  Two pages:
// the est2pl example linked by Haebara (10 items, every test beside its
// linking-aware twin) and a generated bank of 1,000 items (rows drawn as
// the reader scrolls).  On each, what the reader sees is checked against
// the run's CSV:
//   - Debian's tidy finds no fault in its markup;
//   - no console error and no script error while the page loads and is used;
//   - every row drawn shows its item's CSV values (to the page's four
//     significant digits) in the columns named as the CSV's;
//   - sorting by a column (ascending), then by another (descending): the rows
//     drawn are in that order, the first is the item with the extreme value
//     of the whole bank, and after scrolling to the end the last is the
//     other extreme (so the rows drawn as one scrolls are the sorted ones);
//   - the filter of items flagged by any test, and each count of the
//     summary's table, shows as many rows as the CSV flags, only flagged ones;
//   - the 1,000-item page printed by `torvex run --pdf` holds every row of
//     its table, not only those drawn;
//   - the first flagged row's link opens its card, which comes into view
//     and shows the item's statistics (chi-square and its p, Z(ESA) and its p,
//     the closed unsigned area) as the CSV has them.
//
//   node page_test.js --torvex PATH --chromium PATH --source DIR --work DIR [--items N]
//
// Exit status 0 when every check holds, 1 with the failures listed.
"use strict";

const fs = require("fs");
const path = require("path");
const { execFile, execFileSync, spawnSync } = require("child_process");
const puppeteer = require("puppeteer-core");
const { writeBank } = require("./bank.js");

function argument(name, fallback) {
  const at = process.argv.indexOf("--" + name);
  if (at >= 0 && at + 1 < process.argv.length) return process.argv[at + 1];
  if (fallback !== undefined) return fallback;
  console.error("page_test.js: --" + name + " is missing");
  process.exit(2);
}

const torvex = path.resolve(argument("torvex"));
const chromium = argument("chromium");
const source = path.resolve(argument("source"));
const work = path.resolve(argument("work"));
const bankItems = Number(argument("items", "1000"));

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  return ok;
}

// RFC 4180 rows: quoted fields may hold commas, quotes and line breaks.
function parseCsv(text) {
  const rows = [];
  let row = [], field = "", quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i++; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") { row.push(field); field = ""; }
    else if (c === "\n") { row.push(field); rows.push(row); row = []; field = ""; }
    else if (c !== "\r") field += c;
  }
  if (field !== "" || row.length) { row.push(field); rows.push(row); }
  const head = rows.shift();
  return rows.map((r) => Object.fromEntries(head.map((h, k) => [h, r[k]])));
}

// A figure as the page shows it: a minus sign or a hyphen, digits, an
// exponent; nothing (a dash, an empty cell) is null.
function shownNumber(text) {
  const t = text.replace(/\u2212/g, "-").replace(/\s+/g, "");
  const m = /^-?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i.exec(t);
  return m ? Number(t) : null;
}

// The page rounds to four significant digits: within half a unit of the
// fourth digit of the CSV's value.
function sameFigure(shown, csv) {
  if (csv === "" || csv === undefined) return shown === null;
  const v = Number(csv);
  if (shown === null) return false;
  return Math.abs(shown - v) <= 5.01e-4 * Math.abs(v) + 1e-300;
}

function runTorvex(job, outputs, cwd) {
  const args = ["run", job];
  for (const [option, file] of Object.entries(outputs)) args.push("--" + option, file);
  execFileSync(torvex, args, { cwd, stdio: ["ignore", "ignore", "pipe"] });
}

// The two pages, each with its CSV, written into the work folder.
function writePages() {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  const pages = [];
  const est2pl = path.join(work, "est2pl");
  fs.mkdirSync(est2pl);
  runTorvex(path.join(source, "examples", "est2pl", "job_linked.toml"),
            { csv: path.join(est2pl, "items.csv"), json: path.join(est2pl, "run.json"),
              html: path.join(est2pl, "linked.html") }, est2pl);
  pages.push({ name: "est2pl linked", html: path.join(est2pl, "linked.html"),
               csv: path.join(est2pl, "items.csv"), sortBy: ["p_chi_linked", "esa"] });
  const bank = path.join(work, "bank");
  writeBank(bank, bankItems);
  runTorvex(path.join(bank, "job.toml"),
            { csv: path.join(bank, "items.csv"), json: path.join(bank, "run.json"),
              html: path.join(bank, "bank.html") }, bank);
  pages.push({ name: bankItems + " items", html: path.join(bank, "bank.html"),
               csv: path.join(bank, "items.csv"), pdf: path.join(bank, "bank.pdf"),
               sortBy: ["p_chi", "z_esa"] });
  return pages;
}

// What the page shows now: the table's keyed columns, the rows drawn (with
// their item, flags and the cells of those columns), the count line.
async function shown(page) {
  return page.evaluate(() => {
    const table = document.getElementById("items-table");
    const keys = Array.from(table.tHead.rows[0].cells).map((th) => th.getAttribute("data-key"));
    const rows = Array.from(table.tBodies[0].rows)
      .filter((tr) => tr.hasAttribute("data-item"))
      .map((tr) => ({
        item: tr.getAttribute("data-item"),
        flags: tr.getAttribute("data-flags"),
        cells: Array.from(tr.cells).map((td) => td.textContent),
        link: !!tr.cells[0].querySelector("a[href^='#item-']"),
      }));
    const count = document.getElementById("filter-count");
    return { keys, rows, total: Number(table.getAttribute("data-rows")),
             count: count ? count.textContent : "" };
  });
}

// Every drawn row against its CSV row, in every column keyed as the CSV's.
function checkRows(name, view, byItem, what) {
  const keyed = view.keys.map((k, col) => [k, col]).filter(([k]) => k && k in byItem[view.rows[0].item]);
  check(keyed.length >= 4, `${name}: only ${keyed.length} columns of the table are keyed as the CSV's (${view.keys})`);
  let wrong = 0;
  for (const row of view.rows) {
    const csv = byItem[row.item];
    if (!check(csv !== undefined, `${name}: row of item ${row.item}, which the CSV lacks`)) continue;
    for (const [key, col] of keyed) {
      if (key === "label") continue;
      const cell = row.cells[col];
      if (!sameFigure(shownNumber(cell), csv[key])) {
        if (wrong++ < 5) failures.push(`${name} (${what}): item ${row.item} shows ${key} "${cell}", the CSV ${csv[key]}`);
      }
    }
  }
  return keyed;
}

function numberOf(csv, key) {
  return csv[key] === "" || csv[key] === undefined ? null : Number(csv[key]);
}

// Sorts by a column as a reader would: its group's box ticked first when the
// group is hidden, then its sort button.
async function sortBy(page, key) {
  await page.evaluate((key) => {
    const th = document.querySelector(`#items-table th[data-key="${key}"]`);
    const group = th && th.getAttribute("data-group");
    const box = group && document.getElementById("show-" + group);
    if (box && !box.checked) box.click();
  }, key);
  await page.click(`#items-table th[data-key="${key}"] button`);
}

async function scrollTable(page, to) {
  await page.evaluate((to) => {
    const wrap = document.getElementById("items-table").parentNode;
    wrap.scrollTop = to === "end" ? wrap.scrollHeight : 0;
    wrap.dispatchEvent(new Event("scroll"));
    // The table may scroll with the page rather than in a box of its own.
    const table = document.getElementById("items-table");
    if (to === "end") table.tBodies[0].lastElementChild.scrollIntoView({ block: "end" });
    else table.scrollIntoView({ block: "start" });
  }, to);
  await new Promise((r) => setTimeout(r, 100));
}

// The rows drawn in order of `key` (nulls last); the first drawn is the
// extreme of every item the table holds, and after scrolling to the end the last drawn
// is the other extreme.
async function checkSorted(name, page, csvRows, byItem, key, descending) {
  await scrollTable(page, "top");
  let view = await shown(page);
  const col = view.keys.indexOf(key);
  if (!check(col >= 0, `${name}: no column keyed ${key}`)) return;
  const sign = descending ? -1 : 1;
  const order = `${key} ${descending ? "descending" : "ascending"}`;
  const values = view.rows.map((r) => shownNumber(r.cells[col]));
  for (let k = 1; k < values.length; k++) {
    const a = values[k - 1], b = values[k];
    if (b === null) continue;
    if (!check(a !== null && sign * (b - a) >= 0,
               `${name}: sorted by ${order}, row ${k + 1} (item ${view.rows[k].item}, ${b}) follows ${a}`)) break;
  }
  const present = csvRows.map((r) => numberOf(r, key)).filter((v) => v !== null);
  const first = descending ? Math.max(...present) : Math.min(...present);
  const last = descending ? Math.min(...present) : Math.max(...present);
  check(view.rows.length > 0 && sameFigure(values[0], String(first)),
        `${name}: sorted by ${order}, the first row shows ${values[0]}, the table's extreme is ${first}`);
  checkRows(name, view, byItem, "sorted by " + order);
  await scrollTable(page, "end");
  view = await shown(page);
  const lastShown = view.rows.map((r) => shownNumber(r.cells[col])).filter((v) => v !== null).pop();
  check(sameFigure(lastShown, String(last)),
        `${name}: sorted by ${order} and scrolled to the end, the last figure shown is ${lastShown}, the table's other extreme is ${last}`);
  checkRows(name, view, byItem, "sorted by " + order + ", at the end");
  await scrollTable(page, "top");
}

function flaggedByAnyTest(r) {
  return Object.keys(r).some((k) => (k.startsWith("flag_") || k.endsWith("_flag")) && r[k] === "1");
}

// Debian's tidy reports no error in the page, and no warning but the
// "proprietary attribute" of SVG's elements, which it does not know (an id
// on an SVG title, a link in a chart): a duplicate id, an element left
// open or misnested is a warning to tidy, and fails here.
function checkTidy(name, html) {
  const done = spawnSync("tidy", ["-q", "-errors", html], { encoding: "utf8" });
  if (done.error) {
    check(!process.env.TORVEX_CI || process.env.TORVEX_CI === "0",
          `${name}: tidy cannot be run (${done.error.code}), and TORVEX_CI is set: tools/setup.sh installs it`);
    return;
  }
  const errors = done.stderr.split("\n")
    .filter((l) => /Error:/.test(l) || (/Warning:/.test(l) && !/proprietary attribute/.test(l)));
  check(done.status <= 1 && errors.length === 0,
        `${name}: tidy ended with ${done.status}: ${errors.slice(0, 5).join(" | ")}`);
}

// The page printed by `torvex run --pdf` holds every row of the table, not
// only those the script had drawn: each tabled item's label is in the
// PDF's text (pdftotext, from poppler-utils).
function checkPdf(name, pdf, tabled) {
  const done = spawnSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8", maxBuffer: 1 << 28 });
  if (done.error) {
    check(!process.env.TORVEX_CI || process.env.TORVEX_CI === "0",
          `${name}: pdftotext cannot be run (${done.error.code}), and TORVEX_CI is set: tools/setup.sh installs it`);
    return;
  }
  const words = new Set(done.stdout.split(/\s+/));
  const missing = tabled.filter((r) => !words.has(r.label)).map((r) => r.label);
  check(done.status === 0 && missing.length === 0,
        `${name}: the PDF lacks ${missing.length} of the table's ${tabled.length} rows (${missing.slice(0, 5)})`);
  console.log(`${name}: the PDF holds all ${tabled.length - missing.length} rows of the table`);
}

async function checkPage(browser, spec) {
  const name = spec.name;
  checkTidy(name, spec.html);
  const csvRows = parseCsv(fs.readFileSync(spec.csv, "utf8"));
  const byItem = Object.fromEntries(csvRows.map((r) => [r.number, r]));
  const page = await browser.newPage();
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error" || m.type() === "warn") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("requestfailed", (r) => errors.push("request failed: " + r.url()));
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto("file://" + spec.html, { waitUntil: "load" });

  let view = await shown(page);
  // The table holds every item, or of a bank too large for that its
  // flagged items (the page says so); the checks below are over those.
  const flaggedRows = csvRows.filter(flaggedByAnyTest);
  const tabled = view.total === csvRows.length ? csvRows : flaggedRows;
  check(view.total === csvRows.length || view.total === Math.min(flaggedRows.length, 2000),
        `${name}: the table holds ${view.total} rows, of ${csvRows.length} items, ${flaggedRows.length} flagged`);
  console.log(`${name}: the table holds ${view.total} of ${csvRows.length} items, ${view.rows.length} rows drawn`);
  if (view.total < csvRows.length && flaggedRows.length <= 2000) {
    const note = await page.evaluate(() => {
      const p = document.getElementById("table-note");
      return p ? p.textContent : "";
    });
    check(note.startsWith(`The table holds the ${flaggedRows.length} flagged items of ${csvRows.length}; ` +
                          "the CSV output holds every item."),
          `${name}: the note above the table says "${note}"`);
  }
  check(view.rows.length > 0, `${name}: no row drawn`);
  if (view.total > 300)
    check(view.rows.length < view.total, `${name}: all ${view.rows.length} rows of ${view.total} drawn at once`);
  checkRows(name, view, byItem, "as loaded");

  // No sideways scrolling at 1,280 pixels.
  const widths = await page.evaluate(() => [document.documentElement.scrollWidth,
                                             document.documentElement.clientWidth]);
  check(widths[0] <= widths[1], `${name}: the page is ${widths[0]} pixels wide in a window of ${widths[1]}`);

  await sortBy(page, spec.sortBy[0]);
  await checkSorted(name, page, tabled, byItem, spec.sortBy[0], false);
  await sortBy(page, spec.sortBy[1]);
  await sortBy(page, spec.sortBy[1]);
  await checkSorted(name, page, tabled, byItem, spec.sortBy[1], true);

  // Flagged by any test.
  const flagged = flaggedRows;
  await page.select("#filter-flag", "any");
  view = await shown(page);
  check(view.count.startsWith(flagged.length + " of " + view.total),
        `${name}: flagged by any test shows "${view.count}", the CSV flags ${flagged.length}`);
  check(view.rows.every((r) => r.flags && byItem[r.item] && flaggedByAnyTest(byItem[r.item])),
        `${name}: flagged by any test draws an item the CSV does not flag`);
  check(view.rows.length === Math.min(flagged.length, view.rows.length) && (flagged.length === 0 || view.rows.length > 0),
        `${name}: flagged by any test draws ${view.rows.length} rows of ${flagged.length}`);

  // Each count of the summary, followed: the filter it sets and its rows.
  const counts = await page.$$eval("#summary-counts a.count[data-filter]",
                                   (as) => as.map((a) => [a.getAttribute("data-filter"), a.textContent.trim()]));
  check(counts.length > 0, `${name}: the summary has no counts linking to the table`);
  for (const [filter, text] of counts) {
    await page.click(`#summary-counts a.count[data-filter="${filter}"]`);
    await new Promise((r) => setTimeout(r, 50));
    const state = await page.evaluate(() => [location.hash, document.getElementById("filter-flag").value,
                                             document.getElementById("filter-count").textContent]);
    check(state[1] === filter, `${name}: the summary's count ${filter} sets the filter to "${state[1]}"`);
    check(state[2].startsWith(parseInt(text, 10) + " of "),
          `${name}: the summary's count ${filter} says ${text}, the table shows "${state[2]}"`);
    const column = filter.startsWith("ets-") ? null : "flag_" + filter;
    if (column && column in csvRows[0]) {
      const n = csvRows.filter((r) => r[column] === "1").length;
      check(parseInt(text, 10) === n, `${name}: the summary counts ${text} flagged by ${filter}, the CSV ${n}`);
    }
  }

  // A card: the first flagged row that has one, else the first row.
  await page.select("#filter-flag", flagged.length ? "any" : "");
  await scrollTable(page, "top");
  view = await shown(page);
  const target = view.rows.find((r) => r.link);
  if (check(target !== undefined, `${name}: no row links to a card`)) {
    await page.click(`#items-table tr[data-item="${target.item}"] td a[href^="#item-"]`);
    await new Promise((r) => setTimeout(r, 100));
    const card = await page.evaluate((item) => {
      const f = document.getElementById("item-" + item);
      if (!f) return null;
      const box = f.getBoundingClientRect();
      const stats = f.querySelector("table.card-stats");
      return { hash: location.hash, top: box.top, bottom: box.bottom, height: innerHeight,
               cells: stats ? Array.from(stats.querySelectorAll("td")).map((td) => td.textContent) : null };
    }, target.item);
    if (check(card !== null, `${name}: item ${target.item}'s card is missing`)) {
      check(card.hash === "#item-" + target.item, `${name}: the link opened ${card.hash}`);
      check(card.top < card.height && card.bottom > 0, `${name}: item ${target.item}'s card is not in view`);
      if (check(card.cells !== null, `${name}: item ${target.item}'s card has no table of statistics`)) {
        const figures = card.cells.map(shownNumber).filter((f) => f !== null);
        const csv = byItem[target.item];
        // Every value of the item's statistics in the CSV, each on the card
        // (less the dialogue's E(EUA), which the page leaves out).
        for (const key of ["chi", "p_chi", "esa", "var_esa", "z_esa", "p_esa", "eua", "var_eua",
                           "mean_eua", "h", "var_h", "z_h", "p_h", "csa", "cua",
                           "chi_linked", "p_chi_linked", "var_esa_linked", "z_esa_linked",
                           "p_esa_linked", "var_h_linked", "z_h_linked", "p_h_linked", "ncdif",
                           "cdif", "signed_difference", "unsigned_difference"]) {
          if (!csv[key]) continue;
          check(figures.some((f) => sameFigure(f, csv[key])),
                `${name}: item ${target.item}'s card does not show ${key} = ${csv[key]}`);
        }
      }
    }
  }
  check(errors.length === 0, `${name}: the browser reported ${errors.join(" | ")}`);
  await page.close();
  if (spec.pdf) {
    // Printed meanwhile by torvex (started before the browser).
    const printed = await spec.printing;
    if (check(printed === null, `${name}: torvex run --pdf failed: ${printed}`)) checkPdf(name, spec.pdf, tabled);
  }
  console.log(`${name}: ${csvRows.length} items, ${flagged.length} flagged, ${counts.length} counts followed`);
}

(async () => {
  const started = Date.now();
  const pages = writePages();
  // The bank's page printed to PDF by torvex (Chromium's print takes a few
  // seconds), beside the browser's checks.
  const bank = pages[1];
  bank.printing = new Promise((resolve) => {
    execFile(torvex, ["run", path.join(path.dirname(bank.html), "job.toml"), "--csv",
                      path.join(path.dirname(bank.html), "printed.csv"), "--pdf", bank.pdf],
             { cwd: path.dirname(bank.html) }, (error, stdout, stderr) => resolve(error ? stderr || String(error) : null));
  });
  // Chromium's sandbox cannot start as root (CI runs as root): it refuses
  // to run there without --no-sandbox.
  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
                                           pipe: true, timeout: 30000 });
  try {
    for (const spec of pages) await checkPage(browser, spec);
  } finally {
    await browser.close();
  }
  for (const f of failures) console.log("FAILED: " + f);
  console.log(`${failures.length === 0 ? "passed" : "failed"} in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  process.exit(failures.length === 0 ? 0 : 1);
})().catch((e) => {
  console.log("FAILED: " + (e && e.stack ? e.stack : e));
  process.exit(1);
});
