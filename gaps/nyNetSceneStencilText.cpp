// The stencil text file (".stg"): reset points and one gap stencil per slot section.

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyStoredName.h"
#include "gaps/nyBestFitText.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyGapTextResult.h"
#include "scene/nyNetScene.h"

namespace {

const QString readTitle = QStringLiteral("Read init gap stencil");

// True when the line holds the key anywhere, ignoring case.
bool hasKey(const QString& line, const char* key)
{
    return line.contains(QLatin1String(key), Qt::CaseInsensitive);
}

// True for a line of blanks and tabs only.
bool isBlank(const QString& line)
{
    return nyBestFitText::tokens(line).isEmpty();
}

// Ends the progress report of a slot on every way out of it.
class nySlotProgress
{
public:
    nySlotProgress() { nyAppServices::instance().progress(0, 0); }
    ~nySlotProgress() { stop(); }
    void stop()
    {
        if (m_running)
            nyAppServices::instance().progress(1, 0);
        m_running = false;
    }
    nySlotProgress(const nySlotProgress&) = delete;
    nySlotProgress& operator=(const nySlotProgress&) = delete;

private:
    bool m_running = true;
};

// The lines of the file with the cursor c of the reader. Steps that need a line beyond the last
// fail at the position they reached.
class nyStgCursor
{
public:
    explicit nyStgCursor(const QStringList& lines) : m_lines(lines) {}

    int c = 0;

    // Line i; empty beyond the last.
    QString line(int i) const { return m_lines.value(i); }
    QString current() const { return line(c); }
    bool exists(int i) const { return i >= 0 && i < m_lines.size(); }
    // Number of lines after c.
    int remaining() const { return m_lines.size() - c - 1; }
    // c + 1, or c + 2 when line c + 1 is blank; false beyond the last line.
    bool nextSection()
    {
        ++c;
        if (exists(c) && isBlank(line(c)))
            ++c;
        return exists(c);
    }
    // c + 1; false beyond the last line.
    bool next()
    {
        ++c;
        return exists(c);
    }

private:
    const QStringList& m_lines;
};

// Integer of token 2 of a header line "key = value" with at least 3 tokens; false otherwise.
bool headerValue(const QString& line, int& value)
{
    const QStringList t = nyBestFitText::tokens(line);
    if (t.size() < 3)
        return false;
    bool ok = false;
    value = nyBestFitText::toInt(t.at(2), ok);
    return true;
}

} // namespace

