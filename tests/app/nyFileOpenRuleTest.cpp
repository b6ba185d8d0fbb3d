// Files that a user or a project names are opened through the one regular-file open of the file
// layer (openRegularFile), so that no reader waits on a FIFO or reads a device without end, and
// files are written through the atomic writer. This check reads the program's sources and fails
// on an open of a path by any other way; the few other opens stand on a list with their reason.

#include "nySourceScan.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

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

// The arguments of the call whose opening bracket is at open in text (the same line), split at
// their top-level commas and trimmed; empty when there are none.
QStringList argumentsAt(const QString& text, int open)
{
    QStringList arguments;
    QString current;
    int depth = 0;
    QChar quote;
    for (int k = open + 1; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (!quote.isNull()) {
            current += c;
            if (c == '\\' && k + 1 < text.size())
                current += text.at(++k);
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            if (depth-- == 0)
                break;
        } else if (c == ',' && depth == 0) {
            arguments << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty() || !arguments.isEmpty())
        arguments << current.trimmed();
    return arguments;
}

// Whether an argument is a name of a file: text, or a variable that holds text, but no size,
// number, image or name of the program's resources (":/..."). An expression or a variable of
// unknown type counts when it speaks of a path, a file, a name or a folder, or holds text.
bool isPathArgument(const nySourceFile& file, const QString& argument, int line)
{
    static const QRegularExpression resource(QStringLiteral("^(?:\\w+\\s*\\(\\s*)?\"(?::/|qrc:)"));
    static const QRegularExpression notPath(QStringLiteral(
        "^[-+0-9.]|size|Size|fromImage|fromData|toImage|grab|scaled|copy|Format|QRect"));
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_]\\w*$"));
    static const QRegularExpression pathWords(QStringLiteral("path|file|name|dir|folder|\""),
                                              QRegularExpression::CaseInsensitiveOption);
    if (argument.isEmpty() || resource.match(argument).hasMatch() ||
        notPath.match(argument).hasMatch())
        return false;
    if (identifier.match(argument).hasMatch()) {
        const QString type = declaredType(file, argument, line);
        if (type == QLatin1String("QString") || type == QLatin1String("QByteArray") ||
            type == QLatin1String("char"))
            return true;
        if (!type.isEmpty() && type != QLatin1String("auto"))
            return false;
    }
    return pathWords.match(argument).hasMatch();
}

// Classes that read or write the file a path names when they are made with one.
const QStringList kPathClasses = {"QImage",       "QPixmap",   "QIcon",  "QImageReader",
                                  "QImageWriter", "QSettings", "QMovie", "QPicture"};

// Whether a class of kPathClasses made with these arguments opens a path.
bool opensPath(const nySourceFile& file, const QString& type, const QStringList& arguments,
               int line)
{
    // A declaration of a function (QPixmap loadIcon(int index);) makes nothing.
    static const QRegularExpression parameter(
        QStringLiteral("^(?:const\\s+)?[\\w:<>]+(?:\\s*[*&]+\\s*|\\s+)\\w+(?:\\s*=.*)?$"));
    if (arguments.isEmpty() ||
        std::any_of(arguments.cbegin(), arguments.cend(),
                    [](const QString& a) { return parameter.match(a).hasMatch(); }))
        return false;
    const QString& first = arguments.first();
    // A reader or writer on a device (&file, a pointer) opens nothing itself.
    if (type == QLatin1String("QImageReader") || type == QLatin1String("QImageWriter")) {
        if (first.startsWith('&') || declaredType(file, first, line) == QLatin1String("QIODevice"))
            return false;
        return isPathArgument(file, first, line);
    }
    // The program's own settings name a scope, not a path.
    if (type == QLatin1String("QSettings"))
        return !first.startsWith(QLatin1String("QSettings::")) && isPathArgument(file, first, line);
    // An image: (path) or (path, format[, flags]); sizes, data and other images are no path.
    if (arguments.size() >= 2 && !arguments.at(1).startsWith('"') &&
        arguments.at(1) != QLatin1String("nullptr") && !arguments.at(1).contains("format"))
        return false;
    return isPathArgument(file, first, line);
}

