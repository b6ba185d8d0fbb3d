#include "view/nyImageFile.h"

#include "core/nyAtomicFile.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

bool writeImageAtomically(const QImage& image, const QString& path, const char* format, int quality)
{
    if (image.isNull())
        return false;
    // A device carries no file name, so the writer cannot derive the format from it.
    const QByteArray name = format ? QByteArray(format) : QFileInfo(path).suffix().toLatin1();
    if (name.isEmpty())
        return false;
    nyAtomicFile file(path);
    if (!file.open())
        return false;
    QImageWriter writer(&file, name);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}
