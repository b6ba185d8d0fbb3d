#include "solvers/nyCholFullPreconditioner.h"
#include "core/nyTextFile.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

nyCholFullPreconditioner::nyCholFullPreconditioner(int n, int m, const nyNodePair* pairs,
                                                   const QString& factorPath)
    : m_n(n), m_m(m), m_factorPath(factorPath), m_pairs(pairs, pairs + m)
{
    m_coef.assign(2 * size_t(std::max(m, 0)), 0.0);
    setup(IDENTITY);
}

bool nyCholFullPreconditioner::setup(Kind kind)
{
    m_kind = IDENTITY;
    m_y.assign(size_t(m_n), 0.0);
    if (kind == IDENTITY)
        return true;

    // The packed factor file: int32 rows, int32 -1, then rows of the lower triangle; the n
    // bordering values behind the triangle are not needed.
    QFile file(m_factorPath);
    if (m_factorPath.isEmpty() || !openRegularFile(file))
        return false;
    const qint64 count = qint64(m_n) * (m_n + 1) / 2;
    const QByteArray header = file.read(8);
    if (header.size() != 8 || qFromLittleEndian<qint32>(header.constData()) != m_n ||
        qFromLittleEndian<qint32>(header.constData() + 4) != -1)
        return false;
    m_factor.resize(size_t(count));
    const qint64 bytes = count * qint64(sizeof(double));
    if (file.read(reinterpret_cast<char*>(m_factor.data()), bytes) != bytes)
        return false;
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    for (double& v : m_factor) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        bits = qFromLittleEndian(bits);
        std::memcpy(&v, &bits, 8);
    }
#endif
    buildOrder();
    m_kind = CHOL_FULL;
    return true;
}

void nyCholFullPreconditioner::setupFromFactor(const double* packedLower)
{
    m_y.assign(size_t(m_n), 0.0);
    m_factor.assign(packedLower, packedLower + size_t(m_n) * (m_n + 1) / 2);
    buildOrder();
    m_kind = CHOL_FULL;
}

void nyCholFullPreconditioner::buildOrder()
{
    // Ascending first variable; equal keys keep their list order (the stable order a bubble
    // sort that swaps only strictly smaller later keys produces).
    m_order.resize(size_t(m_m));
    for (int j = 0; j < m_m; ++j)
        m_order[j] = j;
    std::stable_sort(m_order.begin(), m_order.end(),
                     [this](int a, int b) { return m_pairs[a].first < m_pairs[b].first; });

    // Only ranks that have a column of M carry coefficients.
    const int ranks = std::min(m_m, m_n);
    m_rankFirst.assign(size_t(ranks), -1);
    m_rankSecond.assign(size_t(ranks), -1);
    for (int j = 0; j < ranks; ++j) {
        const nyNodePair& p = m_pairs[m_order[j]];
        // A variable outside the system has no row of M.
        m_rankFirst[j] = (p.first < m_n) ? p.first : -1;
        m_rankSecond[j] = (m_m != m_n && p.second < m_n) ? p.second : -1;
    }
    std::fill(m_coef.begin(), m_coef.end(), 0.0);
}

void nyCholFullPreconditioner::updateWeights(const double* w)
{
    if (m_kind != CHOL_FULL)
        return;
    for (int j = 0; j < m_m; ++j) {
        const double s = std::sqrt(w[j]);
        m_coef[2 * j] = s;
        if (m_m != m_n)
            m_coef[2 * j + 1] = -s;
    }
}

double nyCholFullPreconditioner::diagonal(int i, double sigma) const
{
    // M(i, i) = sigma L(i, i) + the unscaled coefficients of rank i that fall on the diagonal.
    double d = sigma * m_factor[size_t(i) * (i + 3) / 2];
    if (i < int(m_rankFirst.size())) {
        const int k = m_order[i];
        if (m_rankFirst[i] == i)
            d += m_coef[2 * k];
        if (m_rankSecond[i] == i)
            d += m_coef[2 * k + 1];
    }
    return d;
}

void nyCholFullPreconditioner::apply(const double* r, double* z)
{
    const int n = m_n;
    if (m_kind != CHOL_FULL) {
        std::copy(r, r + n, z);
        return;
    }
    const double sigma = std::sqrt(m_shift);
    const int ranks = int(m_rankFirst.size());
    double* y = m_y.data();
    const double* L = m_factor.data();

    // Forward, M y = r: the dense part of row i by a dot product over the row; the
    // coefficients of column i are pushed into the rows below once y_i is known.
    std::copy(r, r + n, y);
    for (int i = 0; i < n; ++i) {
        const double* row = L + size_t(i) * (i + 1) / 2;
        double s = 0.0;
        for (int j = 0; j < i; ++j)
            s += row[j] * y[j];
        y[i] = (y[i] - sigma * s) / diagonal(i, sigma);
        if (i < ranks) {
            const int k = m_order[i];
            if (m_rankFirst[i] > i)
                y[m_rankFirst[i]] -= sigma * m_coef[2 * k] * y[i];
            if (m_rankSecond[i] > i)
                y[m_rankSecond[i]] -= sigma * m_coef[2 * k + 1] * y[i];
        }
    }

    // Backward, M^T z = y: the coefficients of column i meet rows already solved; the dense
    // row i of L is subtracted from the rows above once z_i is known.
    std::copy(y, y + n, z);
    for (int i = n - 1; i >= 0; --i) {
        double s = z[i];
        if (i < ranks) {
            const int k = m_order[i];
            if (m_rankFirst[i] > i)
                s -= sigma * m_coef[2 * k] * z[m_rankFirst[i]];
            if (m_rankSecond[i] > i)
                s -= sigma * m_coef[2 * k + 1] * z[m_rankSecond[i]];
        }
        const double zi = s / diagonal(i, sigma);
        z[i] = zi;
        const double* row = L + size_t(i) * (i + 1) / 2;
        const double t = sigma * zi;
        for (int k = 0; k < i; ++k)
            z[k] -= row[k] * t;
    }
}
