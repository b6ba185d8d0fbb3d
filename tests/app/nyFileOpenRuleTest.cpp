// Files that a user or a project names are opened through the one regular-file open of the file
// layer (openRegularFile), so that no reader waits on a FIFO or reads a device without end, and
// files are written through the atomic writer. This check reads the program's sources and fails
// on an open of a path by any other way; the few other opens stand on a list with their reason.

#include "nySourceScan.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The file layer itself: the regular-file open and the appending writer, the atomic writer,
// the save journal with its lock, and the held-back outputs of a tool run.
const QStringList kFileLayer = {"core/nyTextFile.cpp", "core/nyAtomicFile.h",
                                "core/nyAtomicFile.cpp", "core/nyFileTransaction.cpp",
                                "core/nyRunFiles.cpp"};

// Devices the program may open with open(): bytes in memory and the atomic writer.
const QStringList kSafeDevices = {"QBuffer", "nyAtomicFile"};

struct Exclusion
{
    const char* file;
    // Text of the line that opens.
    const char* text;
    const char* reason;
};

const Exclusion kExclusions[] = {
    {"app/nyWinMain.cpp", "iconImage.load(", "the window icon from the program's resources"},
    {"app/nyWinMain.cpp", "image.load(cursorImages[i])", "cursors from the program's resources"},
    {"scene/nyGlQuad2d.cpp", "pixmap.load(fileName)",
     "the axis letters, from the program's resources"},
    {"ui/nyDialogScript.cpp", "pixmap.load(path)", "tab icons from the program's resources"},
    {"ui/nyIconTable.cpp", "loaded.load(", "the icon table of the program's resources"},
    {"ui/nyToolBar.cpp", "loaded.load(",
     "the Calculate icons, resource names that the program and its services pass"},
};

struct Opening
{
    QString file;
    int line; // 1-based
    QString text;
    QString how;
};

// The type a name is declared with in the file, from the last declaration before the line.
QString declaredType(const nySourceFile& file, const QString& name, int line)
{
    const QRegularExpression declaration("\\b([A-Za-z_]\\w*)\\s*[*&]?\\s+" +
                                         QRegularExpression::escape(name) + "\\s*[;({=,)]");
    for (int i = line; i >= 0; --i) {
        const QRegularExpressionMatch m = declaration.match(file.code.at(i));
        if (m.hasMatch() && m.captured(1) != QLatin1String("return"))
            return m.captured(1);
    }
    return QString();
}

// Every place outside the file layer where a source opens a path by another way.
QVector<Opening> otherOpenings(const QVector<nySourceFile>& sources)
{
    // object.open(...) or object->open(...)
    static const QRegularExpression deviceOpen("\\b(\\w+)\\s*(?:\\.|->)\\s*open\\s*\\(");
    // object.load(...) of an image
    static const QRegularExpression imageLoad("\\b(\\w+)\\s*\\.\\s*load\\s*\\(");
    // C and C++ streams, POSIX and Qt's own ways
    static const QRegularExpression otherWay(
        "(\\bstd::\\w*fstream\\b|\\bf(?:re)?open\\s*\\(|(?:^|[^\\w.>])(?:::)?open(?:at)?\\s*\\(|"
        "\\bQFile::copy\\s*\\(|\\bQSaveFile\\b|\\bQTemporaryFile\\b)");

    QVector<Opening> found;
    for (const nySourceFile& file : sources) {
        if (kFileLayer.contains(file.path))
            continue;
        for (int i = 0; i < file.code.size(); ++i) {
            const QString& code = file.code.at(i);
            const auto add = [&](const QString& how) {
                found.append(Opening{file.path, i + 1, file.lines.at(i).trimmed(), how});
            };
            for (auto it = deviceOpen.globalMatch(code); it.hasNext();) {
                const QString name = it.next().captured(1);
                const QString type = declaredType(file, name, i);
                if (!kSafeDevices.contains(type))
                    add("open() of " + name + " (" + (type.isEmpty() ? "?" : type) + ")");
            }
            for (auto it = imageLoad.globalMatch(code); it.hasNext();) {
                const QString name = it.next().captured(1);
                const QString type = declaredType(file, name, i);
                if (type == QLatin1String("QPixmap") || type == QLatin1String("QImage"))
                    add("image load of " + name);
            }
            const QRegularExpressionMatch m = otherWay.match(code);
            if (m.hasMatch())
                add(m.captured(1).trimmed());
        }
    }
    return found;
}

const Exclusion* exclusionOf(const Opening& opening)
{
    for (const Exclusion& e : kExclusions)
        if (opening.file == QLatin1String(e.file) && opening.text.contains(QLatin1String(e.text)))
            return &e;
    return nullptr;
}

} // namespace

TEST(FileOpenRule, NoSourceOpensAPathOutsideTheFileLayer)
{
    const QVector<nySourceFile> sources = programSourceFiles();
    // The scan reaches the sources: a check over no files would hold for nothing.
    ASSERT_GT(sources.size(), 100);

    QSet<const Exclusion*> used;
    for (const Opening& o : otherOpenings(sources)) {
        if (const Exclusion* e = exclusionOf(o)) {
            used.insert(e);
            continue;
        }
        ADD_FAILURE() << qPrintable(o.file) << ":" << o.line << ": " << qPrintable(o.how)
                      << ": " << qPrintable(o.text)
                      << "\n  open it with openRegularFile (reading) or nyAtomicFile (writing)";
    }
    // An exclusion that no longer matches would hide the next opening of its file.
    for (const Exclusion& e : kExclusions)
        EXPECT_TRUE(used.contains(&e)) << e.file << ": " << e.text << " is no longer there";
}

TEST(FileOpenRule, TheCheckFindsEveryOtherWayOfOpening)
{
    // The check itself, over a made-up source: each of these lines opens a path another way.
    const QStringList opens = {
        "    QFile file(path);\n    if (!file.open(QIODevice::ReadOnly))",
        "    QSaveFile out(path);",
        "    std::ifstream in(path.toStdString());",
        "    FILE* f = fopen(name, \"rb\");",
        "    const int fd = ::open(name, O_RDONLY);",
        "    QFile::copy(source, target);",
        "    QPixmap picture;\n    picture.load(fileName);",
    };
    for (const QString& text : opens) {
        nySourceFile file;
        file.path = "scene/nyMadeUp.cpp";
        file.lines = ("void nyMadeUp::read(const QString& path)\n{\n" + text + "\n}").split('\n');
        file.code = file.lines;
        EXPECT_FALSE(otherOpenings({file}).isEmpty()) << qPrintable(text);
    }
    // ... and these do not: the regular-file open, the atomic writer, bytes in memory,
    // resources, and the words in a comment or a string.
    const QStringList fine = {
        "    QFile file(path);\n    if (!openRegularFile(file))",
        "    nyAtomicFile out(path);\n    if (!out.open(QIODevice::WriteOnly))",
        "    QBuffer buffer(&bytes);\n    buffer.open(QIODevice::WriteOnly);",
        "    QPixmap pixmap(16, 16);",
    };
    for (const QString& text : fine) {
        nySourceFile file;
        file.path = "scene/nyMadeUp.cpp";
        file.lines = ("void nyMadeUp::read(const QString& path)\n{\n" + text + "\n}").split('\n');
        file.code = file.lines;
        EXPECT_TRUE(otherOpenings({file}).isEmpty()) << qPrintable(text);
    }
}