int nyNetScene::readGapStencil(const QString& fileName)
{
    nyBestFitText text;
    if (!text.load(fileName))
        return text.loadFailure();
    nyAppLog::appendLine(QStringLiteral("Reading gap stencil from ") + fileName +
                         QStringLiteral("\r\n"));
    m_gapResetPoints.clear();

    nyStgCursor in(text.lines());
    const auto fail = [&in] { return textReadFailureAt(in.c); };
    int method = -1;
    int slotCount = -1;
    int pointCount = -1;

    // Header: method, numSlots and numPoints on consecutive lines, each optional.
    if (isBlank(in.line(0)))
        in.c = 1;
    if (hasKey(in.current(), "method") && !headerValue(in.current(), method))
        return fail();
    ++in.c;
    if (hasKey(in.current(), "numSlots") && !headerValue(in.current(), slotCount))
        return fail();
    ++in.c;
    if (hasKey(in.current(), "numPoints") && !headerValue(in.current(), pointCount))
        return fail();

    // The reset points.
    const int partCount = netPartCount();
    for (int i = 0; i < pointCount; ++i) {
        if (!in.next() || !hasKey(in.current(), "point"))
            return fail();
        const QStringList t = nyBestFitText::tokens(in.current());
        if (t.size() < 7)
            return fail();
        bool pivotOk = false;
        bool slotOk = false;
        nyGapResetPoint r;
        r.pivotPart = nyBestFitText::toInt(t.at(2), pivotOk);
        r.slotPart = nyBestFitText::toInt(t.at(3), slotOk);
        if (!pivotOk || !slotOk || r.pivotPart < 0 || r.pivotPart >= partCount || r.slotPart < 0 ||
            r.slotPart >= partCount || r.slotPart == r.pivotPart)
            return fail();
        bool ok[3];
        r.x = nyBestFitText::toReal(t.at(4), ok[0]);
        r.y = nyBestFitText::toReal(t.at(5), ok[1]);
        r.z = nyBestFitText::toReal(t.at(6), ok[2]);
        if (!ok[0] || !ok[1] || !ok[2])
            return fail();
        r.node = nearestNetNodeOfPart(r.position(), r.pivotPart);
        nyV3d normal{0.0f, 0.0f, 0.0f};
        bool normalGiven = false;
        if (t.size() >= 10) {
            normal.x = nyBestFitText::toReal(t.at(7), ok[0]);
            normal.y = nyBestFitText::toReal(t.at(8), ok[1]);
            normal.z = nyBestFitText::toReal(t.at(9), ok[2]);
            normalGiven = ok[0] && ok[1] && ok[2];
        }
        // A pivot part without net nodes leaves the normal zero; the reset refuses such points.
        if (!normalGiven)
            normal = r.node >= 0 ? m_netNodes.at(r.node).m_normal : nyV3d{0.0f, 0.0f, 0.0f};
        r.nx = normal.x;
        r.ny = normal.y;
        r.nz = normal.z;
        m_gapResetPoints.append(r);
    }

    // The slot sections.
    for (int slot = 0; slot < slotCount; ++slot) {
        clearBestFitData();

        // The part pair; a section without it has no stencil to fill.
        if (!in.next() || !hasKey(in.current(), "slotParts"))
            return fail();
        const QStringList partTokens = nyBestFitText::tokens(in.current());
        if (partTokens.size() < 4)
            return fail();
        for (int i = 2; i < partTokens.size(); ++i) {
            bool ok = false;
            m_bestFitParts.append(nyBestFitText::toInt(partTokens.at(i), ok));
        }
        bool aOk = false;
        bool bOk = false;
        const int a = nyBestFitText::toInt(partTokens.at(2), aOk);
        const int b = nyBestFitText::toInt(partTokens.at(3), bOk);
        if (!aOk || !bOk || a < 0 || a >= partCount || b < 0 || b >= partCount)
            return fail();
        nyGapStencil* stencil = nullptr;
        const int existing = findStencil(m_stencils, a, b);
        if (existing < 0) {
            stencil = new nyGapStencil;
            stencil->m_part1 = a;
            stencil->m_part2 = b;
            addStencil(stencil);
            addStencilFlag();
        } else {
            const QMessageBox::StandardButton answer =
                nyDialogs::warning(nyAppServices::instance().mainWindow(), readTitle,
                                   QStringLiteral("Do you want to rewrite existing stencil?"),
                                   QMessageBox::Ok | QMessageBox::Cancel);
            if (answer == QMessageBox::Cancel) {
                nyAppServices::instance().repaintNow();
                return nyTextReadDone;
            }
            stencil = m_stencils.at(existing);
            stencil->clear();
        }

        // The stg points.
        if (!in.nextSection() || !hasKey(in.current(), "numStencilNodes"))
            return fail();
        const QString countLine = in.current();
        const QStringList countTokens = nyBestFitText::tokens(countLine);
        if (countTokens.size() < 4)
            return fail();
        bool ok = false;
        const int n = nyBestFitText::toInt(countTokens.at(2), ok);
        // A count beyond the rest of the file cannot be honest: refuse it before allocating.
        if (n > in.remaining())
            return fail();
        m_numBestFitNodes = n;
        stencil->setPointCount(n);
        nySlotProgress progress;
        if (countLine.contains(QLatin1String("nodeID"))) {
            if (n < 1)
                return fail();
            for (int i = 0; i < n; ++i) {
                if (!in.next())
                    return fail();
                const QStringList t = nyBestFitText::tokens(in.current());
                if (t.size() < 6)
                    return fail();
                const int number = nyBestFitText::toInt(t.at(0), ok);
                const int nodeId = nyBestFitText::toInt(t.at(1), ok);
                nyStgPoint p;
                const bool valid = nyBestFitText::readPointColumns(t, p);
                if (!valid || !stencil->isPointNumber(number))
                    return fail();
                p.node = nearestNetNodeOfPart(p.position(), stencil->m_part1);
                p.name = nyStoredName::fromStored(QStringList(t.mid(6)).join(QLatin1Char(' ')));
                if (nodeId < 0)
                    stencil->addSlavePoint(number);
                else
                    stencil->addMasterPoint(number);
                stencil->setPoint(number - 1, p);
                nyAppServices::instance().progress(2, int((qint64(i) + 1) * 256 / n));
            }
        }
        if (stencil->m_masterPoints.isEmpty())
            return nyTextReadNoData;

        // The quadrangles.
        if (!in.nextSection() || !hasKey(in.current(), "NumQuadrangles"))
            return fail();
        const QStringList quadTokens = nyBestFitText::tokens(in.current());
        if (quadTokens.size() != 3)
            return fail();
        const int q = nyBestFitText::toInt(quadTokens.at(2), ok);
        if (q < 0 || q > in.remaining())
            return fail();
        m_numQuadranglesBF = q;
        for (int i = 0; i < q; ++i) {
            if (!in.next())
                return fail();
            const QStringList t = nyBestFitText::tokens(in.current());
            if (t.size() != 4)
                return fail();
            nyStgQuadrangle quad;
            nyBestFitQuad corners;
            for (int k = 0; k < 4; ++k) {
                quad.corners[k] = nyBestFitText::toInt(t.at(k), ok);
                if (!ok || !stencil->isPointNumber(quad.corners[k]))
                    return fail();
                corners.corners[k] = quad.corners[k];
                if (stencil->hasMasterPoint(quad.corners[k]))
                    quad.known.append(quad.corners[k]);
            }
            quad.tag = i;
            m_bestFitQuads.append(corners);
            stencil->addQuadrangle(quad);
        }

        // A degenerate quadrangle is only reported: the rest of the stencil is usable.
        const int degenerate = stencil->findDegenerateQuadrangle();
        if (degenerate >= 0) {
            const QString message =
                QStringLiteral("Coordinates of points are identical in quadrangle ") +
                QString::number(degenerate + 1) +
                QStringLiteral(". Interpolation will be incorrect. Fix stg file.\r\n");
            nyAppLog::appendLine(message);
            nyDialogs::warning(nyAppServices::instance().mainWindow(), readTitle, message,
                               QMessageBox::Ok);
        }

        const nyStgInterpolationSettings settings = interpolationSettings();
        stencil->prepareInterpolation(&settings);
        progress.stop();
        if (method > 0)
            resetGapBy3Points(method, pointCount);
    }
    return nyTextReadDone;
}
