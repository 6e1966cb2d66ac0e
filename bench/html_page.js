#!/usr/bin/env node
// The HTML page of a large bank in headless Chromium: its size against the
// 5 MB bound, its first paint, and the time to sort and filter its items
// table.  Generates the bank in the work folder (100,000 items by default:
// bench/make_item_bank.py's three-parameter bank, 1,758 flagged; or with
// --bank dif the browser test's two-parameter bank, tests/browser/bank.js,
// two items in five with DIF, so that the table holds as many rows as the
// page ever holds), writes its page and CSV with torvex, then
// opens the page TRIES times, each in a new tab of one browser, and gives
// the best and the median of each figure:
//   - first paint and first contentful paint: the browser's paint timing
//     (performance.getEntriesByType("paint")), from the start of the
//     navigation; and the load event's end;
//   - sorting: a click on a column's sort button until the next frame has
//     been laid out (the first sort of a column reads its cells, later
//     ones reuse them: both are given), then the same column the other way;
//   - filtering: the flagged items only, then every item again.
// It prints the cores it may use and the load, and ends with status 1 when
// the page is over 5 MB, its first paint takes 2 s or more, or a sort 1 s
// or more (best of the tries).
//
//   node bench/html_page.js --torvex build/release/torvex [--work DIR] [--items N] [--tries N]
//                           [--bank mixed|dif]
//   taskset -c 0,1 node bench/html_page.js --torvex build/release/torvex   # on 2 cores
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");

const source = path.resolve(__dirname, "..");
const puppeteer = require(path.join(source, "tests", "browser", "node_modules", "puppeteer-core"));
const { writeBank } = require(path.join(source, "tests", "browser", "bank.js"));

function argument(name, fallback) {
  const at = process.argv.indexOf("--" + name);
  if (at >= 0 && at + 1 < process.argv.length) return process.argv[at + 1];
  if (fallback !== undefined) return fallback;
  console.error("html_page.js: --" + name + " is missing");
  process.exit(2);
}

const torvex = path.resolve(argument("torvex"));
const work = path.resolve(argument("work", path.join(os.tmpdir(), "torvex-html-bench")));
const items = Number(argument("items", "100000"));
const tries = Number(argument("tries", "3"));
const bank = argument("bank", "mixed");
const chromium = process.env.TORVEX_CHROMIUM ||
  execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();

const PAGE_BYTES = 5 * 1000 * 1000;
const PAINT_SECONDS = 2;
const SORT_SECONDS = 1;

// The CPUs this process may use (its affinity mask, as taskset sets it).
function cores() {
  try {
    return Number(execFileSync("nproc").toString().trim());
  } catch (e) {
    return os.cpus().length;
  }
}

function best(list) { return Math.min(...list); }
function median(list) {
  const s = list.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}
function ms(x) { return (x / 1000).toFixed(2) + " s"; }

// In the page: a click on `selector` (or a change of the filter to
// `value`) until the frame after it is laid out, in milliseconds.
async function timed(page, selector, value) {
  return page.evaluate(async (selector, value) => {
    const next = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    await next();
    const t0 = performance.now();
    if (value === null) document.querySelector(selector).click();
    else {
      const select = document.querySelector(selector);
      select.value = value;
      select.dispatchEvent(new Event("change"));
    }
    document.body.getBoundingClientRect();  // the layout, now
    await next();
    return performance.now() - t0;
  }, selector, value);
}

(async () => {
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  if (bank === "dif") writeBank(work, items);
  else execFileSync("python3", [path.join(source, "bench", "make_item_bank.py"), work, String(items)]);
  const html = path.join(work, "bank.html");
  let t = Date.now();
  execFileSync(torvex, ["run", "job.toml", "--html", html, "--csv", path.join(work, "items.csv"),
                        "--json", path.join(work, "run.json")], { cwd: work, stdio: ["ignore", "ignore", "inherit"] });
  const written = (Date.now() - t) / 1000;
  const size = fs.statSync(html).size;

  const args = ["--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, pipe: true });
  const figures = { fp: [], fcp: [], load: [], sortFirst: [], sortAgain: [], filter: [], unfilter: [] };
  let rows = 0, drawn = 0, sortKey = "";
  try {
    for (let k = 0; k < tries; k++) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 900 });
      await page.goto("file://" + html, { waitUntil: "load", timeout: 60000 });
      const paint = await page.evaluate(() => {
        const p = Object.fromEntries(performance.getEntriesByType("paint").map((e) => [e.name, e.startTime]));
        const nav = performance.getEntriesByType("navigation")[0];
        const table = document.getElementById("items-table");
        return { fp: p["first-paint"], fcp: p["first-contentful-paint"], load: nav.loadEventEnd,
                 rows: table ? Number(table.getAttribute("data-rows")) : 0,
                 drawn: table ? table.tBodies[0].querySelectorAll("tr[data-item]").length : 0 };
      });
      figures.fp.push(paint.fp);
      figures.fcp.push(paint.fcp);
      figures.load.push(paint.load);
      rows = paint.rows;
      drawn = paint.drawn;
      // A numeric column of every run: the chi-square's p-value.
      sortKey = (await page.$('#items-table th[data-key="p_chi"] button')) ? "p_chi" : "chi";
      const button = `#items-table th[data-key="${sortKey}"] button`;
      figures.sortFirst.push(await timed(page, button, null));
      figures.sortAgain.push(await timed(page, button, null));
      figures.filter.push(await timed(page, "#filter-flag", "any"));
      figures.unfilter.push(await timed(page, "#filter-flag", ""));
      await page.close();
    }
  } finally {
    await browser.close();
  }
  const load = os.loadavg().map((x) => x.toFixed(1)).join(", ");
  console.log(`${items} items: page ${(size / 1e6).toFixed(2)} MB (bound 5 MB), written by torvex in ${written.toFixed(2)} s; ` +
              `table of ${rows} rows, ${drawn} drawn`);
  console.log(`cores: ${cores()} (affinity), load average ${load}; ${os.cpus().length} CPUs on the machine`);
  const line = (what, list) => console.log(`  ${what}: best ${ms(best(list))}, median ${ms(median(list))} of ${list.length}`);
  line("first paint", figures.fp);
  line("first contentful paint", figures.fcp);
  line("load event end", figures.load);
  line(`sort by ${sortKey}, first (reads the cells)`, figures.sortFirst);
  line(`sort by ${sortKey}, the other way`, figures.sortAgain);
  line("filter: flagged by any test", figures.filter);
  line("filter: every item again", figures.unfilter);
  const over = [];
  if (size > PAGE_BYTES) over.push(`the page is ${size} bytes, over ${PAGE_BYTES}`);
  if (best(figures.fp) >= PAINT_SECONDS * 1000) over.push(`first paint ${ms(best(figures.fp))}, not under 2 s`);
  if (Math.max(best(figures.sortFirst), best(figures.sortAgain)) >= SORT_SECONDS * 1000)
    over.push("a sort took 1 s or more");
  for (const o of over) console.log("OVER: " + o);
  process.exit(over.length ? 1 : 0);
})().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
