/*
 * Builds the .stg text of each stencil and writes it to a file of its own. saveStencilTexts joins
 * stencilTextHeader, one stencilTextPointLine per point number 1..N, and stencilTextTail. It names
 * each file with stencilTextFileName and writes it through nyAtomicFile. The layout matches what
 * readGapStencil splits by token position: each key line carries its value at token 2, and an
 * empty line comes before the quadrangle count.
 */
#include "gaps/nyStencilTextWriter.h"

#include "core/nyAtomicFile.h"
#include "core/nyNumberText.h"
#include "core/nyStoredName.h"
#include "gaps/nyBestFitText.h"
#include "gaps/nyGapStencil.h"

#include <cmath>

namespace {

const char* const crlf = "\r\n";

// printf "%e", a negative zero as a positive one; seven or eight decimals where six would not
// read back to the same float (the file is read again).
QByteArray eText(float value)
{
    double v = value;
    // -0.0 compares equal to 0.0, so this assignment turns it into +0 and the text never shows a
    // minus sign for zero.
    if (v == 0.0)
        v = 0.0;
    QByteArray text;
    // Stops at the first precision whose text reads back to the same float. When no precision
    // does, the 8-decimal text is kept; a nan or inf stops at 6 decimals.
    for (int decimals = 6; decimals <= 8; ++decimals) {
        text = QString::asprintf("%.*e", decimals, v).toLatin1();
        float back = 0.0f;
        if (!std::isfinite(value) ||
            (readNumber(text, back) == nyNumberRead::Read && back == float(v)))
            break;
    }
    return text;
}

} // namespace

QString stencilTextFileName(const QString& chosenName, int part1, int part2)
{
    QString name = chosenName;
    // For example, "run.stg" with parts 3 and 7 gives "run_3_7.stg".
    name.replace(QStringLiteral(".stg"),
                 QStringLiteral("_%1_%2.stg").arg(part1).arg(part2), Qt::CaseSensitive);
    return name;
}

QByteArray stencilTextHeader(const nyGapStencil& stencil)
{
    QByteArray text;
    // A fixed header of one slot with no reset points, so the reader's reset-point loop runs zero
    // times.
    text += "method = 1";
    text += crlf;
    text += "numSlots = 1";
    text += crlf;
    text += "numPoints = 0 : pivotPart slotPart x y z Nx Ny Nz";
    text += crlf;
    // The tokens are "slotParts1", "=", part1 and part2. The reader takes the parts from tokens 2
    // and 3 and needs at least four tokens.
    text += "slotParts1 = " + QByteArray::number(stencil.m_part1) + ' ' +
            QByteArray::number(stencil.m_part2) + crlf;
    // The word nodeID is what makes the reader read the point lines; the count sits at token 2.
    text += "numStencilNodes = " + QByteArray::number(stencil.m_points.size()) +
            " : n nodeID x y z GAP point_name" + crlf;
    return text;
}

QByteArray stencilTextPointLine(const nyGapStencil& stencil, int k,
                                const std::function<int(int node)>& nodeId)
{
    const nyStgPoint p = stencil.point(k - 1);
    // Without a nodeId function, every point gets id 1, or -1 when it is a slave point.
    int id = nodeId ? nodeId(p.node) : 1;
    if (!stencil.hasMasterPoint(k))
        id = -id;
    // The columns are number, id, x y z, gap, and then the name as words from token 6 on; this
    // matches the columns the reader takes.
    QByteArray line = " " + QByteArray::number(k) + "  " + QByteArray::number(id) + "  " +
                      eText(p.x) + ' ' + eText(p.y) + ' ' + eText(p.z) + "  " +
                      nyBestFitText::exactText(p.gap).toLatin1() + "  \t " + nyStoredName::toWords(p.name) +
                      crlf;
    return line;
}

QByteArray stencilTextTail(const nyGapStencil& stencil)
{
    // This empty line is the one that the reader's nextSection steps over before NumQuadrangles.
    QByteArray text = crlf;
    // Exactly three tokens, as the reader demands.
    text += "NumQuadrangles = " + QByteArray::number(stencil.m_quadrangles.size()) + crlf;
    for (const nyStgQuadrangle& q : stencil.m_quadrangles) {
        for (int c = 0; c < 4; ++c)
            text += QByteArray::number(q.corners[c]) + "  ";
        text += crlf;
    }
    return text;
}

bool saveStencilTexts(const QVector<nyGapStencil*>& stencils, const QString& chosenName,
                      const std::function<int(int node)>& nodeId, QString* failedFile)
{
    for (const nyGapStencil* stencil : stencils) {
        if (!stencil)
            continue;
        QByteArray text = stencilTextHeader(*stencil);
        for (int k = 1; k <= stencil->m_points.size(); ++k)
            text += stencilTextPointLine(*stencil, k, nodeId);
        text += stencilTextTail(*stencil);
        const QString fileName =
            stencilTextFileName(chosenName, stencil->m_part1, stencil->m_part2);
        nyAtomicFile file(fileName);
        // A failure leaves the files of earlier stencils written and reports this file's name.
        if (!file.open() || file.write(text) != text.size() || !file.commit()) {
            if (failedFile)
                *failedFile = fileName;
            return false;
        }
    }
    return true;
}
