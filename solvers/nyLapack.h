#pragma once

// The few BLAS and LAPACK routines the dense kernels call (OpenBLAS, its OpenMP build: it takes
// its thread count from omp_get_max_threads() at every call and runs on one thread inside a
// parallel region, so the program's thread-count setting governs it too). Fortran calling
// convention: every argument by address, column-major storage, and the hidden lengths of the
// character arguments at the end.
//
// Our matrices are row-major; a row-major lower triangle is the column-major upper triangle
// of the same memory, hence "U" in the calls.

#include <cstddef>

extern "C" {
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t);
void dpotri_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t);
void dtrtri_(const char* uplo, const char* diag, const int* n, double* a, const int* lda,
             int* info, size_t, size_t);
void dlauum_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work,
             const int* lwork, int* info);
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag,
            const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            double* b, const int* ldb, size_t, size_t, size_t, size_t);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b,
            const int* ldb, const double* beta, double* c, const int* ldc, size_t, size_t);
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a,
            const int* lda, const double* x, const int* incx, const double* beta, double* y,
            const int* incy, size_t);
void dsymv_(const char* uplo, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy,
            size_t);
void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work,
             const int* lwork, int* info);
void dtrmm_(const char* side, const char* uplo, const char* transa, const char* diag,
            const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            double* b, const int* ldb, size_t, size_t, size_t, size_t);
void dlarft_(const char* direct, const char* storev, const int* n, const int* k, const double* v,
             const int* ldv, const double* tau, double* t, const int* ldt, size_t, size_t);
void drot_(const int* n, double* x, const int* incx, double* y, const int* incy, const double* c,
           const double* s);
char* openblas_get_corename(void);
char* openblas_get_config(void);
}

namespace nyBlas {

// Work space of the calling thread for the library calls, `slot` 0 or 1, at least `count`
// doubles, not zero-filled. It is kept for the thread's next call: allocating and first
// touching a fresh buffer of tens of megabytes at every call costs more than the
// factorisation itself on some machines. Grows to the largest request and stays.
double* threadScratch(size_t count, int slot = 0);

// y = alpha A x + beta y for the row-major rows x cols matrix A (leading dimension ld).
inline void rowMajorGemv(int rows, int cols, double alpha, const double* A, int ld,
                         const double* x, double beta, double* y)
{
    if (rows <= 0)
        return;
    if (cols <= 0) {
        for (int i = 0; i < rows; ++i)
            y[i] = beta == 0.0 ? 0.0 : beta * y[i];
        return;
    }
    const int one = 1;
    // Row-major A is column-major A^T.
    dgemv_("T", &cols, &rows, &alpha, A, &ld, x, &one, &beta, y, &one, 1);
}

// y = alpha A^T x + beta y for the row-major rows x cols matrix A: y has cols entries.
inline void rowMajorGemvTransposed(int rows, int cols, double alpha, const double* A, int ld,
                                   const double* x, double beta, double* y)
{
    if (cols <= 0)
        return;
    if (rows <= 0) {
        for (int j = 0; j < cols; ++j)
            y[j] = beta == 0.0 ? 0.0 : beta * y[j];
        return;
    }
    const int one = 1;
    dgemv_("N", &cols, &rows, &alpha, A, &ld, x, &one, &beta, y, &one, 1);
}

} // namespace nyBlas
