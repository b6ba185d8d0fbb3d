#include "nySourceScan.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// Blanks comments and the insides of literals, keeping line ends and quotes.
QString codeOnly(const QString& text)
{
    QString out = text;
    enum { CODE, LINE_COMMENT, BLOCK_COMMENT, STRING, CHARACTER } state = CODE;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case CODE:
            if (c == '/' && next == '/') {
                state = LINE_COMMENT;
                out[i] = ' ';
            } else if (c == '/' && next == '*') {
                state = BLOCK_COMMENT;
                out[i] = ' ';
            } else if (c == '"' && i > 0 && out.at(i - 1) == 'R' && out.indexOf('(', i) > i) {
                // A raw string: R"delimiter( ... )delimiter", blanked whole.
                const int open = out.indexOf('(', i);
                const QString end = ')' + out.mid(i + 1, open - i - 1) + '"';
                const int close = out.indexOf(end, open);
                const int last = close < 0 ? out.size() - 1 : close + end.size() - 2;
                for (int k = i + 1; k <= last; ++k)
                    if (out.at(k) != '\n')
                        out[k] = ' ';
                i = last + 1;
            } else if (c == '"') {
                state = STRING;
            } else if (c == '\'') {
                state = CHARACTER;
            }
            break;
        case LINE_COMMENT:
            if (c == '\n')
                state = CODE;
            else
                out[i] = ' ';
            break;
        case BLOCK_COMMENT:
            if (c == '*' && next == '/') {
                out[i] = ' ';
                out[i + 1] = ' ';
                ++i;
                state = CODE;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case STRING:
        case CHARACTER:
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size() && next != '\n')
                    out[++i] = ' ';
            } else if ((state == STRING && c == '"') || (state == CHARACTER && c == '\'')) {
                state = CODE;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        }
    }
    return out;
}

} // namespace

QString nySourceFile::functionAt(int line) const
{
    static const QRegularExpression name(QStringLiteral("([A-Za-z_][\\w:~]*)\\s*\\("));
    for (int i = qMin(line, code.size() - 1); i >= 0; --i) {
        const QString& text = code.at(i);
        if (text.isEmpty() || !(text.at(0).isLetter() || text.at(0) == '_'))
            continue;
        if (text.startsWith(QLatin1String("namespace")) || text.startsWith(QLatin1String("class")) ||
            text.startsWith(QLatin1String("struct")) || !text.contains('('))
            continue;
        const QRegularExpressionMatch m = name.match(text);
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

QVector<nySourceFile> programSourceFiles()
{
    const QString root = QStringLiteral(NYRO_SOURCE_DIR);
    QStringList paths;
    for (const QString& folder : QStringLiteral(NYRO_PROGRAM_FOLDERS).split(' ', Qt::SkipEmptyParts)) {
        QDirIterator it(root + '/' + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next().mid(root.size() + 1);
    }
    paths.sort();
    QVector<nySourceFile> files;
    for (const QString& path : qAsConst(paths)) {
        QFile file(root + '/' + path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        files.append(nySourceFile{path, text.split('\n'), codeOnly(text).split('\n')});
    }
    return files;
}
