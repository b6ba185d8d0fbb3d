/*
 * Checks that a BDF reader wired to nyFemViewReportSink drives the view's loading and log signals
 * in the expected order. A fake QObject with the view's signal shape records each emission as a
 * short text event. The reader reads two GRID lines and then writes its unrecognized-record log.
 * The test expects start, set 0, a set 50, stop and finally a kind-2 log line.
 */
#include "fem/nyFemViewReportSink.h"
#include "fem/bdf/nyBdfReader.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

// The view declares its log kind as an int-sized type of this name.
using nyLogType = int;

// An object with the view's four loading and log signals.
class nyFakeView : public QObject
{
    Q_OBJECT
signals:
    void sigLoadingStart();
    void sigLoadingStop();
    void sigLoadingSet(int procent);
    void sigAddLogString(QString str, nyLogType logType);
};

namespace {

TEST(FemViewReportSink, ReaderReachesTheViewSignals)
{
    nyFakeView view;
    QStringList events;
    QObject::connect(&view, &nyFakeView::sigLoadingStart, [&] { events << "start"; });
    QObject::connect(&view, &nyFakeView::sigLoadingStop, [&] { events << "stop"; });
    QObject::connect(&view, &nyFakeView::sigLoadingSet,
                     [&](int percent) { events << QStringLiteral("set %1").arg(percent); });
    QObject::connect(&view, &nyFakeView::sigAddLogString, [&](const QString& text, int kind) {
        // Trimming strips surrounding whitespace, such as a line ending, so the prefix check below
        // does not depend on it.
        events << QStringLiteral("log %1 %2").arg(kind).arg(text.trimmed());
    });

    nyFemViewReportSink sink(&view);
    nyBdfReader reader;
    reader.setReportSink(&sink);
    ASSERT_TRUE(reader.readFile("GRID    1\r\nGRID    2\r\n"));
    reader.writeUnrecognizedLog();
    ASSERT_GE(events.size(), 4) << qPrintable(events.join(" | "));
    EXPECT_EQ(events.first(), QStringLiteral("start"));
    EXPECT_EQ(events[1], QStringLiteral("set 0"));
    EXPECT_TRUE(events.contains(QStringLiteral("set 50")));
    // The log is emitted by writeUnrecognizedLog after readFile finishes, so stop is second to
    // last and the log comes last.
    EXPECT_EQ(events[events.size() - 2], QStringLiteral("stop"));
    EXPECT_TRUE(events.last().startsWith(QStringLiteral("log 2 Records from the the input")));
}

} // namespace

#include "nyFemViewReportSinkTest.moc"
