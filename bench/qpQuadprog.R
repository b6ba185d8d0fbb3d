# Solves one contact problem written by bench_solvers with quadprog's dense active-set method
# (Goldfarb-Idnani). Usage: Rscript qpQuadprog.R <problem folder> <primal|dual>
# Prints "time_s iterations active" and writes the contact forces to lambda_quadprog_<form>.f64.
suppressMessages(library(quadprog))
args <- commandArgs(trailingOnly = TRUE)
dir <- args[1]
form <- args[2]
meta <- scan(file.path(dir, "meta.txt"), quiet = TRUE)
n <- meta[1]
m <- meta[2]
readDoubles <- function(name, count) {
    con <- file(file.path(dir, name), "rb")
    on.exit(close(con))
    readBin(con, "double", n = count, size = 8, endian = "little")
}
if (form == "primal") {
    # minimise 1/2 x'Kx + f'x subject to Bx >= c
    K <- matrix(readDoubles("K.f64", n * n), n, n, byrow = TRUE)
    f <- readDoubles("f.f64", n)
    B <- matrix(readDoubles("B.f64", m * n), m, n, byrow = TRUE)
    cc <- readDoubles("c.f64", m)
    At <- t(B)
    start <- proc.time()[["elapsed"]]
    s <- solve.QP(Dmat = K, dvec = -f, Amat = At, bvec = cc)
    elapsed <- proc.time()[["elapsed"]] - start
    lambda <- s$Lagrangian
} else {
    # minimise 1/2 z'Qz - d'z subject to z >= 0
    Q <- matrix(readDoubles("Q.f64", m * m), m, m, byrow = TRUE)
    d <- readDoubles("d.f64", m)
    start <- proc.time()[["elapsed"]]
    s <- solve.QP(Dmat = Q, dvec = d, Amat = diag(m), bvec = rep(0, m))
    elapsed <- proc.time()[["elapsed"]] - start
    lambda <- s$solution
}
con <- file(file.path(dir, paste0("lambda_quadprog_", form, ".f64")), "wb")
writeBin(as.double(lambda), con, size = 8, endian = "little")
close(con)
cat(sprintf("%.6f %d %d\n", elapsed, s$iterations[1], length(s$iact)))
