// A batched build (NYRO_UNITY, also the fuzz build) compiles the sources of one library folder
// a batch at a time as one file, so two sources of a folder that each define the same file-local
// name (in an anonymous namespace, static, a namespace-scope constant or a type) no longer
// compile together, whichever batch size is chosen. This check reads the program's sources and
// fails on such a pair, so that the batched builds keep compiling without building them here.
// Sources the top-level CMakeLists.txt compiles on their own (NYRO_UNITY_SEPARATE) are left out.

#include "nySourceScan.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The names a source defines at file scope that another source of its batch may not define.
QSet<QString> fileLocalNames(const nySourceFile& file)
{
    // The code as one text, preprocessor lines (with their continuations) blanked.
    QString text;
    bool continued = false;
    for (const QString& line : file.code) {
        const bool directive = continued || line.trimmed().startsWith('#');
        continued = directive && line.endsWith('\\');
        text += (directive ? QString() : line) + '\n';
    }

    static const QRegularExpression templateHead("^template\\s*<");
    static const QRegularExpression attribute("\\[\\[[^\\]]*\\]\\]");
    static const QRegularExpression macroLine("^\\s*[A-Z][A-Z0-9_]*\\s*(\\(.*\\))?\\s*$");
    static const QRegularExpression anonymous("^(inline\\s+)?namespace$");
    static const QRegularExpression named("^(inline\\s+)?namespace\\s+[\\w:]+$");
    static const QRegularExpression linkageBlock("^extern\\s*\"");
    static const QRegularExpression typeHead("^(?:(?:static|const|constexpr)\\s+)*"
                                             "(struct|class|union|enum(?:\\s+(?:class|struct))?)"
                                             "\\s+(\\w+)\\b");
    static const QRegularExpression aliasHead("^using\\s+(\\w+)\\s*=");
    static const QRegularExpression lastWord("(\\w+)\\s*(?:\\[[^\\]]*\\]\\s*)*$");
    static const QRegularExpression word("\\b(static|const|constexpr|extern)\\b");
    static const QRegularExpression anonymousEnum("^enum\\s*(:|$)");
    static const QRegularExpression functionPointer("\\(\\s*\\*\\s*(\\w+)\\s*\\)");
    static const QRegularExpression qualifiedEnd("::\\s*~?\\w+$");
    static const QRegularExpression memberEnd("\\w+::\\w+\\s*(\\[[^\\]]*\\]\\s*)*$");

    QSet<QString> names;
    // The enclosing scopes, while all of them are namespaces: their names, "(anonymous)" for an
    // anonymous one and empty for an extern "C" block.
    QVector<QString> namespaces;
    const QString anonymousName = QStringLiteral("(anonymous)");
    // A name as the batch sees it: qualified by the named namespaces around it.
    const auto qualified = [&](const QString& name) {
        QStringList path;
        for (const QString& n : namespaces)
            if (!n.isEmpty() && n != anonymousName)
                path << n;
        path << name;
        return path.join(QLatin1String("::"));
    };
    QString head;
    int i = 0;
    // Skips the braces opened at i (text[i] == '{'), returning the body between them.
    const auto skipBody = [&]() {
        const int open = i;
        int depth = 0;
        for (; i < text.size(); ++i) {
            if (text.at(i) == '{')
                ++depth;
            else if (text.at(i) == '}' && --depth == 0)
                break;
        }
        return text.mid(open + 1, i - open - 1);
    };
    // Records the name a namespace-scope declaration or definition (its text up to { or ;)
    // defines when it is file-local.
    const auto declare = [&](QString h, bool definition, const QString& body) {
        h.replace(attribute, " ");
        h = h.simplified();
        if (templateHead.match(h).hasMatch()) {
            int depth = 0;
            int k = h.indexOf('<');
            for (; k < h.size(); ++k) {
                if (h.at(k) == '<')
                    ++depth;
                else if (h.at(k) == '>' && --depth == 0)
                    break;
            }
            h = h.mid(k + 1).trimmed();
        }
        if (h.isEmpty() || h.startsWith(QLatin1String("using namespace")) ||
            h.startsWith(QLatin1String("friend")) || h.startsWith(QLatin1String("static_assert")) ||
            h.contains(QLatin1String("operator")))
            return;
        const bool inAnonymous = namespaces.contains(anonymousName);
        QSet<QString> keywords;
        for (auto it = word.globalMatch(h.left(h.indexOf('=') < 0 ? h.size() : h.indexOf('=')));
             it.hasNext();)
            keywords.insert(it.next().captured(1));
        if (keywords.contains("extern"))
            return;

        QString name;
        const QRegularExpressionMatch type = typeHead.match(h);
        const QRegularExpressionMatch alias = aliasHead.match(h);
        const int paren = h.indexOf('(');
        const int equals = h.indexOf('=');
        // The enumerators of a plain enum stand in the enclosing scope too.
        const auto enumerators = [&]() {
            for (const QString& item : body.split(',')) {
                const QString enumerator = item.section('=', 0, 0).trimmed();
                if (!enumerator.isEmpty())
                    names.insert(qualified(enumerator));
            }
        };
        if (definition && !type.hasMatch() && h.contains(anonymousEnum)) {
            enumerators();
            return;
        }
        if (alias.hasMatch()) {
            name = alias.captured(1);
        } else if (h.startsWith(QLatin1String("typedef"))) {
            const QRegularExpressionMatch pointer = functionPointer.match(h);
            name = pointer.hasMatch() ? pointer.captured(1) : lastWord.match(h).captured(1);
        } else if (type.hasMatch() && (paren < 0 || paren > type.capturedEnd())) {
            // A type counts where it is defined: a declaration alone defines nothing.
            // A specialisation (std::hash<T>) or a nested class defined outside its class
            // names no new type.
            const QString after = h.mid(type.capturedEnd()).trimmed();
            if (!definition || after.startsWith('<') || after.startsWith(QLatin1String("::")))
                return;
            name = type.captured(2);
            if (type.captured(1) == QLatin1String("enum"))
                enumerators();
            // A type at namespace scope of a source file is the file's own.
            names.insert(qualified(name));
            return;
        } else if (paren >= 0 && (equals < 0 || paren < equals)) {
            // A function (or a variable initialised in parentheses): the word before "(";
            // a qualified name defines a member or a namespace's function declared elsewhere.
            const QString before = h.left(paren).trimmed();
            if (before.endsWith(QLatin1String("::")) || before.contains(qualifiedEnd))
                return;
            name = lastWord.match(before).captured(1);
            if (!inAnonymous && !keywords.contains("static") && !keywords.contains("const") &&
                !keywords.contains("constexpr"))
                return;
            if (!inAnonymous && !keywords.contains("static") && definition)
                return; // a function returning a const value keeps its external linkage
        } else {
            // A variable: the word before "=" or the last word (brace-initialised).
            const QString before = equals < 0 ? h : h.left(equals);
            name = lastWord.match(before.trimmed()).captured(1);
            if (before.contains(memberEnd))
                return; // a static member's definition
            if (!inAnonymous && !keywords.contains("static") && !keywords.contains("const") &&
                !keywords.contains("constexpr"))
                return;
        }
        if (!name.isEmpty() && !name.at(0).isDigit())
            names.insert(qualified(name));
    };

    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == '{') {
            const QString h = head.simplified();
            head.clear();
            if (anonymous.match(h).hasMatch()) {
                namespaces.append(anonymousName);
            } else if (named.match(h).hasMatch()) {
                namespaces.append(h.section(' ', -1));
            } else if (linkageBlock.match(h).hasMatch()) {
                namespaces.append(QString());
            } else {
                const QString body = skipBody();
                declare(h, true, body);
                // A definition ends at its closing brace, or at the ";" after it.
                int k = i + 1;
                while (k < text.size() && text.at(k).isSpace())
                    ++k;
                if (k < text.size() && text.at(k) == ';')
                    i = k;
            }
        } else if (c == '}') {
            head.clear();
            if (!namespaces.isEmpty())
                namespaces.removeLast();
        } else if (c == ';') {
            declare(head, false, QString());
            head.clear();
        } else if (c == '\n') {
            // A macro on a line of its own (Q_DECLARE_METATYPE(...)) ends no statement with ";".
            const int lineStart = head.lastIndexOf('\n') + 1;
            if (macroLine.match(head.mid(lineStart)).hasMatch())
                head.truncate(lineStart);
            head += c;
        } else {
            head += c;
        }
    }
    return names;
}

