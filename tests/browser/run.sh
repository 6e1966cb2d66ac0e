#!/usr/bin/env bash
# Runs page_test.js (the HTML page in headless Chromium) when node, Debian's
# chromium and puppeteer-core (tools/setup.sh installs it into
# tests/browser/node_modules) are there.  Without one of them the test is
# skipped (exit 77), or under CI (TORVEX_CI set, as .ci/run does) it fails.
#   run.sh TORVEX SOURCE_DIR WORK_DIR
set -euo pipefail
torvex=$1 source=$2 work=$3
here="$source/tests/browser"

missing() {
    if [ -n "${TORVEX_CI:-}" ] && [ "${TORVEX_CI:-}" != 0 ]; then
        echo "FAIL: $* (TORVEX_CI is set: tools/setup.sh installs it)" >&2
        exit 1
    fi
    echo "skipped: $*" >&2
    exit 77
}

command -v node >/dev/null 2>&1 || missing "node is not installed"
chromium=${TORVEX_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chromium" ] && [ -x "$(command -v "$chromium" || true)" ] || missing "chromium is not installed"
[ -f "$here/node_modules/puppeteer-core/package.json" ] ||
    missing "puppeteer-core is not in tests/browser/node_modules"
# torvex's outputs.pdf starts the same chromium.
TORVEX_CHROMIUM=$(command -v "$chromium")
export TORVEX_CHROMIUM
exec node "$here/page_test.js" --torvex "$torvex" --chromium "$TORVEX_CHROMIUM" \
     --source "$source" --work "$work"
