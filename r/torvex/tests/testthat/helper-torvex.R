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
