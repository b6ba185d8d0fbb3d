/*
 * Loads the program's sources for tests that scan code. programSourceFiles walks the configured
 * folders and stores each file's raw lines beside the lines of a copy in which codeOnly has
 * blanked comments and literal contents. codeOnly changes characters only to spaces and keeps
 * every newline, so a line and column found in one copy point to the same place in the other.
 * functionAt and enclosingFunction name the function at a position using those code lines.
 * functionAt searches backwards for a function header; enclosingFunction tracks braces from the
 * start of the file.
 */
#include "nySourceScan.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// Blanks comments and the insides of literals, keeping line ends and quotes.
QString codeOnly(const QString& text)
{
    QString out = text;
    // Runs a small state machine that replaces each character with a space unless it is code, a
    // newline or a quote that opens or closes a literal. The text therefore keeps its length and
    // its line breaks.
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
                // For R"x(a)x" the terminator is )x". The blanking runs from just after the
                // opening quote to the last delimiter character, leaving both quotes in place. If
                // no terminator is found, everything to the end of the text is blanked.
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
            // An escape blanks the backslash and the character after it, so an escaped \" or \'
            // does not end the literal. A backslash at the end of a line leaves the newline in
            // place.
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
    // Walks up from the given line, clamped to the last line, and considers only lines that begin
    // at column 0 with a letter or underscore and contain '('. It returns the first name directly
    // followed by '('. For example, "QString nySourceFile::functionAt(int line) const" gives
    // "nySourceFile::functionAt".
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

QString nySourceFile::enclosingFunction(int line, int column) const
{
    // What each open brace opened: a class (named), a function (named) or anything else.
    struct Scope
    {
        enum { CLASS, FUNCTION, OTHER } kind;
        QString name;
    };
    static const QRegularExpression classHead(QStringLiteral(
        "(?:^|[^\\w])(?:class|struct|union)\\s+(?:\\w+\\s+)*?([A-Za-z_]\\w*)\\s*(?:final\\s*)?"
        "(?::[^{]*)?$"));
    static const QRegularExpression lambdaHead(
        QStringLiteral("\\]\\s*(?:\\([^()]*(?:\\([^()]*\\)[^()]*)*\\))?\\s*(?:mutable\\s*)?"
                       "(?:->\\s*[\\w:<>,\\s*&]+)?$"));
    static const QRegularExpression functionName(QStringLiteral("([A-Za-z_~][\\w:~]*)\\s*\\("));
    static const QStringList notFunctions = {"if",       "for",      "while",         "switch",
                                             "catch",    "return",   "sizeof",        "alignof",
                                             "decltype", "noexcept", "static_assert", "Q_FOREACH",
                                             "foreach",  "new",      "delete"};
    // The head is the text since the last brace or semicolon. An enum, a lambda, or an initializer
    // ending in = or , counts as OTHER, and a class head gives its name. Otherwise the first name
    // followed by '(' decides: keywords such as if or for mean OTHER. For example, "void A::f(int
    // x) const" gives FUNCTION "A::f".
    const auto classify = [&](const QString& head) -> Scope {
        const QString text = head.simplified();
        if (text.contains(QLatin1String("enum")))
            return {Scope::OTHER, QString()};
        const QRegularExpressionMatch c = classHead.match(text);
        if (c.hasMatch())
            return {Scope::CLASS, c.captured(1)};
        if (lambdaHead.match(text).hasMatch() || text.endsWith('=') || text.endsWith(','))
            return {Scope::OTHER, QString()};
        for (auto it = functionName.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (notFunctions.contains(name))
                return {Scope::OTHER, QString()};
            return {Scope::FUNCTION, name};
        }
        return {Scope::OTHER, QString()};
    };

    QVector<Scope> scopes;
    QString head;
    const int last = qMin(line, code.size() - 1);
    // Every brace up to (line, column) pushes or pops a scope, and the column limit applies only
    // on the target line. Lines starting with # are skipped entirely. Braces inside comments and
    // strings are already blanked, so they are never counted.
    for (int i = 0; i <= last; ++i) {
        const QString& text = code.at(i);
        if (text.trimmed().startsWith('#'))
            continue;
        const int end = i == line ? qMin(column, text.size()) : text.size();
        for (int k = 0; k < end; ++k) {
            const QChar c = text.at(k);
            if (c == '{') {
                scopes.append(classify(head));
                head.clear();
            } else if (c == '}') {
                if (!scopes.isEmpty())
                    scopes.removeLast();
                head.clear();
            } else if (c == ';') {
                head.clear();
            } else {
                head += c;
            }
        }
        head += ' ';
    }
    // The outermost function: a lambda or a local class inside it belongs to it.
    QStringList classes;
    // Takes the outermost function scope and prefixes it with the classes that enclose it, unless
    // its name already contains "::". For example, class A { void f() { ... } } gives "A::f".
    for (const Scope& scope : qAsConst(scopes)) {
        if (scope.kind == Scope::CLASS)
            classes << scope.name;
        if (scope.kind != Scope::FUNCTION)
            continue;
        if (scope.name.contains(QLatin1String("::")) || classes.isEmpty())
            return scope.name;
        return classes.join(QLatin1String("::")) + QLatin1String("::") + scope.name;
    }
    return QString();
}

QVector<nySourceFile> programSourceFiles()
{
    // The root folder and the space-separated list of folders come from the NYRO_SOURCE_DIR and
    // NYRO_PROGRAM_FOLDERS macros. Paths are stored relative to the root.
    const QString root = QStringLiteral(NYRO_SOURCE_DIR);
    QStringList paths;
    for (const QString& folder : QStringLiteral(NYRO_PROGRAM_FOLDERS).split(' ', Qt::SkipEmptyParts)) {
        QDirIterator it(root + '/' + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next().mid(root.size() + 1);
    }
    // Sorting makes the file order independent of the order the directory iterator returns.
    paths.sort();
    QVector<nySourceFile> files;
    for (const QString& path : qAsConst(paths)) {
        QFile file(root + '/' + path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // Both line lists split the same text at '\n', so raw and code lines match index for
        // index. Lines of a CRLF file keep their trailing '\r'.
        files.append(nySourceFile{path, text.split('\n'), codeOnly(text).split('\n')});
    }
    return files;
}

const QStringList& fileLayerPaths()
{
    // These are relative paths in the same form as nySourceFile paths. The list is built once, on
    // the first call.
    static const QStringList paths = {"core/nyTextFile.h",      "core/nyTextFile.cpp",
                                      "core/nyAtomicFile.h",    "core/nyAtomicFile.cpp",
                                      "core/nyFileTransaction.h", "core/nyFileTransaction.cpp",
                                      "core/nyRunFiles.h",      "core/nyRunFiles.cpp"};
    return paths;
}
