#!/usr/bin/env node
// The docs' screenshots of the HTML page, 1,280 pixels wide, in headless
// Chromium: the est2pl linked page, the page of the browser test's
// generated bank of 1,000 items (tests/browser/bank.js, 400 flagged), each
// its first 1,600 pixels; and the
// first page of the est2pl page printed by `torvex run --pdf`, rendered by
// pdftoppm (poppler-utils).  Written into docs/images/.
//
//   node tools/page_screenshots.js build/release/torvex
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");

const source = path.resolve(__dirname, "..");
const puppeteer = require(path.join(source, "tests", "browser", "node_modules", "puppeteer-core"));
const { writeBank } = require(path.join(source, "tests", "browser", "bank.js"));
const torvex = path.resolve(process.argv[2] || path.join(source, "build", "release", "torvex"));
const images = path.join(source, "docs", "images");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "torvex-shots-"));
const chromium = process.env.TORVEX_CHROMIUM ||
  execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();

function run(job, cwd, outputs) {
  const args = ["run", job];
  for (const [option, file] of Object.entries(outputs)) args.push("--" + option, file);
  execFileSync(torvex, args, { cwd, stdio: ["ignore", "ignore", "inherit"] });
}

(async () => {
  fs.mkdirSync(images, { recursive: true });
  const est2pl = path.join(work, "est2pl.html");
  const pdf = path.join(work, "est2pl.pdf");
  run(path.join(source, "examples", "est2pl", "job_linked.toml"), work,
      { html: est2pl, pdf, csv: path.join(work, "est2pl.csv"), json: path.join(work, "est2pl.json") });
  const bank = path.join(work, "bank");
  writeBank(bank, 1000);
  const bankPage = path.join(work, "bank.html");
  run("job.toml", bank, { html: bankPage, csv: path.join(work, "bank.csv"), json: path.join(work, "bank.json") });

  const args = ["--disable-gpu", "--no-first-run", "--hide-scrollbars"];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, pipe: true });
  try {
    for (const [page, name] of [[est2pl, "html-page-est2pl-linked.png"], [bankPage, "html-page-1000-items.png"]]) {
      const tab = await browser.newPage();
      await tab.setViewport({ width: 1280, height: 1600 });
      await tab.goto("file://" + page, { waitUntil: "load" });
      await tab.screenshot({ path: path.join(images, name) });
      await tab.close();
      console.log("wrote docs/images/" + name);
    }
  } finally {
    await browser.close();
  }
  // The PDF's first page at 1,280 pixels wide.
  execFileSync("pdftoppm", ["-png", "-f", "1", "-l", "1", "-singlefile", "-scale-to-x", "1280",
                            "-scale-to-y", "-1", pdf, path.join(images, "html-pdf-est2pl-linked-page1")]);
  console.log("wrote docs/images/html-pdf-est2pl-linked-page1.png (" +
              execFileSync("pdfinfo", [pdf]).toString().match(/Pages:\s*(\d+)/)[1] + " pages in the PDF)");
  fs.rmSync(work, { recursive: true, force: true });
})().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
