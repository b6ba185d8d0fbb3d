#include "gaps/nyStencilFile.h"

#include "core/nyAppLog.h"
#include "core/nyAtomicFile.h"
#include "core/nyBinaryIo.h"
#include "core/nyTextFile.h"
#include "gaps/nyGapStencil.h"

#include <QFile>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Smallest stencil record: the part pair and four zero counts.
constexpr qint64 minRecordSize = 6 * 4;

// Whether every point's position and gap is finite: a gap of nan or inf would spread through
// the interpolation into every initial gap of the net.
bool finitePoints(const nyGapStencil& stencil)
{
    for (int i = 0; i < stencil.m_points.size(); ++i) {
        const nyStgPoint& p = stencil.m_points.at(i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
            !std::isfinite(p.gap))
            return false;
    }
    return true;
}

} // namespace

int loadInitGapStencil(const QString& fileName, const std::function<void(nyGapStencil*)>& add,
                       const nyStgInterpolationSettings* settings)
{
    QFile file(fileName);
    if (!openRegularFile(file))
        return nyStencilFileNotOpened;

    // Every record is read before any is added, so a damaged file adds nothing.
    std::vector<std::unique_ptr<nyGapStencil>> stencils;
    qint32 count = 0;
    bool ok = nyBinaryIo::readInt32(&file, count) && nyBinaryIo::fits(&file, count, minRecordSize);
    for (qint32 i = 0; ok && i < count; ++i) {
        auto stencil = std::make_unique<nyGapStencil>();
        ok = stencil->read(file);
        if (ok && !finitePoints(*stencil)) {
            nyAppLog::appendLine(QStringLiteral("Initial gap stencil file holds a value that is "
                                                "not a finite number: ") +
                                 fileName);
            return nyStencilFileDamaged;
        }
        stencils.push_back(std::move(stencil));
    }
    // Bytes after the last counted record: the count or a record is wrong.
    ok = ok && file.atEnd();
    file.close();
    if (!ok) {
        nyAppLog::appendLine(QStringLiteral("Initial gap stencil file is damaged: ") + fileName);
        return nyStencilFileDamaged;
    }

    for (std::unique_ptr<nyGapStencil>& stencil : stencils) {
        stencil->prepareInterpolation(settings);
        add(stencil.release());
    }
    return nyStencilFileLoaded;
}

bool saveInitGapStencil(const QString& fileName, const QVector<nyGapStencil*>& stencils)
{
    if (fileName.isEmpty())
        return false;
    nyAtomicFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    bool ok = nyBinaryIo::writeInt32(&file, stencils.size());
    for (const nyGapStencil* stencil : stencils)
        ok = ok && stencil && stencil->write(file);
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
