"""Solves one contact problem written by bench_solvers with CVXOPT's dense interior-point QP
solver. Usage: python3 qpCvxopt.py <problem folder> <primal|dual>
Prints "time_s iterations active" and writes the contact forces to lambda_cvxopt_<form>.f64."""
import os
import sys
import time

import numpy as np
from cvxopt import matrix, solvers

folder, form = sys.argv[1], sys.argv[2]
n, m = (int(v) for v in open(os.path.join(folder, "meta.txt")).read().split()[:2])


def doubles(name, shape):
    return np.fromfile(os.path.join(folder, name), dtype="<f8").reshape(shape)


solvers.options["show_progress"] = False
solvers.options["abstol"] = 1e-10
solvers.options["reltol"] = 1e-10
solvers.options["feastol"] = 1e-10
solvers.options["maxiters"] = 200
if form == "primal":
    # minimise 1/2 x'Kx + f'x subject to -Bx <= -c
    P, q = doubles("K.f64", (n, n)), doubles("f.f64", (n,))
    G, h = -doubles("B.f64", (m, n)), -doubles("c.f64", (m,))
else:
    # minimise 1/2 z'Qz - d'z subject to -z <= 0
    P, q = doubles("Q.f64", (m, m)), -doubles("d.f64", (m,))
    G, h = -np.eye(m), np.zeros(m)
args = [matrix(P), matrix(q), matrix(G), matrix(h)]
start = time.perf_counter()
sol = solvers.qp(*args)
elapsed = time.perf_counter() - start
forces = np.array(sol["z"] if form == "primal" else sol["x"]).ravel()
forces.astype("<f8").tofile(os.path.join(folder, "lambda_cvxopt_" + form + ".f64"))
print("%.6f %d %d %s" % (elapsed, sol["iterations"], int(np.sum(forces > 0.001)), sol["status"]))
