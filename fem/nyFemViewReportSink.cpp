#include "fem/nyFemViewReportSink.h"

#include <QMetaObject>
#include <QObject>

namespace {

// True when the object declares the signal (so an object without it gets no call and no warning).
bool hasSignal(const QObject* view, const char* signature)
{
    return view && view->metaObject()->indexOfSignal(signature) >= 0;
}

} // namespace

void nyFemViewReportSink::addLogString(const QString& text, int kind)
{
    if (!hasSignal(m_view, "sigAddLogString(QString,nyLogType)"))
        return;
    // The log kind travels as the view's nyLogType, an int-sized enumeration.
    QMetaObject::invokeMethod(m_view, "sigAddLogString", Qt::DirectConnection, Q_ARG(QString, text),
                              QGenericArgument("nyLogType", &kind));
}

void nyFemViewReportSink::loadingStart()
{
    if (hasSignal(m_view, "sigLoadingStart()"))
        QMetaObject::invokeMethod(m_view, "sigLoadingStart", Qt::DirectConnection);
}

void nyFemViewReportSink::loadingSet(int percent)
{
    if (hasSignal(m_view, "sigLoadingSet(int)"))
        QMetaObject::invokeMethod(m_view, "sigLoadingSet", Qt::DirectConnection,
                                  Q_ARG(int, percent));
}

void nyFemViewReportSink::loadingStop()
{
    if (hasSignal(m_view, "sigLoadingStop()"))
        QMetaObject::invokeMethod(m_view, "sigLoadingStop", Qt::DirectConnection);
}