// The sources compiled on their own in a batched build, as the top-level CMakeLists.txt lists
// them.
QStringList separateSources()
{
    QFile file(QStringLiteral(NYRO_SOURCE_DIR "/CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    const QRegularExpression list("set\\(NYRO_UNITY_SEPARATE\\s([^)]*)\\)");
    return list.match(text).captured(1).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

struct Collision
{
    QString name;
    QString first;
    QString second;
};

// Every name that two batched sources of one library folder (its first path part) define.
QVector<Collision> collisions(const QVector<nySourceFile>& sources, const QSet<QString>& separate)
{
    // A constant a header declares extern is the program's, defined once.
    static const QRegularExpression externName(
        "\\bextern\\b[^;(]*\\b(\\w+)\\s*(\\[[^\\]]*\\]\\s*)*;");
    QSet<QString> external;
    for (const nySourceFile& file : sources)
        if (file.path.endsWith(QLatin1String(".h")))
            for (const QString& line : file.code)
                for (auto it = externName.globalMatch(line); it.hasNext();)
                    external.insert(it.next().captured(1));

    // folder -> name -> the first source defining it
    QMap<QString, QMap<QString, QString>> defined;
    QVector<Collision> found;
    for (const nySourceFile& file : sources) {
        if (!file.path.endsWith(QLatin1String(".cpp")) || separate.contains(file.path) ||
            file.path == QLatin1String("app/main.cpp"))
            continue;
        QMap<QString, QString>& names = defined[file.path.section('/', 0, 0)];
        for (const QString& name : fileLocalNames(file)) {
            if (external.contains(name.section(QLatin1String("::"), -1)))
                continue;
            const auto it = names.constFind(name);
            if (it != names.constEnd())
                found.append(Collision{name, *it, file.path});
            else
                names.insert(name, file.path);
        }
    }
    return found;
}

nySourceFile madeUp(const QString& path, const QString& text)
{
    nySourceFile file;
    file.path = path;
    file.lines = text.split('\n');
    file.code = file.lines;
    return file;
}

} // namespace

TEST(FileLocalNamesRule, NoTwoBatchedSourcesOfAFolderDefineOneFileLocalName)
{
    const QVector<nySourceFile> sources = programSourceFiles();
    // The scan reaches the sources and the list of those compiled alone.
    ASSERT_GT(sources.size(), 100);
    const QStringList separateList = separateSources();
    ASSERT_TRUE(separateList.contains("fem/export/nyNetExport.cpp"));
    // Each entry of that list is a program source, named once.
    QSet<QString> paths;
    for (const nySourceFile& file : sources)
        paths.insert(file.path);
    QSet<QString> separate;
    for (const QString& path : separateList) {
        EXPECT_TRUE(paths.contains(path)) << qPrintable(path) << " is not a program source";
        EXPECT_FALSE(separate.contains(path)) << qPrintable(path) << " is listed twice";
        separate.insert(path);
    }

    for (const Collision& c : collisions(sources, separate))
        ADD_FAILURE() << qPrintable(c.first) << " and " << qPrintable(c.second) << " both define "
                      << qPrintable(c.name)
                      << "\n  share one definition in a header of the folder, or rename one";
}

TEST(FileLocalNamesRule, TheCheckFindsEachFormOfFileLocalName)
{
    // The check itself, over made-up sources: each form, defined in two files of one folder,
    // is found under the name given ...
    const struct
    {
        const char* first;
        const char* second;
        const char* name;
    } forms[] = {
        // two constants in anonymous namespaces (the fem/export pair of one 8-column limit)
        {"namespace {\n// The largest id.\nconstexpr qint64 kLargestCardId = 99999999;\n}",
         "namespace {\n\nconstexpr qint64 kLargestCardId = 99999999;\n\n} // namespace",
         "kLargestCardId"},
        // functions: in an anonymous namespace, static, a template
        {"namespace {\nbool writeAll(QIODevice* device, const QByteArray& bytes)\n{\n"
         "    return device->write(bytes) == bytes.size();\n}\n}",
         "static bool writeAll(QIODevice* d, const QByteArray& b) { return true; }", "writeAll"},
        {"namespace {\ntemplate <typename T>\nT clampTo(T v, T lo, T hi)\n{\n    return v;\n}\n}",
         "namespace {\ntemplate <class T> T clampTo(T v) { return v; }\n}", "clampTo"},
        // constants outside an anonymous namespace, which are file-local all the same
        {"const QStringList kSuffixes = {\"bdf\", \"dat\"};",
         "static const char* const kSuffixes[] = {\"nas\"};", "kSuffixes"},
        {"namespace {\nconst QRegularExpression kCard(\"^GRID\");\n}",
         "static const QRegularExpression kCard(QStringLiteral(\"^CQUAD4\"));", "kCard"},
        // types: structs, classes, enums and their enumerators, aliases
        {"namespace {\nstruct Record\n{\n    int id;\n};\n}", "struct Record {\n    double x;\n};",
         "Record"},
        {"namespace {\nclass Cursor : public QObject\n{\n};\n}",
         "namespace {\nclass Cursor { int n = 0; };\n}", "Cursor"},
        {"namespace {\nenum Field { NAME, ID, VALUE };\n}",
         "namespace {\nenum class Field { A };\n}", "Field"},
        {"namespace {\nenum Kind { GRID = 1, ELEMENT };\n}", "static const int ELEMENT = 2;",
         "ELEMENT"},
        {"namespace {\nenum : int { kColumns = 8 };\n}", "static const int kColumns = 16;",
         "kColumns"},
        {"namespace {\nusing Pair = QPair<int, int>;\n}", "typedef QPair<int, int> Pair;", "Pair"},
        // inside a named namespace, in an anonymous one or static
        {"namespace {\nnamespace cards {\nint width() { return 8; }\n}\n}",
         "namespace cards {\nstatic int width() { return 16; }\n}", "cards::width"},
    };
    for (const auto& form : forms) {
        const QVector<Collision> found =
            collisions({madeUp("fem/export/nyMadeUpA.cpp", form.first),
                        madeUp("fem/export/nyMadeUpB.cpp", form.second)},
                       {});
        ASSERT_EQ(found.size(), 1) << form.name;
        EXPECT_EQ(found.first().name, QString(form.name));
        EXPECT_EQ(found.first().second, QString("fem/export/nyMadeUpB.cpp"));
        // ... but not in two folders, whose sources are never batched together, nor when one
        // source is compiled on its own.
        EXPECT_TRUE(collisions({madeUp("fem/export/nyMadeUpA.cpp", form.first),
                                madeUp("gaps/nyMadeUpB.cpp", form.second)},
                               {})
                        .isEmpty())
            << form.name;
        EXPECT_TRUE(collisions({madeUp("fem/export/nyMadeUpA.cpp", form.first),
                                madeUp("fem/export/nyMadeUpB.cpp", form.second)},
                               {"fem/export/nyMadeUpB.cpp"})
                        .isEmpty())
            << form.name;
    }

    // Names that two sources may share: members and functions of the program's classes,
    // functions with external linkage (the linker, not the batch, keeps those apart), locals,
    // declarations without a definition, the shared constant of a header, and preprocessor lines.
    const char* const shared[] = {
        "bool nyMadeUp::read(const QString& path)\n{\n    const int kWidth = 8;\n"
        "    struct Local { int n; };\n    return kWidth > 0;\n}",
        "const nyContactDeckSet contactDeckSets[CONTACT_SET_COUNT] = {\n    {\"LOAD\", 54},\n};",
        "QString deckName(const QString& stem)\n{\n    return stem;\n}",
        "const QString& nyMadeUp::name() const\n{\n    static const QString kWidth(\"w\");\n"
        "    return kWidth;\n}",
        "class nyNetScene;\nstruct nyBdfIdPair;\nextern const char* const bdfMarker;",
        "const char* const nyMadeUp::kWidth = \"w\";\nint nyMadeUp::s_count = 0;",
        "#include \"fem/export/nyBdfMerge.h\"\n#define WIDTH(x) \\\n    (x * 8)\n"
        "Q_DECLARE_METATYPE(nyMadeUp)\nusing namespace std;",
        "namespace {\nbool operator<(const Pair& a, const Pair& b) { return a.x < b.x; }\n}",
    };
    // Nor do one name's definitions in two namespaces.
    EXPECT_TRUE(
        collisions({madeUp("fem/export/nyMadeUpA.cpp",
                           "namespace {\nnamespace cards {\nint width() { return 8; }\n}\n}"),
                    madeUp("fem/export/nyMadeUpB.cpp", "static int width() { return 8; }")},
                   {})
            .isEmpty());
    const nySourceFile header =
        madeUp("fem/export/nyMadeUp.h",
               "extern const nyContactDeckSet contactDeckSets[CONTACT_SET_COUNT];");
    for (const char* text : shared)
        EXPECT_TRUE(collisions({header, madeUp("fem/export/nyMadeUpA.cpp", text),
                                madeUp("fem/export/nyMadeUpB.cpp", text)},
                               {})
                        .isEmpty())
            << text;
}
