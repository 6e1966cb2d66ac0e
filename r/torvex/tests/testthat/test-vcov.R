# Covariance matrices from R, named as vcov() names them: the standard
# errors of A and K from the full matrices, as from the covariance files.
test_that("vcov matrices give the full-matrix standard errors of A and K", {
  r <- read.csv(est2pl("form5_a_b.csv"), row.names = 1)
  f <- read.csv(est2pl("form1_a_b.csv"), row.names = 1)
  rv <- est2pl_vcov("form5_a_b_vcov.csv")
  fv <- est2pl_vcov("form1_a_b_vcov.csv")
  l <- suppressWarnings(torvex_link(r, f, "mean-mean", model = 2, metric = "logistic",
                                    match = "common", reference_vcov = rv, focal_vcov = fv))
  expect_equal(c(l$se_A, l$se_K), c(0.021313, 0.024224), tolerance = 5e-7 / 0.02)
  expect_equal(l$standard_errors$from, "full matrices")
  # The linking-aware tests of a run carry the same error.
  x <- suppressWarnings(torvex_dif(r, f, model = 2, metric = "logistic", method = "mean-mean",
                                   match = "common", reference_vcov = rv, focal_vcov = fv))
  expect_equal(attr(x, "linking")$standard_errors$A, l$se_A)
  expect_false(anyNA(x$z_esa_linked))
  # Names in another order, and a's and b's names of another program, give
  # the same matrix.
  order <- sample(nrow(rv))
  renamed <- rv[order, order]
  dimnames(renamed) <- lapply(dimnames(renamed), function(n)
    sub("^Dffclt", "b", sub("^Dscrmn", "a", n)))
  l2 <- suppressWarnings(torvex_link(r, f, "mean-mean", model = 2, metric = "logistic",
                                     match = "common", reference_vcov = renamed, focal_vcov = fv))
  expect_equal(c(l2$se_A, l2$se_K), c(l$se_A, l$se_K), tolerance = 1e-12)
})

# mirt's vcov() is in slope-intercept form (a1.LABEL, d.LABEL): the same
# matrix written so, from the a/b one by the inverse delta method at the
# frame's estimates (a1 = D a, d = -D a b), gives the same standard errors.
test_that("a vcov matrix in slope-intercept form gives the a/b matrix's results", {
  r <- read.csv(est2pl("form5_a_b.csv"), row.names = 1)
  f <- read.csv(est2pl("form1_a_b.csv"), row.names = 1)
  rv <- est2pl_vcov("form5_a_b_vcov.csv")
  fv <- est2pl_vcov("form1_a_b_vcov.csv")
  D <- 1
  label <- sub("^[^.]*\\.", "", rownames(rv))
  slope <- startsWith(rownames(rv), "Dscrmn.")
  keep <- label %in% rownames(r)
  rv <- rv[keep, keep]
  label <- label[keep]
  slope <- slope[keep]
  a <- r[label, "a"]
  b <- r[label, "b"]
  # K: the gradient of (a1, d) in (a, b), row by row of rv's names.
  K <- matrix(0, nrow(rv), nrow(rv))
  for (i in seq_len(nrow(rv))) {
    partner <- which(label == label[i] & slope)
    if (slope[i]) K[i, i] <- D
    else {
      K[i, partner] <- -D * b[i]
      K[i, i] <- -D * a[i]
    }
  }
  si <- K %*% rv %*% t(K)
  si <- (si + t(si)) / 2
  names <- paste0(ifelse(slope, "a1.", "d."), label)
  dimnames(si) <- list(names, names)
  link <- function(v) suppressWarnings(torvex_link(r, f, "mean-mean", model = 2, D = D,
                                                   match = "common", reference_vcov = v,
                                                   focal_vcov = fv))
  expect_equal(c(link(si)$se_A, link(si)$se_K), c(link(rv)$se_A, link(rv)$se_K),
               tolerance = 1e-6)
})

test_that("a covariance matrix is checked as a covariance file is", {
  r <- data.frame(a = c(1.2, 0.8), b = c(-0.5, 0.3), row.names = c("Q1", "Q2"))
  names <- c("a.Q1", "b.Q1", "a.Q2", "b.Q2")
  good <- diag(c(0.01, 0.02, 0.01, 0.02))
  dimnames(good) <- list(names, names)
  run <- function(v) torvex_dif(r, r, model = 2, D = 1.7, reference_vcov = v, focal_vcov = good)
  expect_silent(run(good))
  asymmetric <- good
  asymmetric[1, 2] <- 0.005
  missing <- good[1:3, 1:3]
  unknown <- good
  dimnames(unknown)[[1]][4] <- "b.Q9"
  negative <- good
  negative[2, 2] <- -0.02
  with_na <- good
  with_na[3, 1] <- with_na[1, 3] <- NA
  cases <- list(
    list(asymmetric, "reference_vcov, row 1, column 2: not symmetric"),
    list(missing, "reference_vcov: missing entry: no row for b of item \"Q2\""),
    list(unknown, "reference_vcov, row 4: row \"b.Q9\": no such item label \"Q9\""),
    list(negative, "reference_vcov, row 2, column 2: not positive semi-definite"),
    list(with_na, "reference_vcov, row 3, column 1: row \"a.Q2\", column \"a.Q1\": missing entry"),
    list(good[, 1:3], "reference_vcov is a 4 x 3 matrix; a covariance matrix is square"),
    list(unname(good), "reference_vcov has no row or column names"),
    list(as.character(good), "reference_vcov must be a numeric matrix"))
  for (case in cases)
    expect_error(run(case[[1]]), case[[2]], fixed = TRUE, label = case[[2]])
  # A frame with variance columns beside a matrix: one or the other.
  expect_error(torvex_dif(transform(r, se_a = 0.1, se_b = 0.1), r, model = 2, D = 1.7,
                          reference_vcov = good, focal_vcov = good),
               paste("reference_vcov: the table \"reference\" has the column \"se_a\" of",
                     "variances or covariances, and the covariance matrix gives them too"),
               fixed = TRUE)
  expect_error(torvex_dif(r, r, model = 2, D = 1.7, matrices = FALSE, reference_vcov = good),
               "matrices = FALSE, but reference_vcov gives a covariance matrix", fixed = TRUE)
})

test_that("set keys of files and outputs are refused with their names, never ignored", {
  r <- data.frame(a = c(1.2, 0.8), b = c(-0.5, 0.3), row.names = c("Q1", "Q2"))
  expect_error(torvex_dif(r, r, model = 2, D = 1.7, set = 'reference.covariance = "v.csv"'),
               "reference.covariance: a run over frames in memory reads no covariance file",
               fixed = TRUE)
  expect_error(torvex_dif(r, r, model = 2, D = 1.7, set = 'outputs.csv = "x.csv"'),
               "outputs.csv: a run over frames in memory reads no files", fixed = TRUE)
  expect_error(torvex_dif(r, r, model = 2, D = 1.7, set = "linking.nonsense = 1"),
               "linking.nonsense", fixed = TRUE)
})
