# The tests whose flags the items carry, by the CSV's flag columns.
flag_columns <- function(x) grep("^flag_", names(x), value = TRUE)

print.torvex <- function(x, ...) {
  s <- attr(x, "settings")
  cat("torvex: ", nrow(x), " items, ", s$model, ", D = ", format(s$D), ", ",
      if (s$matrices) "with" else "without", " matrices; A = ", format(attr(x, "A")),
      ", K = ", format(attr(x, "K")), "\n", sep = "")
  # The whole result: its main statistics the run computed for some item;
  # a subset of its columns (x[, c("label", "chi")]): those columns.
  shown <- names(x)
  if (identical(names(x), attr(x, "columns"))) {
    shown <- intersect(c("number", "label", "chi", "p_chi", "esa", "z_esa", "eua", "h", "z_h",
                         "csa", "cua", flag_columns(x)), names(x))
    shown <- shown[vapply(shown, function(n) !all(is.na(x[[n]])), TRUE) | shown == "label"]
  }
  print(as.data.frame(unclass(x)[shown], stringsAsFactors = FALSE), ...)
  invisible(x)
}

summary.torvex <- function(object, ...) {
  s <- attr(object, "settings")
  flags <- flag_columns(object)
  flagged <- vapply(flags, function(f) sum(object[[f]], na.rm = TRUE), 0)
  tested <- vapply(flags, function(f) sum(!is.na(object[[f]])), 0)
  statuses <- grep("^status_", names(object), value = TRUE)
  counts <- do.call(rbind, lapply(statuses, function(st) table(object[[st]])))
  rownames(counts) <- sub("^status_", "", statuses)
  # Only the statuses some item has, so that the table stays compact.
  counts <- counts[, colSums(counts) > 0, drop = FALSE]
  structure(list(settings = s, items = nrow(object), linking = attr(object, "linking"),
                 se = c(A = attr(object, "se_A"), K = attr(object, "se_K")),
                 DTF = attr(object, "DTF"), replication = attr(object, "replication"),
                 flagged = data.frame(test = sub("^flag_", "", flags), tested = tested,
                                      flagged = flagged, row.names = NULL),
                 statuses = counts),
            class = "summary.torvex")
}

print.summary.torvex <- function(x, ...) {
  s <- x$settings
  cat("model: ", s$model, ", D = ", format(s$D), ", ",
      if (s$matrices) "with" else "without", " matrices\n", sep = "")
  cat("items: ", x$items, ", matched by ", s$match, "\n", sep = "")
  se <- function(v) if (is.null(v) || is.na(v)) "" else paste0(" (SE ", format(v, digits = 6), ")")
  if (is.null(x$linking)) {
    cat("equating: A = ", format(s$A), ", K = ", format(s$K), " (given)\n", sep = "")
  } else {
    cat("equating: A = ", format(s$A), se(x$se[["A"]]), ", K = ", format(s$K), se(x$se[["K"]]),
        ", linked by ", x$linking$method, " in ", nrow(x$linking$rounds),
        if (nrow(x$linking$rounds) == 1L) " round" else " rounds", "\n", sep = "")
  }
  if (!is.null(x$DTF) && !is.na(x$DTF)) cat("DTF: ", format(x$DTF), "\n", sep = "")
  if (!is.null(x$replication))
    cat("replication: ", x$replication$draws, " draws, seed ", format(x$replication$seed),
        if (isTRUE(x$replication$relink)) ", linked again in each draw" else "", "\n", sep = "")
  cat("interval: ", s$interval[1], " to ", s$interval[2], "; flags: adjusted p below ",
      s$alpha, " (adjustment ", s$adjust, ")\n", sep = "")
  if (nrow(x$flagged) > 0L) {
    cat("flagged:\n")
    print(x$flagged, row.names = FALSE)
  }
  cat("statuses:\n")
  print(x$statuses)
  invisible(x)
}

plot.torvex <- function(x, item = 1, theta = NULL, ...) {
  if (length(item) != 1L || is.na(item) || !(is.character(item) || is.numeric(item)))
    refuse("settings", "item must be one item's label or number, not ",
           paste(deparse(item), collapse = " "))
  row <- if (is.character(item)) match(item, x$label) else match(item, x$number)
  if (is.na(row)) refuse("settings", "no item ", item, " in the results")
  s <- attr(x, "settings")
  if (is.null(theta)) theta <- seq(s$interval[1], s$interval[2], length.out = 201)
  value <- function(name, otherwise) if (name %in% names(x)) x[[name]][row] else otherwise
  c_ref <- value("reference_c", 0)
  c_foc <- value("focal_c", c_ref)
  p1 <- .torvex_curve(theta, s$D, value("reference_a", 1), x$reference_b[row], c_ref)
  p2 <- .torvex_curve(theta, s$D, value("focal_a_equated", 1), x$focal_b_equated[row], c_foc)
  label <- if (is.na(x$label[row])) paste("item", x$number[row]) else x$label[row]
  plot(theta, p1, type = "n", ylim = c(0, 1), xlab = expression(theta),
       ylab = "probability", main = label, ...)
  polygon(c(theta, rev(theta)), c(p1, rev(p2)), col = "grey85", border = NA)
  lines(theta, p1, lwd = 2)
  lines(theta, p2, lwd = 2, lty = 2)
  legend("topleft", c("reference", "focal (equated)"), lty = c(1, 2), lwd = 2, bty = "n")
  invisible(x)
}

print.torvex_link <- function(x, ...) {
  se <- function(v) if (is.null(v) || is.na(v)) "" else paste0(" (SE ", format(v, digits = 6), ")")
  cat("A = ", format(x$A, digits = 8), se(x$se_A), ", K = ", format(x$K, digits = 8), se(x$se_K),
      sep = "")
  if (!is.null(x$rounds)) {
    cat(" (", x$method, ", ", nrow(x$rounds), if (nrow(x$rounds) == 1L) " round" else " rounds",
        if (!isTRUE(x$settled)) ", not settled" else "", ")\n", sep = "")
    print(x$rounds, row.names = FALSE, digits = 10)
  } else {
    cat("\n")
  }
  invisible(x)
}
