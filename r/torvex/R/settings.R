# The arguments of torvex_dif() and torvex_link() as the job keys of the
# command line, each a key with its typed value, named by the argument as
# the user wrote it (a fault of the setting names it).

# One setting: the key, the value as the R value it is (a text, a number
# or TRUE/FALSE; a vector of them an array, as is any value of a key that
# takes an array), and the argument that gave it.  The compiled code makes
# the job key's value of it; a setting of `set` is the text as given.
setting <- function(key, value, argument, array = FALSE) {
  if (is.null(value)) return(NULL)
  if (is.factor(value)) value <- as.character(value)
  if (is.list(value)) value <- unlist(value)
  if (!(is.character(value) || is.numeric(value) || is.logical(value)) || length(value) == 0L)
    refuse("settings", argument, " must be a text, a number or TRUE or FALSE, not ",
           paste(deparse(value), collapse = " "))
  if (is.character(value)) value <- enc2utf8(value)
  list(key = key, value = if (is.integer(value)) as.double(value) else value,
       array = array || length(value) != 1L,
       argument = paste0(argument, " = ", paste(deparse(value), collapse = " ")))
}

# The job keys of a list argument (purify, criterion): each element by its
# name under the key's table.
table_settings <- function(table, values, argument, arrays = character()) {
  if (is.null(values)) return(list())
  if (!is.list(values) || is.null(names(values)) || any(names(values) == ""))
    refuse("settings", argument, " must be a list of named settings, such as list(",
           if (argument == "purify") "statistic = \"chi-square\"" else "points = 30", ")")
  lapply(names(values), function(n)
    setting(paste0(table, ".", n), values[[n]], paste0(argument, "$", n), n %in% arrays))
}

# An argument of the R functions checked for its R type and length before
# it becomes a setting: `kind` "text", "number" (finite), "flag", "numbers"
# (finite, `n` of them), "items" (labels or numbers); NULL passes.
check_argument <- function(value, name, kind, n = 1L) {
  if (is.null(value)) return(invisible())
  if (is.factor(value)) value <- as.character(value)
  one <- length(value) == 1L
  fault <- function(what)
    refuse("settings", name, " must be ", what, ", not ", paste(deparse(value), collapse = " "))
  switch(kind,
    text = if (!(is.character(value) && one && !is.na(value))) fault("one text"),
    flag = if (!(is.logical(value) && one && !is.na(value))) fault("TRUE or FALSE"),
    number = if (!(is.numeric(value) && one && is.finite(value))) fault("one finite number"),
    numbers = if (!(is.numeric(value) && length(value) == n && all(is.finite(value))))
      fault(paste(n, "finite numbers")),
    items = if (!((is.character(value) || is.numeric(value)) && length(value) > 0L &&
                  !anyNA(value)))
      fault("item labels (texts) or item numbers, without NA"),
    model = if (!(one && !is.na(value) && (is.character(value) || is.numeric(value))))
      fault("one of 1, 2, 3 (or \"1PL\", \"2PL\", \"3PL\")"))
  invisible()
}

run_settings <- function(model, metric = NULL, D = NULL, matrices = FALSE, fixed_c = NULL,
                         covariances = NULL, A = NULL, K = NULL, method = NULL,
                         anchors = NULL, interval = NULL, adjust = NULL, alpha = NULL,
                         purify = NULL, criterion = NULL, match = NULL, title = NULL,
                         set = NULL, group = NULL, reference = NULL,
                         reference_argument = "reference") {
  # group and reference: a long table's group column and the reference's
  # value of it (torvex_dif's group, and its reference when group is given;
  # reference_argument names the argument that gave the value).
  if (missing(model))
    refuse("settings", "model is missing: give 1, 2 or 3 (or \"1PL\", \"2PL\", \"3PL\")")
  check_argument(model, "model", "model")
  for (a in c("metric", "covariances", "method", "adjust", "match", "title"))
    check_argument(get(a), a, "text")
  for (a in c("D", "A", "K", "alpha")) check_argument(get(a), a, "number")
  for (a in c("matrices", "fixed_c")) check_argument(get(a), a, "flag")
  check_argument(interval, "interval", "numbers", 2L)
  check_argument(anchors, "anchors", "items")
  if (!is.null(set) && !(is.character(set) && !anyNA(set)))
    refuse("settings", "set must be texts \"KEY = VALUE\", such as set = \"linking.alpha = 0.01\"")
  purify_settings <- if (is.null(purify) || isFALSE(purify)) list()
    else if (isTRUE(purify)) list(setting("linking.purify.enabled", TRUE, "purify"))
    else c(list(setting("linking.purify.enabled", TRUE, "purify")),
           table_settings("linking.purify", purify, "purify"))
  all <- c(list(setting("groups.column", group, "group"),
                setting("groups.reference", reference, reference_argument),
                setting("model.parameters", model, "model"),
                setting("model.metric", metric, "metric"),
                setting("model.d", D, "D"),
                setting("model.matrices", matrices, "matrices"),
                setting("model.fixed_c", fixed_c, "fixed_c"),
                setting("model.covariances", covariances, "covariances"),
                setting("equating.a", A, "A"),
                setting("equating.k", K, "K"),
                setting("linking.method", method, "method"),
                setting("linking.anchors", anchors, "anchors", array = TRUE),
                setting("interval.theta", interval, "interval", array = TRUE),
                setting("linking.adjust", adjust, "adjust"),
                setting("linking.alpha", alpha, "alpha"),
                setting("match", match, "match"),
                setting("title", title, "title")),
           purify_settings,
           table_settings("linking.criterion", criterion, "criterion", arrays = "range"),
           lapply(enc2utf8(as.character(set)), function(s) list(text = s, argument = s)))
  Filter(Negate(is.null), all)
}

