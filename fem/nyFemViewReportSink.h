#pragma once

#include "fem/nyFemReportSink.h"

#include <QPointer>

class QObject;

// A report sink that emits the 3-D view's signals sigAddLogString(QString, nyLogType),
// sigLoadingStart(), sigLoadingSet(int) and sigLoadingStop() on the object given (the view), as
// direct calls. The signals are reached by name, so the finite-element code needs no view header;
// an object without them, or none at all, receives nothing.
class nyFemViewReportSink : public nyFemReportSink
{
public:
    explicit nyFemViewReportSink(QObject* view) : m_view(view) {}
    void addLogString(const QString& text, int kind) override;
    void loadingStart() override;
    void loadingSet(int percent) override;
    void loadingStop() override;

private:
    QPointer<QObject> m_view;
};
