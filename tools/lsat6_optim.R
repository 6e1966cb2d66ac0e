# LSAT6 under the 2PL (D = 1, ability N(0, 1)) by direct maximisation of the
# marginal log-likelihood with R's optim, sharing no code with the
# calibration: the Gauss-Hermite rule for N(0, 1) from the eigenvalues of
# the probabilists' Jacobi matrix (Golub-Welsch), Nelder-Mead from the
# published estimates, then BFGS to a relative change of 1e-15, and the
# standard errors from optim's finite-difference Hessian.
#   Rscript tools/lsat6_optim.R [PATTERNS.csv]
args <- commandArgs(trailingOnly = TRUE)
path <- if (length(args) > 0) args[1] else "examples/lsat6/lsat6_patterns.csv"
d <- read.csv(path)
x <- as.matrix(d[, 1:5])
w <- d$count
rule <- function(n) {
  j <- matrix(0, n, n)
  for (i in 1:(n - 1)) j[i, i + 1] <- j[i + 1, i] <- sqrt(i)
  e <- eigen(j, symmetric = TRUE)
  list(x = e$values, w = e$vectors[1, ]^2)
}
minus_loglik <- function(p, q) {
  a <- p[1:5]
  b <- p[6:10]
  curve <- plogis(outer(q$x, 1:5, function(t, j) a[j] * (t - b[j])))
  likelihood <- exp(x %*% t(log(curve)) + (1 - x) %*% t(log(1 - curve)))
  -sum(w * log(likelihood %*% q$w))
}
published <- c(0.8254, 0.7229, 0.8905, 0.6886, 0.6575, -3.3597, -1.3696, -0.2799, -1.8659, -3.1236)
for (n in c(21, 61)) {
  q <- rule(n)
  start <- optim(published, minus_loglik, q = q, method = "Nelder-Mead",
                 control = list(maxit = 20000, reltol = 1e-14))
  fit <- optim(start$par, minus_loglik, q = q, method = "BFGS",
               control = list(reltol = 1e-15, maxit = 10000), hessian = TRUE)
  se <- sqrt(diag(solve(fit$hessian)))
  cat(n, "points: log-likelihood", sprintf("%.4f", -fit$value),
      "(at the published estimates", sprintf("%.4f)", -minus_loglik(published, q)), "\n")
  print(round(cbind(b = fit$par[6:10], se_b = se[6:10], a = fit$par[1:5]), 4))
}
