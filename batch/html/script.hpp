// The page's one script: it sorts and filters the items table, whose rows
// are all in the HTML; without it the page reads the same, unsorted and
// unfiltered.
#pragma once

namespace torvex::html {

// The table must already be in the document when this runs. Rows are captured once with their
// original position; each filter or sort rebuilds the view from that list and redraws it. Ties and
// cells without a number ignore the sort direction: ties keep the original order and empty cells
// stay last. Column keys are cached, so cell text must not change afterwards. In a long table,
// 21-pixel rows scrolled to 2100 in an 800-pixel box draw rows 60 up to 179: 100 less 40, then 39
// plus 80 further. The first frame replaces the guessed height with a measured one.
inline constexpr const char* TABLE_SCRIPT = R"js(
/* The items table's script.  Hooks (stable; browser tests rely on them):
 *   #summary-counts a.count[data-filter=KEY]  a count of flagged items, linking to #flag-KEY
 *   #flag-KEY             an anchor before the table; the fragment #flag-KEY filters by KEY
 *   #filter-flag          select: "" every item, "any" flagged by any test, a test's KEY
 *                         ("chi", "esa", "h", "chi_linked", "esa_linked", "h_linked",
 *                         "rep_cua", "rep_ncdif", ...; on the several-group page "wald" or
 *                         "wald_linked", "area" or "area_linked", "pair-1", "pair-2", ...),
 *                         or "ets-A" / "ets-B" / "ets-C" (one-parameter runs)
 *   #filter-label         search box: label or item number contains the text
 *   #filter-count         output: "N of M items"
 *   #show-GROUP[data-group=GROUP]  checkbox showing a column group (chi, linked, areas,
 *                         dfit, rep, param, var; on the several-group page joint, pairs)
 *   #summary-counts tr[data-test=KEY]   a test's line: name, kind, items tested, flagged
 *   #items-table[data-rows=M]      the table; th[data-key=KEY][aria-sort] > button.sort
 *   tr[data-item=N][data-flags="KEY ..."][data-ets=X]   a row; its first cell links to #item-N
 *   figure.item#item-N[data-item=N] > table.card-stats  an item's card
 * Past VIRTUAL_FROM rows only the rows in view (and OVERSCAN either side) are in the
 * document, between two spacer rows; printing puts every row back.
 */
(function () {
  "use strict";
  var table = document.getElementById("items-table");
  if (!table || !table.tBodies.length) return;
  // The filters work with the script alone: shown only with it.
  document.documentElement.classList.add("scripted-page");
  var VIRTUAL_FROM = 300, OVERSCAN = 40;
  var wrap = table.parentNode, body = table.tBodies[0];
  var heads = Array.prototype.slice.call(table.tHead.rows[0].cells);
  var rows = Array.prototype.slice.call(body.rows);
  var flagSelect = document.getElementById("filter-flag");
  var labelInput = document.getElementById("filter-label");
  var countOut = document.getElementById("filter-count");
  rows.forEach(function (r, k) { r._k = k; });
  var view = rows.slice(), keys = [], sortCol = -1, sortDir = 1;
  var virtual = rows.length > VIRTUAL_FROM, printing = false, rowHeight = 0, drawn = [-1, -1];
  var spacers = [0, 1].map(function () {
    var tr = document.createElement("tr"), td = document.createElement("td");
    tr.className = "spacer"; tr.setAttribute("aria-hidden", "true");
    td.colSpan = heads.length; tr.appendChild(td); return tr;
  });

  function keyOf(col) {
    if (keys[col]) return keys[col];
    var text = heads[col].getAttribute("data-type") === "text";
    keys[col] = rows.map(function (r) {
      var t = r.cells[col] ? r.cells[col].textContent : "";
      if (text) return t.toLowerCase();
      var v = parseFloat(t);
      return isNaN(v) ? null : v;
    });
    return keys[col];
  }
  function matches(r) {
    var f = flagSelect ? flagSelect.value : "";
    if (f === "any") { if (!r.hasAttribute("data-flags")) return false; }
    else if (f.indexOf("ets-") === 0) { if (r.getAttribute("data-ets") !== f.slice(4)) return false; }
    else if (f && (" " + (r.getAttribute("data-flags") || "") + " ").indexOf(" " + f + " ") < 0) return false;
    var q = labelInput ? labelInput.value.trim().toLowerCase() : "";
    return !q || (r.cells[0].textContent + " " + r.cells[1].textContent).toLowerCase().indexOf(q) >= 0;
  }
  function window_() {
    if (!virtual || printing) return [0, view.length];
    // A first guess, measured on a drawn row once the window is drawn, so
    // that the first paint lays out the window's rows only.
    if (!rowHeight) rowHeight = 21;
    var first = Math.max(0, Math.floor(wrap.scrollTop / rowHeight) - OVERSCAN);
    var last = Math.min(view.length, first + Math.ceil((wrap.clientHeight || 800) / rowHeight) + 2 * OVERSCAN);
    return [first, last];
  }
  function draw(force) {
    var w = window_();
    if (!force && w[0] === drawn[0] && w[1] === drawn[1]) return;
    drawn = w;
    var part = document.createDocumentFragment(), cut = virtual && !printing;
    if (cut) { spacers[0].firstChild.style.height = w[0] * rowHeight + "px"; part.appendChild(spacers[0]); }
    for (var k = w[0]; k < w[1]; k++) part.appendChild(view[k]);
    if (cut) { spacers[1].firstChild.style.height = (view.length - w[1]) * rowHeight + "px"; part.appendChild(spacers[1]); }
    body.textContent = "";
    body.appendChild(part);
  }
  function update() {
    view = rows.filter(matches);
    if (sortCol >= 0) {
      var k = keyOf(sortCol);
      view.sort(function (a, b) {
        var x = k[a._k], y = k[b._k];
        if (x === y) return a._k - b._k;
        if (x === null) return 1;
        if (y === null) return -1;
        return (x < y ? -1 : 1) * sortDir;
      });
    }
    if (countOut) countOut.textContent = view.length + " of " + rows.length + " items";
    draw(true);
  }
  heads.forEach(function (th, col) {
    var button = th.querySelector("button");
    if (!button) return;
    button.addEventListener("click", function () {
      sortDir = sortCol === col ? -sortDir : 1;
      sortCol = col;
      heads.forEach(function (h) { h.removeAttribute("aria-sort"); });
      th.setAttribute("aria-sort", sortDir > 0 ? "ascending" : "descending");
      update();
    });
  });
  if (flagSelect) flagSelect.addEventListener("change", update);
  if (labelInput) labelInput.addEventListener("input", update);
  var form = document.getElementById("table-controls");
  if (form) form.addEventListener("submit", function (e) { e.preventDefault(); });
  wrap.addEventListener("scroll", function () { if (virtual && !printing) draw(false); });
  // Up and down, Page Up and Down, Home and End move between the rows shown.
  body.addEventListener("keydown", function (e) {
    var moves = { ArrowDown: 1, ArrowUp: -1, PageDown: 20, PageUp: -20 };
    var tr = e.target.closest ? e.target.closest("tr") : null;
    if (!tr) return;
    var at = view.indexOf(tr), to;
    if (e.key in moves) to = at + moves[e.key];
    else if (e.key === "Home") to = 0;
    else if (e.key === "End") to = view.length - 1;
    else return;
    e.preventDefault();
    to = Math.max(0, Math.min(view.length - 1, to));
    if (virtual && !printing && (to < drawn[0] || to >= drawn[1])) {
      wrap.scrollTop = Math.max(0, to * rowHeight - wrap.clientHeight / 2);
      draw(false);
    }
    var next = view[to], link = next.querySelector("a");
    if (link) link.focus();
    else { next.tabIndex = -1; next.focus(); }
  });
  function fromFragment() {
    var m = /^#flag-(.+)$/.exec(location.hash);
    if (!m || !flagSelect) return;
    var value = decodeURIComponent(m[1]);
    for (var k = 0; k < flagSelect.options.length; k++) {
      if (flagSelect.options[k].value === value) {
        flagSelect.value = value;
        update();
        return;
      }
    }
  }
  window.addEventListener("hashchange", fromFragment);
  // A count filters even when its fragment is already the page's.
  Array.prototype.forEach.call(document.querySelectorAll("a[href^='#flag-']"), function (a) {
    a.addEventListener("click", function () { setTimeout(fromFragment, 0); });
  });
  function toPrint(on) { printing = on; draw(true); }
  window.addEventListener("beforeprint", function () { toPrint(true); });
  window.addEventListener("afterprint", function () { toPrint(false); });
  if (window.matchMedia) {
    var print = window.matchMedia("print");
    if (print.addEventListener) print.addEventListener("change", function (e) { toPrint(e.matches); });
  }
  if (location.hash.indexOf("#flag-") === 0) fromFragment();
  else if (virtual) draw(true);
  if (virtual) {
    requestAnimationFrame(function () {
      var drawnRow = view[drawn[0]];
      var h = drawnRow ? drawnRow.getBoundingClientRect().height : 0;
      if (h > 0 && Math.abs(h - rowHeight) > 0.5) { rowHeight = h; draw(true); }
    });
  }
})();
)js";

}  // namespace torvex::html
