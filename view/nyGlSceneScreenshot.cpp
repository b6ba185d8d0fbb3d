// Screenshots of the view with the widgets that float over it painted in.

#include "scene/nyGlScene.h"

#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "view/nyGlWidget.h"
#include "view/nyImageFile.h"
#include "view/nyValueLabelText.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

// Paints a label as it shows over the view: white box, outline, text.
void paintLabel(QPainter& painter, const QLabel* label, int pointSize)
{
    // A label the draw left hidden (its point is not shown) is not in the picture either.
    if (!label || label->isHidden())
        return;
    const QRect box = label->geometry();
    painter.fillRect(box, QColor(255, 255, 255));
    painter.drawRect(box);
    painter.drawText(int(box.x() + 0.2 * pointSize), int(box.y() + 0.8 * box.height()),
                     label->text());
}

} // namespace

bool nyGlScene::saveScreenshot(const QString& folder, const QString& gapFileName)
{
    const QString screenshots = folder + QStringLiteral("/screenshots/");
    QDir().mkpath(screenshots);
    const QString name = freeScreenshotFileName(screenshots, gapFileName);

    QWidget* window = nyAppServices::instance().mainWindow();
    QString path;
    if (gapFileName.isEmpty()) {
        path = nyDialogs::getSaveFileName(window, QStringLiteral("Save To PNG File..."),
                                          screenshots + QStringLiteral("/") + name,
                                          QStringLiteral("Png Files (*.png);;All Files (*)"));
        if (path.isEmpty())
            return true;
    } else {
        path = screenshots + name;
    }
    if (!m_view)
        return false;

    if (window)
        window->setCursor(Qt::WaitCursor);
    const QImage frame = m_view->grabFrame();
    QImage image(frame.width(), frame.height(),
                 frame.isNull() ? QImage::Format_RGB32 : frame.format());
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, frame);
        if (m_showGapLegend && m_legendTextLabel) {
            const QPixmap legend = m_legendTextLabel->pixmap(Qt::ReturnByValue);
            if (!legend.isNull())
                painter.drawPixmap(30, 30, legend);
        }
        if (m_labelFont)
            painter.setFont(*m_labelFont);
        painter.setPen(QColor(m_fontColor));
        const int pointSize = m_labelFont ? m_labelFont->pointSize() : 0;
        if (m_showFasteningInfo)
            for (const QPointer<QLabel>& label : qAsConst(m_infoLabels))
                paintLabel(painter, label, pointSize);
        if (m_showMonitorPoints)
            for (const QPointer<QLabel>& label : qAsConst(m_monitorLabels))
                paintLabel(painter, label, pointSize);
    }
    // Through the atomic helper: a failed write keeps an older image of that name whole, and
    // the caller hears of it.
    const bool written = writeImageAtomically(image, path, screenshotFormat(path), 100);
    if (window)
        window->unsetCursor();
    return written;
}
