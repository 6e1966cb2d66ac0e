# Several focal groups: torvex_dif() with a named list of focal frames.
# Each group is run against the reference as a two-group run would be, and
# every item is tested over all the groups at once.  The result is a list
# of class "torvex_groups": `items`, one row per item and focal group with
# a `group` factor (the two-group result's columns after it), `joint`, one
# row per item with the joint tests, and `groups`, each group's two-group
# result (with its attributes: A, K, linking, ...).

# A list whose every element is a frame or a matrix: several focal groups.
is_focal_list <- function(focal) {
  is.list(focal) && !is.data.frame(focal) && length(focal) > 0L &&
    all(vapply(focal, function(x) is.data.frame(x) || is.matrix(x), logical(1)))
}

focal_names <- function(focal) {
  nm <- names(focal)
  if (length(focal) == 0L)
    refuse("settings", "focal: give at least one focal group's frame")
  if (is.null(nm) || anyNA(nm) || any(!nzchar(trimws(nm))) || anyDuplicated(nm))
    refuse("settings", "focal: a list of focal groups needs a name of its own for every group, such as ",
         "list(spanish = sp, german = de)")
  nm
}

run_frame_groups <- function(reference, focal, reference_vcov, focal_vcov, matrices,
                             threads = NULL, ...) {
  threads <- thread_count(threads)
  groups <- focal_names(focal)
  if (!is.null(focal_vcov) &&
      (!is.list(focal_vcov) || is.matrix(focal_vcov) || is.null(names(focal_vcov)) ||
       !all(names(focal_vcov) %in% groups)))
    refuse("settings", "focal_vcov: with a list of focal groups, a list of their covariance matrices ",
         "named by group (any group may be left out)")
  rv <- vcov_matrix(reference_vcov, "reference_vcov")
  fv <- lapply(groups, function(g) vcov_matrix(focal_vcov[[g]], paste0("focal_vcov$", g)))
  given <- !is.null(rv) || any(!vapply(fv, is.null, logical(1)))
  if (given) {
    if (isFALSE(matrices))
      refuse("settings", "matrices = FALSE, but a covariance matrix is given, which is read only with ",
           "matrices = TRUE")
    matrices <- TRUE
  }
  if (is.null(matrices)) matrices <- FALSE
  s <- run_settings(matrices = matrices, ...)
  r <- frame_columns(reference, "reference")
  f <- lapply(groups, function(g) frame_columns(focal[[g]], paste0("focal$", g)))
  groups_result(.torvex_frame_groups(r, f, rv, fv, groups, s, threads))
}

# One long table of every group (the job's groups.column and
# groups.reference): `group` names its column and the reference's value is
# the other of `reference` and `focal` (torvex_dif(all, group = "group",
# reference = "english")); every other value of the column is a focal
# group, in the order of its first row, as the command line reads a long
# table file.
run_long_table <- function(reference, focal, group, reference_vcov, focal_vcov, matrices,
                           threads = NULL, ...) {
  threads <- thread_count(threads)
  check_argument(group, "group", "text")
  is_table <- function(x) is.data.frame(x) || is.matrix(x)
  if (is_table(focal) && !is_table(reference)) {
    table <- focal; what <- "focal"; value <- reference; value_name <- "reference"
  } else if (is_table(reference) && !is_table(focal)) {
    table <- reference; what <- "reference"; value <- focal; value_name <- "focal"
  } else {
    refuse("settings", "group = \"", group, "\": a long table of every group is one data frame, ",
           "with the reference's value of its column beside it, such as ",
           "torvex_dif(all, group = \"", group, "\", reference = \"english\", ...)")
  }
  if (is.factor(value)) value <- as.character(value)
  if (is.null(value) || length(value) != 1L || is.na(value) ||
      !(is.character(value) || is.numeric(value)))
    refuse("settings", value_name, ": with group = \"", group, "\", give the reference group's ",
           "value of the column \"", group, "\" (one text or number), such as ", value_name,
           " = \"english\"")
  if (!is.null(reference_vcov) || !is.null(focal_vcov))
    refuse("settings", if (!is.null(reference_vcov)) "reference_vcov" else "focal_vcov",
           ": a long table takes each item's variances and covariances from its columns ",
           "(var_a, cov_ab, var_b, ...), not from a covariance matrix")
  if (is.null(matrices)) matrices <- FALSE
  t <- frame_columns(table, what)
  if (!(group %in% names(t$columns)))
    refuse("input", what, " has no column \"", group, "\", which group = \"", group,
           "\" names as the groups' column; its columns are ",
           paste0("\"", names(t$columns), "\"", collapse = ", "))
  missing_group <- which(is.na(t$columns[[group]]))
  if (length(missing_group) > 0L)
    refuse("input", what, ": column \"", group, "\" has no group in ", length(missing_group),
           if (length(missing_group) == 1L) " row" else " rows", " (the first row ",
           missing_group[1], "); every row needs its group")
  value <- if (is.numeric(value)) format(value, digits = 17L, scientific = FALSE) else enc2utf8(value)
  s <- run_settings(matrices = matrices, group = group, reference = value,
                    reference_argument = value_name, ...)
  groups_result(.torvex_frame_groups(t, list(), NULL, list(), what, s, threads))
}

# The result of a run of several focal groups as the package returns it.
groups_result <- function(result) {
  raise(result)
  groups <- names(result$groups)
  each <- setNames(lapply(groups, function(g) items_of(result$groups[[g]])), groups)
  long <- do.call(rbind, lapply(groups, function(g) {
    d <- each[[g]]
    class(d) <- "data.frame"
    for (a in RESULT_ATTRIBUTES) attr(d, a) <- NULL
    cbind(data.frame(group = rep(g, nrow(d)), stringsAsFactors = FALSE), d)
  }))
  long$group <- factor(long$group, levels = groups)
  rownames(long) <- NULL
  joint <- as.data.frame(result$joint, stringsAsFactors = FALSE, optional = TRUE)
  structure(list(items = long, joint = joint, groups = each,
                 parameterisation = result$parameterisation,
                 constants_covariance = result$constants_covariance),
            class = "torvex_groups")
}

print.torvex_groups <- function(x, ...) {
  cat("TORVEX: ", nlevels(x$items$group), if (nlevels(x$items$group) == 1L) " focal group (" else " focal groups (",
      paste(levels(x$items$group), collapse = ", "), "), ", nrow(x$joint),
      " items in the joint tests\n", sep = "")
  test <- if ("wald_linked" %in% names(x$joint)) "wald_linked" else if ("wald" %in% names(x$joint)) "wald" else NULL
  if (!is.null(test)) {
    flagged <- x$joint$label[x$joint[[paste0(test, "_flag")]]]
    cat("flagged by the joint Wald test", if (test == "wald_linked") " with the linking error",
        " (", x$parameterisation, " parameters): ",
        if (length(flagged)) paste(flagged, collapse = ", ") else "none", "\n", sep = "")
  }
  cat("$items: one row per item and focal group; $joint: the joint tests; $groups: each group's result\n")
  invisible(x)
}