// Every place outside the file layer where a source opens a path by another way.
QVector<Opening> otherOpenings(const QVector<nySourceFile>& sources)
{
    // A class that opens what it is made with: QImage image(path), QImage{path}, new
    // QImageReader(path), QSettings(path, QSettings::IniFormat), ...
    static const QRegularExpression madeWith("\\b(" + kPathClasses.join('|') +
                                             ")\\b\\s*(?:[*&]\\s*)?(?:\\w+\\s*)?([({])");
    // object.save(...) or object->save(...) of an image, and an image made and saved at once
    static const QRegularExpression objectSave("\\b(\\w+)\\s*(?:\\.|->)\\s*save\\s*\\(");
    static const QRegularExpression resultSave(
        "\\b(?:grab\\w*|toImage|scaled\\w*|QImage|QPixmap|fromImage|copy|convertToFormat|"
        "mirrored|transformed)\\s*\\(.*\\)\\s*(?:\\.|->)\\s*save\\s*\\(");
    // a reader or writer pointed at another file
    static const QRegularExpression setFileName("\\b(\\w+)\\s*(?:\\.|->)\\s*setFileName\\s*\\(");
    // Every call of a member open(...): of a named object, or of a temporary or any other
    // expression (QFile(path).open(...), files[i]->open(...)), whose type the scan cannot see.
    static const QRegularExpression deviceOpen("(?:\\.|->)\\s*open\\s*\\(");
    static const QRegularExpression namedReceiver("\\b(\\w+)\\s*$");
    // A file made from a path and used at once (QFile(path).readAll()): only a named file can
    // be handed to openRegularFile.
    static const QRegularExpression fileMade("\\bQFile\\s*([({])");
    static const QRegularExpression memberNext("^\\s*(?:\\.|->)");
    // object.load(...) of an image
    static const QRegularExpression imageLoad("\\b(\\w+)\\s*\\.\\s*load\\s*\\(");
    // C and C++ streams, POSIX and Qt's own ways
    static const QRegularExpression otherWay(
        "(\\bstd::\\w*fstream\\b|\\bf(?:re)?open\\s*\\(|(?:^|[^\\w.>])(?:::)?open(?:at)?\\s*\\(|"
        "\\bQFile::copy\\s*\\(|\\bQSaveFile\\b|\\bQTemporaryFile\\b)");

    QVector<Opening> found;
    for (const nySourceFile& file : sources) {
        if (fileLayerPaths().contains(file.path))
            continue;
        for (int i = 0; i < file.code.size(); ++i) {
            const QString& code = file.code.at(i);
            const auto add = [&](const QString& how) {
                found.append(Opening{file.path, i + 1, file.lines.at(i).trimmed(), how});
            };
            for (auto it = deviceOpen.globalMatch(code); it.hasNext();) {
                const QRegularExpressionMatch open = it.next();
                const QRegularExpressionMatch receiver =
                    namedReceiver.match(code.left(open.capturedStart()));
                if (!receiver.hasMatch()) {
                    add("open() of an expression");
                    continue;
                }
                const QString name = receiver.captured(1);
                const QString type = declaredType(file, name, i);
                if (!kSafeDevices.contains(type))
                    add("open() of " + name + " (" + (type.isEmpty() ? "?" : type) + ")");
            }
            for (auto it = fileMade.globalMatch(code); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QStringList arguments = argumentsAt(file.lines.at(i), m.capturedStart(1));
                if (arguments.isEmpty() || !isPathArgument(file, arguments.first(), i))
                    continue;
                // The bracket that closes the construction, then what follows it.
                int depth = 0, k = m.capturedStart(1);
                for (; k < code.size(); ++k) {
                    if (code.at(k) == '(' || code.at(k) == '{')
                        ++depth;
                    else if ((code.at(k) == ')' || code.at(k) == '}') && --depth == 0)
                        break;
                }
                if (memberNext.match(code.mid(k + 1)).hasMatch())
                    add("QFile made from a path and used at once");
            }
            for (auto it = imageLoad.globalMatch(code); it.hasNext();) {
                const QString name = it.next().captured(1);
                const QString type = declaredType(file, name, i);
                if (type == QLatin1String("QPixmap") || type == QLatin1String("QImage"))
                    add("image load of " + name);
            }
            for (auto it = madeWith.globalMatch(code); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (opensPath(file, m.captured(1),
                              argumentsAt(file.lines.at(i), m.capturedStart(2)), i))
                    add(m.captured(1) + " made with a path");
            }
            for (auto it = objectSave.globalMatch(code); it.hasNext();) {
                const QString name = it.next().captured(1);
                if (kPathClasses.contains(declaredType(file, name, i)))
                    add("save of " + name);
            }
            if (resultSave.match(code).hasMatch())
                add("save of an image");
            for (auto it = setFileName.globalMatch(code); it.hasNext();) {
                const QString name = it.next().captured(1);
                if (kPathClasses.contains(declaredType(file, name, i)))
                    add("setFileName of " + name);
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
                      << "\n  the file-open rule: open it with openRegularFile (reading) or nyAtomicFile "
           "(writing), named, in the file layer's way";
    }
    // An exclusion that no longer matches would hide the next opening of its file.
    QSet<QString> keys;
    for (const Exclusion& e : kExclusions) {
        EXPECT_TRUE(used.contains(&e)) << e.file << ": " << e.text << " is no longer there";
        const QString key = QString(e.file) + ": " + e.text;
        EXPECT_FALSE(keys.contains(key)) << qPrintable(key) << " is excluded twice";
        keys.insert(key);
    }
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
        "    QImage image(path);",
        "    const QImage image{fileName};",
        "    QPixmap shot(path, \"PNG\");",
        "    return QPixmap(path + \"/shot.png\");",
        "    auto* icon = new QIcon(path);",
        "    const QImage image = m_view->grabFrame();\n    image.save(path);",
        "    QPixmap shot(16, 16);\n    if (!shot.save(path, \"PNG\"))",
        "    m_view->grabFrame().save(path);",
        "    QImageReader reader(path);",
        "    QImageWriter writer(path + \".png\");",
        "    QImageWriter writer;\n    writer.setFileName(path);",
        "    QSettings settings(path, QSettings::IniFormat);",
        "    QSettings* settings = new QSettings(path, QSettings::IniFormat);",
        "    if (!QFile(path).open(QIODevice::ReadOnly))",
        "    const QByteArray bytes = QFile{fileName}.readAll();",
        "    auto* f = new QFile(path);\n    f->open(QIODevice::WriteOnly);",
        "    auto f = std::make_unique<QFile>(path);\n    f->open(QIODevice::ReadOnly);",
        "    files[k]->open(QIODevice::ReadOnly);",
        "    std::unique_ptr<QFile>(new QFile(path))->open(QIODevice::ReadOnly);",
        "    QFile file(path);\n    QIODevice& device = file;\n    device.open(QIODevice::ReadOnly);",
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
        "    QImage image(\":/gapcolor_vert.png\");",
        "    QImage image(QStringLiteral(\":/gapcolor_vert.png\"));",
        "    QImage image(frame.width(), frame.height(), QImage::Format_RGB32);",
        "    QPixmap pixmap(size);",
        "    QPixmap pixmap(QPixmap::fromImage(image));",
        "    QImage image;\n    QImage copy(image);",
        "    nyAtomicFile file(path);\n    QImageWriter writer(&file, \"PNG\");",
        "    static QSettings settings(QSettings::IniFormat, QSettings::UserScope, \"x\");",
        "    if (!m_fixtureLibrary.save(library))",
        "    QPixmap icon(loadIcon16(index));",
        "    QIcon icon(m_pixmap);",
        "    QFile* file = new QFile(path);\n    if (!openRegularFile(*file))",
        "    QFile file(QString(\":/fixlib.dat\"));\n    if (!openRegularFile(file))",
    };
    for (const QString& text : fine) {
        nySourceFile file;
        file.path = "scene/nyMadeUp.cpp";
        file.lines = ("void nyMadeUp::read(const QString& path)\n{\n" + text + "\n}").split('\n');
        file.code = file.lines;
        EXPECT_TRUE(otherOpenings({file}).isEmpty()) << qPrintable(text);
    }
}
