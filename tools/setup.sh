#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# this machine lacks: as root with apt-get, else through sudo; without
# either it prints the one apt-get line to run and stops.  Nothing is
# installed when nothing is missing.
set -euo pipefail

missing=()
need_command() { command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need_file() { [ -e "$1" ] || missing+=("$2"); }
need_glob() { compgen -G "$1" >/dev/null || missing+=("$2"); }

need_command cmake cmake
need_command g++ g++
need_command make make
need_command python3 python3
need_file /usr/include/gtest/gtest.h libgtest-dev
need_file /usr/include/benchmark/benchmark.h libbenchmark-dev
need_file /usr/include/nlopt.hpp libnlopt-cxx-dev
# Linear algebra of the linking error (covariance matrices).
need_file /usr/include/eigen3/Eigen/Dense libeigen3-dev
# Item parameter replication: counter-based random numbers (Philox).
need_file /usr/include/Random123/philox.h librandom123-dev
# The trapezoid sums' vector exponential.
need_glob '/usr/include/*/sleef.h' libsleef-dev
# Batch runs: the command line, job files and the JSON output.
need_file /usr/include/CLI/CLI.hpp libcli11-dev
need_file /usr/include/toml++/toml.h libtomlplusplus-dev
need_file /usr/include/nlohmann/json.hpp nlohmann-json3-dev
# The tests against the GNU Fortran runtime compile small programs.
need_command gfortran gfortran
# Headless Chromium renders the HTML pages in the browser tests and prints
# outputs.pdf; node and npm run the page's test (tests/browser), which
# drives Debian's chromium through puppeteer-core (installed below); pdftoppm
# renders the PDF's first page for the docs' screenshot.
need_command chromium chromium
need_command node nodejs
need_command npm npm
need_command pdftoppm poppler-utils
# The HTML page's markup check (tidy reports no errors).
need_command tidy tidy
# clang++ with libFuzzer and its OpenMP runtime for the fuzz targets.
need_command clang++ clang
need_glob '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' libclang-rt-14-dev
need_glob '/usr/lib/llvm-*/lib/libomp.so' libomp-14-dev
# lld links the sanitized builds (far faster than GNU ld on their size).
need_command ld.lld lld
# The R package (r/torvex): R with its headers, Rcpp and testthat.
need_file /usr/share/R/include/R.h r-base-dev
need_file /usr/lib/R/site-library/Rcpp/include/Rcpp.h r-cran-rcpp
need_file /usr/lib/R/site-library/testthat/DESCRIPTION r-cran-testthat
# The R package's vignette: knitr with the markdown package.
need_file /usr/lib/R/site-library/knitr/DESCRIPTION r-cran-knitr
need_file /usr/lib/R/site-library/markdown/DESCRIPTION r-cran-markdown
# R CMD check --as-cran: the configure script's bashism check, and qpdf for
# its PDF checks.
need_command checkbashisms devscripts
need_command qpdf qpdf
# The scheduler tests: a single-node Slurm with its munge, and GNU parallel.
need_file /usr/sbin/slurmctld slurm-wlm
need_file /usr/sbin/munged munge
need_command parallel parallel
# r/check.sh compiles the package's sources twice (R CMD build installs it
# for the vignette, then the tarball is installed alone); ccache makes the
# second compile a cache hit.
need_command ccache ccache

# puppeteer-core from npm into tests/browser/node_modules (git-ignored), at
# the version of tests/browser/package-lock.json: only the library that
# speaks the DevTools protocol, never a browser of its own (the tests give
# it Debian's chromium as executablePath; as root chromium needs
# --no-sandbox, which the tests pass then).  Skipped when that version is
# there already.
browser_tests() {
    local folder
    folder="$(cd "$(dirname "$0")/.." && pwd)/tests/browser"
    local wanted installed
    wanted=$(sed -n 's/.*"puppeteer-core": *"\([^"]*\)".*/\1/p' "$folder/package.json")
    installed=$(sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' \
                    "$folder/node_modules/puppeteer-core/package.json" 2>/dev/null | head -n 1 || true)
    [ -n "$wanted" ] && [ "$wanted" = "$installed" ] && return 0
    echo "torvex set-up: installing puppeteer-core $wanted into tests/browser/node_modules"
    (cd "$folder" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error \
                         </dev/null)
}

if [ "${#missing[@]}" -eq 0 ]; then
    browser_tests
    exit 0
fi

echo "torvex set-up: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    run=()
elif command -v sudo >/dev/null 2>&1; then
    run=(sudo)
else
    echo "torvex set-up: not root and no sudo; run as root:" >&2
    echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update
"${run[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
browser_tests
