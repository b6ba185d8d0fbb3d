#include "nyScriptedDialogs.h"

namespace {
// Gives the kind string recorded for a message box. Critical, Warning and Question have their own
// names; NoIcon, Information and any other value are all recorded as "information".
QString iconKind(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Critical:
        return "critical";
    case QMessageBox::Warning:
        return "warning";
    case QMessageBox::Question:
        return "question";
    default:
        return "information";
    }
}
} // namespace

nyScriptedDialogs::nyScriptedDialogs()
{
    nyDialogs::install(this);
}

nyScriptedDialogs::~nyScriptedDialogs()
{
    nyDialogs::install(nullptr);
}

// Leaves *value untouched and returns false when the queue is empty. Every caller treats that as
// the user cancelling or escaping.
bool nyScriptedDialogs::next(QVariant* value)
{
    if (m_answers.isEmpty())
        return false;
    *value = m_answers.takeFirst();
    return true;
}

// A queued int is cast straight to a StandardButton, so a test queues the enum value itself. The
// default-button argument is never consulted.
QMessageBox::StandardButton nyScriptedDialogs::message(QMessageBox::Icon icon, QWidget*,
                                                       const QString& title, const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton)
{
    m_shown.append({iconKind(icon), title, text, buttons, {}});
    QVariant v;
    if (next(&v))
        return static_cast<QMessageBox::StandardButton>(v.toInt());
    // The unanswered fallback is Cancel, then No, then Ok, whichever the box offers first in that
    // order. For example, Yes|No gives No, Yes|No|Cancel gives Cancel, and Yes alone gives
    // NoButton.
    if (buttons & QMessageBox::Cancel)
        return QMessageBox::Cancel;
    if (buttons & QMessageBox::No)
        return QMessageBox::No;
    if (buttons & QMessageBox::Ok)
        return QMessageBox::Ok;
    return QMessageBox::NoButton;
}

int nyScriptedDialogs::messageWithButtons(QMessageBox::Icon icon, QWidget*, const QString& title,
                                          const QString& text, const QStringList& buttonTexts,
                                          int, int escapeIndex)
{
    // No StandardButtons are recorded here; the custom labels go into buttonTexts instead. The
    // kind taken from the icon is then overwritten with "buttons".
    m_shown.append({iconKind(icon), title, text, QMessageBox::NoButton, buttonTexts});
    m_shown.last().kind = "buttons";
    QVariant v;
    // With nothing queued this returns escapeIndex, as pressing Escape would. The default index
    // plays no part.
    return next(&v) ? v.toInt() : escapeIndex;
}

int nyScriptedDialogs::messageWithDetails(QMessageBox::Icon icon, QWidget*, const QString& title,
                                          const QString& text, const QString& informativeText,
                                          const QString& detailedText,
                                          const QStringList& buttonTexts,
                                          const QVector<QMessageBox::ButtonRole>&,
                                          int escapeIndex)
{
    // The button roles are ignored. The answer is the index into buttonTexts, the same as for
    // messageWithButtons.
    m_shown.append({iconKind(icon), title, text, QMessageBox::NoButton, buttonTexts,
                    informativeText, detailedText});
    m_shown.last().kind = "details";
    QVariant v;
    return next(&v) ? v.toInt() : escapeIndex;
}

QString nyScriptedDialogs::getOpenFileName(QWidget*, const QString& caption, const QString& dir,
                                           const QString& filter)
{
    // The filter is stored in the record's text field and the starting folder in dir, so a test
    // can check both.
    m_shown.append({"open", caption, filter, QMessageBox::NoButton, {}});
    m_shown.last().dir = dir;
    QVariant v;
    return next(&v) ? v.toString() : QString();
}

QStringList nyScriptedDialogs::getOpenFileNames(QWidget*, const QString& caption,
                                                const QString& dir, const QString& filter)
{
    m_shown.append({"openMany", caption, filter, QMessageBox::NoButton, {}});
    m_shown.last().dir = dir;
    QVariant v;
    return next(&v) ? v.toStringList() : QStringList();
}

QString nyScriptedDialogs::getSaveFileName(QWidget*, const QString& caption, const QString& dir,
                                           const QString& filter)
{
    m_shown.append({"save", caption, filter, QMessageBox::NoButton, {}});
    m_shown.last().dir = dir;
    QVariant v;
    return next(&v) ? v.toString() : QString();
}

QString nyScriptedDialogs::getExistingDirectory(QWidget*, const QString& caption,
                                                const QString& dir)
{
    m_shown.append({"dir", caption, QString(), QMessageBox::NoButton, {}});
    m_shown.last().dir = dir;
    QVariant v;
    return next(&v) ? v.toString() : QString();
}

int nyScriptedDialogs::getInt(QWidget*, const QString& title, const QString& label, int value,
                              int, int, int, bool* ok)
{
    // The label is stored as the text. Minimum, maximum and step are not applied, so a queued
    // number comes back exactly as queued.
    m_shown.append({"int", title, label, QMessageBox::NoButton, {}});
    QVariant v;
    const bool answered = next(&v);
    if (ok)
        *ok = answered;
    // When unanswered, this returns the initial value that was passed in, with *ok set to false.
    return answered ? v.toInt() : value;
}

double nyScriptedDialogs::getDouble(QWidget*, const QString& title, const QString& label,
                                    double value, double, double, int, bool* ok)
{
    m_shown.append({"double", title, label, QMessageBox::NoButton, {}});
    QVariant v;
    const bool answered = next(&v);
    if (ok)
        *ok = answered;
    return answered ? v.toDouble() : value;
}

QString nyScriptedDialogs::getText(QWidget*, const QString& title, const QString& label,
                                   const QString& text, bool* ok)
{
    m_shown.append({"text", title, label, QMessageBox::NoButton, {}});
    QVariant v;
    const bool answered = next(&v);
    if (ok)
        *ok = answered;
    return answered ? v.toString() : text;
}

QString nyScriptedDialogs::getItem(QWidget*, const QString& title, const QString& label,
                                   const QStringList& items, int current, bool, bool* ok)
{
    m_shown.append({"item", title, label, QMessageBox::NoButton, items});
    QVariant v;
    const bool answered = next(&v);
    if (ok)
        *ok = answered;
    if (answered)
        return v.toString();
    // With no answer queued, this returns items[current], or an empty string when current is
    // outside the list. A queued answer does not have to be one of the items.
    return current >= 0 && current < items.size() ? items[current] : QString();
}

QColor nyScriptedDialogs::getColor(const QColor&, QWidget*, const QString& title)
{
    m_shown.append({"color", title, QString(), QMessageBox::NoButton, {}});
    QVariant v;
    // When unanswered, this returns a default-constructed QColor, which is invalid.
    return next(&v) ? v.value<QColor>() : QColor();
}

int nyScriptedDialogs::defaultFasteners(QWidget*)
{
    m_shown.append({"defaultFasteners", QString(), QString(), QMessageBox::NoButton, {}});
    // The hook runs before the answer is taken. That lets a test change state as a user would
    // while the dialog is open, and then decide the result.
    if (m_onDefaultFasteners)
        m_onDefaultFasteners();
    QVariant v;
    return next(&v) ? v.toInt() : 1;
}
