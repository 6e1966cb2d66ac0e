# What the data frames may hold, and what they may not.
mirt_style <- function() {
  # coef(model, IRTpars = TRUE, simplify = TRUE)$items of mirt: row names,
  # columns a, b, g, u.
  data.frame(a = c(1.2, 0.8, 1.5, 1.0), b = c(-0.5, 0.3, 1.1, 0.0), g = 0, u = 1,
             row.names = c("Q1", "Q2", "Q3", "Q4"))
}

test_that("a table of bad inputs gives the command line's faults as R errors", {
  r <- mirt_style()
  f <- mirt_style()
  unlabelled <- r
  rownames(unlabelled) <- NULL
  low_a <- f
  low_a$a[2] <- 0
  no_b <- r[, c("a", "g", "u")]
  cases <- list(
    list(quote(torvex_dif(no_b, f, model = 2, D = 1.7)),
         "reference: column \"b\": no column gives the difficulty"),
    list(quote(torvex_dif(r, f, model = "4PL", D = 1.7)),
         "model = \"4PL\": must be 1, 2 or 3 (or \"1PL\", \"2PL\", \"3PL\"), not \"4PL\""),
    list(quote(torvex_dif(r, f, model = 2, D = 1.7, method = "mean-mean", anchors = c("Q1", "Q9"))),
         "anchors = c(\"Q1\", \"Q9\"): linking: anchor \"Q9\" is no item's label"),
    list(quote(torvex_dif(r, f, model = 2, D = 1.7, method = "mean-mean", anchors = 7)),
         "anchors = 7: linking: anchor number 7 names no item (the run has 4 items)"),
    list(quote(torvex_dif(r, unlabelled, model = 2, D = 1.7)),
         paste("focal: the reference table reference has item labels and this focal table",
               "has none, so its items could be matched only by position")),
    list(quote(torvex_dif(r, low_a, model = 2, D = 1.7)),
         "focal, row 2: focal item 2 (\"Q2\"): a is 0; a discrimination must be above 0"),
    list(quote(torvex_dif(r, f, model = 2, D = 1.7, A = -1)),
         "A = -1: must be a positive number"),
    list(quote(torvex_dif(r, f, model = 2)),
         "model = 2: metric is missing: give \"logistic\" (D = 1.0)"),
    list(quote(torvex_dif(r, f, model = 2, D = 1.7, interval = c(3, -3))),
         "interval = c(3, -3): "),
    list(quote(torvex_dif(r, list(1, 2), model = 2, D = 1.7)),
         "focal must be a data frame or a matrix of item parameters"),
    list(quote(torvex_dif(r, f, model = 2, D = 1.7, threads = 0)),
         "threads must be one whole number from 1 to 1024"),
    list(quote(torvex_run("job.toml", threads = 2.5)),
         "threads must be one whole number from 1 to 1024"))
  for (case in cases)
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, label = deparse(case[[1]]))
  u <- r
  u$u[3] <- 0.9
  expect_error(torvex_dif(u, f, model = 2, D = 1.7), "upper asymptote", fixed = TRUE)
})

test_that("an NA in a needed cell gives the item missing_input, with a warning", {
  r <- mirt_style()
  r$b[3] <- NA
  expect_warning(x <- torvex_dif(r, mirt_style(), model = 2, D = 1.7),
                 "item 3 (\"Q3\"): missing input (b in the reference group)", fixed = TRUE)
  expect_s3_class(x$status_csa, "factor")
  expect_equal(as.character(x$status_csa), c("computed", "computed", "missing_input", "computed"))
  expect_true(is.na(x$csa[3]) && is.na(x$reference_b[3]))
  expect_false(anyNA(x$csa[-3]))
  # An NA where the run reads nothing (g of a 2PL run) is passed over.
  g <- mirt_style()
  g$g[1] <- NA
  expect_silent(torvex_dif(g, mirt_style(), model = 2, D = 1.7))
})

test_that("frames, matrices, aliases and slope-intercept columns read as the tables do", {
  r <- mirt_style()
  f <- data.frame(slope = c(1.1, 0.9, 1.4, 1.0), difficulty = c(-0.4, 0.5, 1.0, 0.2),
                  row.names = c("Q4", "Q3", "Q2", "Q1"))
  x <- torvex_dif(r, f, model = 2, D = 1.7, A = 1.1, K = -0.2)
  expect_equal(x$label, c("Q1", "Q2", "Q3", "Q4"))
  expect_equal(x$focal_a, c(1.0, 1.4, 0.9, 1.1))
  expect_equal(x$focal_a_equated, single(x$focal_a / 1.1), tolerance = 1e-7)
  m <- torvex_dif(as.matrix(r), as.matrix(f), model = 2, D = 1.7, A = 1.1, K = -0.2)
  expect_equal(unclass(m)[names(m)], unclass(x)[names(x)], ignore_attr = TRUE)
  # mirt's slope-intercept form: a1 and d give a = a1 / D and b = -d / a1.
  si <- data.frame(a1 = r$a * 1.7, d = -r$b * r$a * 1.7, row.names = rownames(r))
  y <- torvex_dif(si, r, model = 2, D = 1.7)
  expect_equal(y$reference_a, r$a, tolerance = 1e-6)
  expect_equal(y$reference_b, r$b, tolerance = 1e-6)
  expect_equal(attr(y, "settings")$model, "2PL")
  expect_equal(attr(y, "settings")$interval, c(-4, 4))
})

test_that("print, summary and plot run over a result", {
  r <- mirt_style()
  f <- mirt_style()
  f$b <- f$b + c(0.5, 0, 0, 0)
  x <- torvex_dif(r, f, model = 2, D = 1.7)
  expect_output(print(x), "4 items, 2PL")
  expect_output(print(summary(x)), "matched by label")
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_invisible(plot(x, item = "Q1"))
  expect_error(plot(x, item = "Q9"), "no item Q9")
})

test_that("arguments reach the run as the values they are", {
  r <- mirt_style()
  title <- "a \"quoted\" \\ title\twith a tab, and \u00e9"
  x <- torvex_dif(r, r, model = 2, D = 1.7, alpha = 1 / 3, title = title)
  expect_identical(attr(x, "settings")$title, title)
  expect_identical(attr(x, "settings")$alpha, 1 / 3)
  # A text where a number belongs is refused by the key, named by the argument.
  expect_error(torvex_dif(r, r, model = 2, D = "1.7"), "D must be one finite number", fixed = TRUE)
  expect_error(torvex_dif(r, r, model = 2, D = 1.7, criterion = list(points = "many"),
                          method = "haebara"), "criterion$points = \"many\": ", fixed = TRUE)
})
