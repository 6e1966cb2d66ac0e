# Replication whose draws are mostly left out (an anchor whose c cannot be
# drawn inside [0, 1), so most relinked draws are not linked): the status
# too_few_draws with no p-value, and a warning with the count, as on the
# command line.
test_that("too few usable draws give the status too_few_draws and a warning", {
  set.seed(3)
  n <- 10L
  reference <- data.frame(a = runif(n, 0.7, 1.8), b = runif(n, -1.5, 1.5), c = 0.2,
                          va = 0.012, cab = 0.002, vb = 0.015, cac = 0.001, cbc = 0.0015,
                          vc = 0.0012, row.names = sprintf("Q%02d", seq_len(n)))
  reference[3, c("va", "cab", "vb", "cac", "cbc", "vc")] <- c(1e4, 0, 1e4, 0, 0, 1e4)
  focal <- reference
  focal$b <- focal$b + 0.05
  warnings <- character()
  x <- withCallingHandlers(
    torvex_dif(reference, focal, model = 3, D = 1.7, matrices = TRUE, method = "mean-mean",
               set = c("replication.draws=100", "replication.relink=true")),
    warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  expect_equal(unique(as.character(x$status_cua_rep)), "too_few_draws")
  expect_true(all(is.na(x$p_cua_rep)))
  expect_true(all(x$draws_cua_rep < 90))
  expect_true(any(grepl("of 100 draws usable, below the 90 % needed", warnings, fixed = TRUE)),
              info = paste(warnings, collapse = "\n"))
})
