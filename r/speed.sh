#!/usr/bin/env bash
# Times torvex_dif from data frames to a data frame against the command line
# on the same generated bank (bench/make_item_bank.py: three-parameter items
# with matrices, linked by nothing, CSV output only), alternating the two,
# and prints each run's wall time and the median ratio R / command line.
# The package is installed first into a scratch library (r/install.sh).
#   bash r/speed.sh [ITEMS] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
items="${1:-100000}"
runs="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/lib"
bash "$root/r/install.sh" "$work/lib" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
python3 "$root/bench/make_item_bank.py" "$work/bank" "$items"
sed -i '/^json = /d' "$work/bank/job.toml"
cd "$work/bank"
Rscript - "$root/build/release/torvex" "$work/lib" "$runs" <<'RSCRIPT'
args <- commandArgs(trailingOnly = TRUE)
cli <- args[1]
library(torvex, lib.loc = args[2])
runs <- as.integer(args[3])
reference <- read.csv("reference.csv", row.names = 1)
focal <- read.csv("focal.csv", row.names = 1)
wall <- function(expr) { t <- proc.time()[["elapsed"]]; force(expr); proc.time()[["elapsed"]] - t }
times <- data.frame(cli = numeric(runs), r = numeric(runs))
for (k in seq_len(runs)) {
  times$cli[k] <- wall(stopifnot(system2(cli, c("run", "job.toml", "--quiet")) == 0))
  times$r[k] <- wall(x <- torvex_dif(reference, focal, model = 3, metric = "logistic",
                                     matrices = TRUE))
}
stopifnot(nrow(x) == nrow(reference))
cat(sprintf("%d items, %d cores (OMP_NUM_THREADS %s)\n", nrow(x), parallel::detectCores(),
            Sys.getenv("OMP_NUM_THREADS", "unset")))
print(times, row.names = FALSE)
cat(sprintf("median wall: command line %.3f s, R %.3f s; ratio R / command line %.2f\n",
            median(times$cli), median(times$r), median(times$r / times$cli)))
RSCRIPT
