# Shared by the tests: the Kolen and Brennan tables, and values rounded to
# single precision (as every figure TORVEX stores is) by R's own 4-byte
# conversion, so that a CSV's shortest decimal and the double read from it
# compare as the float they both stand for.
fixture <- function(name) test_path("fixtures", name)
kb_reference <- function() read.csv(fixture("reference.csv"))
kb_focal <- function() read.csv(fixture("focal.csv"))

single <- function(x) {
  x <- as.double(x)
  out <- rep(NA_real_, length(x))
  finite <- is.finite(x)
  out[finite] <- readBin(writeBin(x[finite], raw(), size = 4L), "double", size = 4L,
                         n = sum(finite))
  out[!finite & !is.na(x)] <- x[!finite & !is.na(x)]
  out[is.nan(x)] <- NaN
  out
}

# A file of the source tree's examples/est2pl (TORVEX_SOURCE names the
# tree); the test is skipped without it.
est2pl <- function(name) {
  source <- Sys.getenv("TORVEX_SOURCE")
  skip_if(source == "", "TORVEX_SOURCE (the source tree) is not set")
  file.path(source, "examples", "est2pl", name)
}
est2pl_vcov <- function(name) as.matrix(read.csv(est2pl(name), row.names = 1, check.names = FALSE))

# Every column of the command line's table in ours, cell by cell: text as
# text (an empty cell read from the CSV is NA, as R gives a missing label),
# logicals as logicals, numbers as the single-precision value both stand for.
expect_same_cells <- function(ours, cli, what) {
  expect_identical(names(ours), names(cli), label = paste(what, "columns"))
  for (name in names(cli)) {
    mine <- ours[[name]]
    theirs <- cli[[name]]
    if (is.factor(mine) || is.character(mine) || is.character(theirs) || name == "label") {
      mine <- as.character(mine)
      theirs <- as.character(theirs)
      theirs[theirs == ""] <- NA
      mine[!is.na(mine) & mine == ""] <- NA
    } else if (is.logical(mine)) {
      theirs <- as.logical(theirs)
    } else {
      mine <- single(mine)
      theirs <- single(theirs)
    }
    expect_identical(mine, theirs, label = paste(what, name))
  }
}

# Runs the command line's `torvex run` on a copy of an example folder (the
# examples are never written) with the extra arguments; the test fails with
# the program's output when it does not succeed. Returns the copy's folder.
run_cli_on_copy <- function(cli, folder, job, ..., copy = tempfile("cli")) {
  dir.create(copy)
  file.copy(list.files(folder, full.names = TRUE), copy)
  status <- system2(cli, c("run", shQuote(file.path(copy, job)), "--quiet", ...),
                    stdout = TRUE, stderr = TRUE)
  expect_null(attr(status, "status"), info = paste(status, collapse = "\n"))
  copy
}
