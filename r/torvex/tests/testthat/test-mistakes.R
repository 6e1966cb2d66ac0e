# Mistakes R users make: each gives a clear R error naming what is wrong,
# or the right result, never a silent wrong one.
test_that("a table of R users' mistakes: a clear error or the right result", {
  r <- data.frame(a = c(1.2, 0.8, 1.5, 1.0), b = c(-0.5, 0.3, 1.1, 0.0),
                  row.names = c("Q1", "Q2", "Q3", "Q4"))
  f <- transform(r, a = a * 1.1, b = b * 0.9 + 0.2)
  run <- function(reference = r, focal = f, ...)
    torvex_dif(reference, focal, model = 2, D = 1.7, method = "mean-mean", ...)
  right <- run()
  csv <- tempfile(fileext = ".csv")
  write.csv(r, csv)
  si <- data.frame(a1 = r$a * 1.7, `(Intercept)` = -r$b * r$a * 1.7, row.names = rownames(r),
                   check.names = FALSE)
  si_csv <- tempfile(fileext = ".csv")
  write.csv(si, si_csv)
  comma <- transform(r, b = sub(".", ",", format(b), fixed = TRUE))
  names <- c("a.Q1", "b.Q1", "a.Q2", "b.Q2", "a.Q3", "b.Q3", "a.Q4", "b.Q4")
  v <- diag(0.01, 8, 8, names = FALSE)
  dimnames(v) <- list(names, names)
  misnamed <- v
  dimnames(misnamed) <- lapply(dimnames(v), function(n) sub("Q", "item", n))
  duplicated <- r
  rownames(duplicated) <- NULL
  duplicated$item <- c("Q1", "Q2", "Q2", "Q4")
  factors <- transform(r, b = factor(format(b)))
  cases <- list(
    "read.csv without row.names: the X column is the labels" =
      list(run(read.csv(csv)), right = TRUE),
    "check.names mangled \"(Intercept)\"" =
      list(quote(run(read.csv(si_csv, row.names = 1))),
           "\"X.Intercept.\": this looks like the column \"(intercept)\" with its name changed by R"),
    "check.names = FALSE keeps it" =
      list(run(read.csv(si_csv, row.names = 1, check.names = FALSE)), right = TRUE),
    "decimal commas read as text" =
      list(quote(run(comma)), "not a number: \"-0,5\" (a decimal comma"),
    "a vcov matrix whose names do not match the labels" =
      list(quote(run(reference_vcov = misnamed, focal_vcov = v)),
           "reference_vcov, column 1: column \"a.item1\": no such item label \"item1\""),
    "a vcov matrix of the wrong size" =
      list(quote(run(reference_vcov = v[1:6, 1:6], focal_vcov = v)),
           "reference_vcov: missing entry: no row for a of item \"Q4\""),
    "a set key the function does not take" =
      list(quote(run(set = "outputs.json = \"run.json\"")), "outputs.json: a run over frames"),
    "replication without variances" =
      list(quote(run(set = "replication.draws = 200")),
           "replication draws the item parameters from their sampling variances"),
    "matrices without variances" =
      list(quote(run(matrices = TRUE)), "the table has none: give the group's covariance matrix"),
    "duplicated labels" =
      list(quote(run(duplicated)), "labels found more than once: \"Q2\""),
    "a factor column of numbers" = list(run(factors), right = TRUE),
    "a g column under the 2PL" =
      list(quote(run(transform(r, g = 0.2))), "4 items have a lower asymptote other than 0"),
    "an anchor with NA, which would make A and K NaN" =
      list(quote(run(transform(r, b = c(-0.5, NA, 1.1, 0)))),
           "linking: 1 anchor misses a value the linking reads (item 2 (\"Q2\"): b = NA in the reference group)"),
    "the same fault in many rows, told once" =
      list(quote(run(transform(r, b = c("low", "low", "high", "high")))),
           "reference, 4 rows (1, 2, 3, 4): column \"b\": not a number: \"low\" (the first of them)"),
    "labels in one group only" =
      list(quote(run(focal = `rownames<-`(f, NULL))), "match = \"position\""))
  for (what in names(cases)) {
    case <- cases[[what]]
    if (isTRUE(case$right)) {
      x <- case[[1]]
      expect_equal(attr(x, "A"), attr(right, "A"), label = what)
      expect_equal(x$label, right$label, label = what)
      expect_equal(x$esa, right$esa, tolerance = 1e-4, label = what)
    } else {
      expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, label = what)
    }
  }
  # Reversed groups: the linking the other way round, A' = 1 / A and
  # K' = -K / A, as mean-mean gives it.
  back <- run(reference = f, focal = r)
  link <- attr(right, "linking")$rounds
  back_link <- attr(back, "linking")$rounds
  expect_equal(back_link$A, 1 / link$A, tolerance = 1e-6)
  expect_equal(back_link$K, -link$K / link$A, tolerance = 1e-6)
})
