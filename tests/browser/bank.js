// The generated bank of the page's browser test and of the docs'
// screenshots.
"use strict";

const fs = require("fs");
const path = require("path");

// A bank of n two-parameter items with their matrices in two groups, the
// focal difficulties of two items in five shifted by 0.5 (DIF), so that
// hundreds are flagged and the page's table is long enough to be drawn as
// the reader scrolls, whichever items it holds.  A fixed seed.
function writeBank(folder, n) {
  fs.mkdirSync(folder, { recursive: true });
  let seed = 20270103;
  const uniform = (lo, hi) => {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return lo + (hi - lo) * (seed / 4294967296);
  };
  const head = "item,slope,difficulty,var_a,cov_ab,var_b\n";
  let reference = head, focal = head;
  const f = (x) => x.toFixed(5);
  for (let i = 1; i <= n; i++) {
    const a = uniform(0.6, 2.0), b = uniform(-2, 2);
    const shift = i % 5 < 2 ? 0.5 : 0;
    for (const [group, db] of [["reference", 0], ["focal", shift]]) {
      const va = uniform(0.005, 0.02), vb = uniform(0.005, 0.02);
      const line = `I${i},${f(a + uniform(-0.05, 0.05))},${f(b + db + uniform(-0.05, 0.05))},` +
                   `${f(va)},${f(0.3 * Math.sqrt(va * vb))},${f(vb)}\n`;
      if (group === "reference") reference += line; else focal += line;
    }
  }
  fs.writeFileSync(path.join(folder, "reference.csv"), reference);
  fs.writeFileSync(path.join(folder, "focal.csv"), focal);
  fs.writeFileSync(path.join(folder, "job.toml"), `title = "A generated bank of ${n} items"
[model]
parameters = 2
metric = "logistic"
matrices = true
[reference]
file = "reference.csv"
format = "csv"
[focal]
file = "focal.csv"
format = "csv"
[equating]
a = 1.0
k = 0.0
[outputs]
csv = "items.csv"
`);
}

module.exports = { writeBank };