# Texts as UTF-8 for the C++ side; texts whose characters R cannot tell
# (the "bytes" encoding) or that are not valid in their encoding are refused.
utf8_texts <- function(x, where) {
  x <- as.character(x)
  if (any(Encoding(x) == "bytes"))
    refuse("input", where, " holds texts in the \"bytes\" encoding, whose characters R ",
           "cannot tell; convert them first, such as iconv(x, from = \"latin1\", to = \"UTF-8\")")
  y <- enc2utf8(x)
  bad <- which(!is.na(y) & !validUTF8(y))
  if (length(bad) > 0L)
    refuse("input", where, " holds ", length(bad), if (length(bad) == 1L) " text" else " texts",
           " not valid in their encoding (the first at position ", bad[1], "); convert them ",
           "with iconv(x, from = ..., to = \"UTF-8\")")
  y
}

# A data frame or matrix of item parameters as the C++ side reads it:
# list(columns, labels, rows), every column a plain vector of numbers or
# texts as long as the frame has rows (factors as their texts, logicals as
# numbers), the row names as the labels when they are texts.  Everything
# the C++ side reads is checked here first, each fault naming the argument
# and the column.
frame_columns <- function(x, what) {
  if (is.matrix(x)) {
    if (!(is.numeric(x) || is.character(x) || is.logical(x)))
      refuse("input", what, " is a matrix of ", typeof(x),
             " values: give a numeric matrix or a data frame")
    if (is.null(colnames(x)))
      refuse("input", what, " is a matrix without column names: name its columns by the ",
             "parameters (such as colnames(x) <- c(\"a\", \"b\"))")
    x <- as.data.frame(x, stringsAsFactors = FALSE, optional = TRUE)
  }
  if (!is.data.frame(x))
    refuse("input", what, " must be a data frame or a matrix of item parameters, one row per item")
  rows <- tryCatch(.row_names_info(x, 2L), error = function(e) NA_integer_)
  if (typeof(x) != "list" || is.null(attr(x, "row.names")) || !is.numeric(rows) ||
      length(rows) != 1L || is.na(rows))
    refuse("input", what, " is not a well-formed data frame (it lacks the list of columns or ",
           "its row names); make it with data.frame() or as.data.frame()")
  if (length(x) == 0L) refuse("input", what, " has no columns")
  column_names <- names(x)
  if (is.null(column_names) || length(column_names) != length(x) || anyNA(column_names))
    refuse("input", what, " has columns without names (names(", what, ") is NULL or NA): ",
           "name them by the parameters, such as names(x) <- c(\"a\", \"b\")")
  column_names <- utf8_texts(column_names, paste0("the column names of ", what))
  columns <- vector("list", length(x))
  for (k in seq_along(x)) {
    column <- x[[k]]
    where <- paste0(what, ": column \"", column_names[k], "\"")
    if (!is.null(dim(column)))
      refuse("input", where, " is itself a ", paste(dim(column), collapse = " x "),
             " matrix or frame (as I(matrix(...)) makes); give each parameter a column of its own")
    if (is.list(column))
      refuse("input", where, " is a list; give each column as a vector of numbers or texts")
    if (length(column) != rows)
      refuse("input", where, " has ", length(column), " values and ", what, " has ", rows, " rows")
    if (inherits(column, c("Date", "POSIXt", "difftime", "integer64")))
      refuse("input", where, " holds values of class ", class(column)[1], ", not parameters")
    columns[[k]] <-
      if (is.factor(column)) utf8_texts(levels(column)[column], where)
      else if (is.logical(column)) as.double(column)
      else if (is.integer(column)) as.vector(unclass(column))
      else if (is.double(column)) as.vector(unclass(column))
      else if (is.character(column)) utf8_texts(as.vector(column), where)
      else refuse("input", where, " holds ", typeof(column), " values, neither numbers nor texts")
  }
  names(columns) <- column_names
  # Row names of numbers (R's automatic ones, or those a subset such as
  # x[3:1, ] keeps) are no labels.
  labels <- if (is.character(attr(x, "row.names")))
    utf8_texts(attr(x, "row.names"), paste0("the row names of ", what)) else NULL
  list(columns = columns, labels = labels, rows = as.double(rows))
}

# A covariance matrix argument as the C++ side reads it: NULL, or
# list(values, rows, columns), the cells by columns and the names of its
# rows and columns (PREFIX.LABEL, as vcov() of ltm names them).
vcov_matrix <- function(v, what) {
  if (is.null(v)) return(NULL)
  if (is.data.frame(v) && all(vapply(v, is.numeric, TRUE))) v <- as.matrix(v)
  if (!is.matrix(v) || !is.numeric(v))
    refuse("input", what, " must be a numeric matrix with row and column names, as vcov() gives it")
  if (nrow(v) != ncol(v))
    refuse("input", what, " is a ", nrow(v), " x ", ncol(v),
           " matrix; a covariance matrix is square")
  rows <- rownames(v)
  columns <- colnames(v)
  if (is.null(rows) && is.null(columns))
    refuse("input", what, " has no row or column names: name them PREFIX.LABEL, such as \"a.I31\" ",
           "and \"b.I31\" (or \"Dscrmn.I31\", \"Dffclt.I31\"), by the items' labels")
  if (is.null(rows)) rows <- columns
  if (is.null(columns)) columns <- rows
  # A double matrix goes as it is (its cells by columns), without a copy.
  list(values = if (is.double(v)) v else as.double(v),
       rows = utf8_texts(rows, paste0("the row names of ", what)),
       columns = utf8_texts(columns, paste0("the column names of ", what)))
}
