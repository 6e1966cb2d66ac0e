# Item labels as R gives them, and pairing: a frame from read.csv without
# row.names has its labels in a column "X"; pairing by position while a
# frame has labels is refused with the choices.
test_that("read.csv's X column gives the labels and the items pair by label", {
  r <- read.csv(est2pl("form5_a_b.csv"))
  f <- read.csv(est2pl("form1_a_b.csv"))
  expect_equal(names(r)[1], "X")
  expect_error(torvex_dif(r, f, model = 2, metric = "logistic", method = "mean-mean"),
               "set match = \"common\" to compare only the items both tables have", fixed = TRUE)
  expect_warning(x <- torvex_dif(r, f, model = 2, metric = "logistic", method = "mean-mean",
                                 match = "common"), "left out")
  expect_equal(attr(x, "A"), 0.96497, tolerance = 5e-6)
  expect_equal(x$label, paste0("I", 31:40))
  # The same as with the labels as row names (read.csv(row.names = 1)).
  r1 <- read.csv(est2pl("form5_a_b.csv"), row.names = 1)
  f1 <- read.csv(est2pl("form1_a_b.csv"), row.names = 1)
  y <- suppressWarnings(torvex_dif(r1, f1, model = 2, metric = "logistic",
                                   method = "mean-mean", match = "common"))
  expect_identical(attr(y, "A"), attr(x, "A"))
  expect_equal(y$focal_b_equated, x$focal_b_equated)
})

test_that("labels in one frame only, or an unnamed text column, are never paired by position", {
  r <- data.frame(label = c("Q1", "Q2", "Q3"), a = 1, b = c(-1, 0, 1))
  f <- data.frame(a = 1, b = c(1, 0, -1))
  expect_error(torvex_dif(r, f, model = 2, D = 1.7), "match = \"position\"", fixed = TRUE)
  # readr's name for an empty header cell, and any one text column.
  for (name in c("...1", "code")) {
    g <- r
    names(g)[1] <- name
    x <- torvex_dif(g, r[3:1, ], model = 2, D = 1.7)
    expect_equal(x$label, c("Q1", "Q2", "Q3"), label = name)
    # Paired by label: the focal frame's rows are in the reverse order.
    expect_equal(x$focal_b, c(-1, 0, 1), label = name)
  }
  # Asked for, pairing by position is done.
  x <- torvex_dif(r, f, model = 2, D = 1.7, match = "position")
  expect_equal(x$focal_b, c(1, 0, -1))
})

test_that("row names beside a label column: the same labels, or an error", {
  r <- data.frame(item = paste0("X", 1:4), b = c(-1.2, -.45, .1, .62),
                  row.names = paste0("Q", 1:4))
  expect_error(torvex_dif(r, transform(r, b = b + .1), model = 1, metric = "logistic"),
               "the row names and the column \"item\" give different labels", fixed = TRUE)
  rownames(r) <- r$item
  x <- torvex_dif(r, transform(r, b = b + .1)[4:1, ], model = 1, metric = "logistic")
  expect_equal(x$label, paste0("X", 1:4))
  expect_equal(x$focal_b, r$b + .1, tolerance = 1e-7)
})

test_that("a c or g column under the 1PL and 2PL: zeros pass, other values are refused", {
  r <- data.frame(a = c(1.2, 0.8, 1.5), b = c(-0.5, 0.3, 1.1), g = 0, row.names = c("Q1", "Q2", "Q3"))
  expect_silent(torvex_dif(r, r, model = 2, D = 1.7))
  g <- r
  g$g <- c(0, 0.2, 0.25)
  expect_error(torvex_dif(g, r, model = 2, D = 1.7),
               paste("reference column \"g\": 2 items have a lower asymptote other than 0",
                     "(item 2 (\"Q2\") c = 0.2, item 3 (\"Q3\") c = 0.25), which the 2PL model"),
               fixed = TRUE)
  expect_error(torvex_dif(r, g, model = 1, D = 1.7), "which the 1PL model", fixed = TRUE)
})
