// The project file (".nyr"): a token stream that names the parts, groups, nets and side files of
// a project, read into the description, the groups and the settings, and written back from them.

#include "core/nyAtomicFile.h"
#include "core/nyErrorTexts.h"
#include "core/nyNumberText.h"
#include "core/nyStoredName.h"
#include "core/nyTextFile.h"
#include "scene/nyNetScene.h"
#include "scene/nyProjectFileFields.h"
#include "scene/nyTermTextRecord.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Result codes of the reader.
constexpr int READ_OK = 0;
constexpr int READ_CANNOT_OPEN = 1;
constexpr int READ_MISSING_FILES = 3;
constexpr int READ_FORMAT_ERROR = 4;

// Length of the "FixedPart" marker that precedes a fixed part's name in a matrix value.
constexpr int FIXED_PART_MARKER_LENGTH = 9;

// The file name a token of the project file stands for: a name its tokens could not hold as it
// is (a blank, "=", ",", a letter outside Latin-1) is written in the stored form, which reads
// back to the name; any other token is the name itself, as in every older file.
QString fileNameOfToken(const QString& token)
{
    return nyStoredName::fromStored(token);
}

// The token that names a file in the project file: the name itself, or its stored form.
QString tokenOfFileName(const QString& name)
{
    return QString::fromLatin1(nyStoredName::toToken(name));
}

// A name taken from the project file must stay inside the project folder.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// The text after the last "/" of a path.
QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The path up to and including its last "/"; empty without one.
QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A decimal integer; a token that is no integer reads as 0.
int toInt(const QString& token)
{
    bool ok = false;
    const int value = token.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// A real in the C format first; a token that is no number reads as 0, one that is not finite
// as a float as nan.
float toFloat(const QString& token)
{
    float value = 0.0f;
    if (readNumber(token, value) == nyNumberRead::NotFinite)
        return std::numeric_limits<float>::quiet_NaN();
    return value;
}

// Whether text other than blanks and tabs follows the last line end (CR or LF) of bytes.
bool endsInsideALine(const QByteArray& bytes)
{
    for (int i = bytes.size() - 1; i >= 0; --i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r')
            return false;
        if (c != ' ' && c != '\t')
            return true;
    }
    return false;
}

// Reads the token stream of one project file into a scene. Every step answers false after
// recording the result code (and reporting it where the format says so); nothing reads past
// the last token.
class ProjectFileReader
{
public:
    ProjectFileReader(nyNetScene& scene, const QString& path, const QStringList& tokens)
        : m_scene(scene), m_project(scene.m_project), m_path(path), m_tokens(tokens)
    {
    }

    int read();
    int result() const { return m_result; }
    // A format error made known with the file name and the error box.
    bool formatError() { return fail(READ_FORMAT_ERROR, REPORT_BOX); }

private:
    // How a failure is made known besides its code.
    enum Report { REPORT_NOTHING, REPORT_FILE_NAME, REPORT_BOX };

    bool fail(int code, Report report);

    bool hasToken() const { return m_position < m_tokens.size(); }
    // The next token with white space trimmed, as keys are compared; empty at the end.
    QString peekKey() const { return hasToken() ? m_tokens[m_position].trimmed() : QString(); }
    bool take(QString& value);
    bool takeInt(int& value);
    // value = the token as a real (0 when it is no number); a format error for nan or inf,
    // which no setting can take.
    bool finiteReal(const QString& token, float& value);
    bool takeCount(int& value);
    bool takeFileName(QString& value);
    bool takeFileNameInto(QStringList& list);
    // Consumes the structural key or fails with the report given.
    bool expectKey(const char* key, Report report);
    // Consumes the key and its value when the next token is exactly key.
    bool skipOptionalPair(const char* key);

    bool readParts();
    bool readGroups(nySceneGroupKind kind, const char* countKey, Report countReport,
                    const char* membersKey);
    bool readDisplacementMode();
    bool readNets();
    bool readAbsoluteMatrices(int& count);
    bool readRelativeMatrices(int count);
    bool readFixedPartMarker(const QString& value);
    bool readTrailingKeys();
    bool resolvePaths();

    nyNetScene& m_scene;
    nyProjectDescription& m_project;
    QString m_path;
    QStringList m_tokens;
    int m_position = 0;
    int m_result = READ_OK;
    // Matrix count of a net without its own "NumMatrices".
    int m_defaultMatrixCount = 0;
};

bool ProjectFileReader::fail(int code, Report report)
{
    // Every failure names the project file; the opening's caller shows the one message for
    // it, so no box of its own here (it could only say the code has no text).
    Q_UNUSED(report);
    m_result = code;
    setLastFailedFileName(m_path);
    return false;
}

bool ProjectFileReader::take(QString& value)
{
    if (!hasToken())
        return formatError();
    value = m_tokens[m_position++];
    return true;
}

bool ProjectFileReader::finiteReal(const QString& token, float& value)
{
    value = toFloat(token);
    return std::isfinite(value) || formatError();
}

bool ProjectFileReader::takeInt(int& value)
{
    QString token;
    if (!take(token))
        return false;
    value = toInt(token);
    return true;
}

bool ProjectFileReader::takeCount(int& value)
{
    if (!takeInt(value))
        return false;
    return value >= 0 || formatError();
}

bool ProjectFileReader::takeFileName(QString& value)
{
    if (!take(value))
        return false;
    value = fileNameOfToken(value);
    return isPlainFileName(value) || formatError();
}

bool ProjectFileReader::takeFileNameInto(QStringList& list)
{
    QString value;
    if (!takeFileName(value))
        return false;
    list.append(value);
    return true;
}

bool ProjectFileReader::expectKey(const char* key, Report report)
{
    if (peekKey() != QLatin1String(key))
        return fail(READ_FORMAT_ERROR, report);
    ++m_position;
    return true;
}

bool ProjectFileReader::skipOptionalPair(const char* key)
{
    if (peekKey() != QLatin1String(key))
        return true;
    ++m_position;
    QString ignored;
    return take(ignored);
}

int ProjectFileReader::read()
{
    if (m_tokens.isEmpty()) {
        fail(READ_CANNOT_OPEN, REPORT_FILE_NAME);
        return m_result;
    }
    // Grammar steps in token order; each stops the read with its code.
    if (!expectKey("NumParts", REPORT_BOX) || !readParts())
        return m_result;
    if (!readGroups(GROUP_ASSEMBLY, "AssemblyNumber", REPORT_FILE_NAME, "NumPartsInAssembly"))
        return m_result;
    if (!readGroups(GROUP_SUBAREA, "SubAreaNumber", REPORT_BOX, "NumPartsInSubArea"))
        return m_result;
    if (!skipOptionalPair("MappingInfo") || !readDisplacementMode() ||
        !skipOptionalPair("BaseNetStructure"))
        return m_result;
    if (!readNets() || !readTrailingKeys())
        return m_result;
    // File names become paths in the project folder.
    if (!resolvePaths())
        return m_result;
    return READ_OK;
}

bool ProjectFileReader::readParts()
{
    int count = 0;
    if (!takeCount(count))
        return false;
    // The description holds at most MAX_PARTS parts.
    if (count > MAX_PARTS)
        return formatError();
    bool isNumber = false;
    const int entityId = peekKey().toInt(&isNumber);
    if (hasToken() && isNumber) {
        m_scene.m_nextEntityId = entityId;
        ++m_position;
    }
    for (int i = 0; i < count; ++i) {
        QString name;
        QString file;
        if (!take(name) || !takeFileName(file))
            return false;
        nySceneGroup* part = new nySceneGroup(name);
        part->m_kind = GROUP_PART;
        part->m_indexInKind = i;
        if (hasToken() && m_tokens[m_position].contains(QLatin1String(".lef"))) {
            part->m_hasEdgeLines = true;
            ++m_position;
        }
        if (hasToken() && m_tokens[m_position] == QLatin1String("Free")) {
            part->m_mode = QStringLiteral("Free");
            m_scene.m_freePart = i;
            ++m_position;
        }
        if (hasToken() && m_tokens[m_position] == QLatin1String("Rigid")) {
            part->m_mode = QStringLiteral("Rigid");
            ++m_position;
        }
        m_scene.m_groups.append(part);
        m_project.partNames[i] = name;
        m_project.partFiles[i] = file;
        m_project.partCount = i + 1;
    }
    return true;
}

bool ProjectFileReader::readGroups(nySceneGroupKind kind, const char* countKey, Report countReport,
                                   const char* membersKey)
{
    int count = 0;
    if (!expectKey(countKey, countReport) || !takeCount(count))
        return false;
    if (kind == GROUP_ASSEMBLY)
        m_project.assemblyCount = count;
    else
        m_project.subAreaCount = count;
    for (int number = 0; number < count; ++number) {
        QString name;
        int memberCount = 0;
        if (!take(name) || !expectKey(membersKey, REPORT_NOTHING) || !takeCount(memberCount))
            return false;
        nySceneGroup* group = new nySceneGroup(name);
        group->m_kind = kind;
        group->m_indexInKind = number;
        const qint32 groupIndex = m_scene.m_groups.size();
        for (int k = 0; k < memberCount; ++k) {
            QString member;
            if (!take(member)) {
                delete group;
                return false;
            }
            // Only parts are members; a name of no part is skipped.
            const int memberIndex = m_scene.groupIndex(member);
            if (memberIndex < 0 || m_scene.m_groups[memberIndex]->m_kind != GROUP_PART)
                continue;
            group->m_members.append(memberIndex);
            nySceneGroup* part = m_scene.m_groups[memberIndex];
            if (kind == GROUP_ASSEMBLY)
                part->m_members.append(groupIndex);
            else
                part->m_subAreaGroups.append(groupIndex);
        }
        m_scene.m_groups.append(group);
    }
    return true;
}

bool ProjectFileReader::readDisplacementMode()
{
    QString mode;
    if (!expectKey("DispCalc", REPORT_NOTHING))
        return false;
    if (!hasToken())
        return fail(READ_FORMAT_ERROR, REPORT_NOTHING);
    mode = m_tokens[m_position++].trimmed();
    if (mode == QLatin1String("Absolute"))
        m_project.absoluteDisplacement = true;
    else if (mode == QLatin1String("Relative"))
        m_project.absoluteDisplacement = false;
    else
        return fail(READ_FORMAT_ERROR, REPORT_NOTHING);
    return true;
}

bool ProjectFileReader::readNets()
{
    m_defaultMatrixCount = m_scene.freeBodyCount();
    int netCount = 0;
    if (!expectKey("NetNumber", REPORT_BOX) || !takeCount(netCount))
        return false;
    m_project.netCount = netCount;
    for (int i = 0; i < netCount; ++i) {
        if (!expectKey("CalcNetStructure", REPORT_NOTHING) ||
            !takeFileNameInto(m_project.calcNetStructures))
            return false;
        if (peekKey() == QLatin1String("NumMatrices")) {
            ++m_position;
            if (!takeCount(m_defaultMatrixCount))
                return false;
        }
        int count = m_defaultMatrixCount;
        const bool matricesRead = m_project.absoluteDisplacement ? readAbsoluteMatrices(count)
                                                                 : readRelativeMatrices(count);
        if (!matricesRead)
            return false;
        m_scene.m_matrixCounts.append(count);
        if (!peekKey().contains(QLatin1String("InitialGap")))
            return formatError();
        ++m_position;
        if (!takeFileNameInto(m_project.initialGaps))
            return false;
        while (peekKey().contains(QLatin1String("MonitorMatrix"))) {
            ++m_position;
            if (!takeFileNameInto(m_project.monitorMatrices))
                return false;
        }
        while (peekKey().contains(QLatin1String("GravityMatrix"))) {
            ++m_position;
            if (!takeFileNameInto(m_project.gravityMatrices))
                return false;
        }
    }
    return true;
}

bool ProjectFileReader::readAbsoluteMatrices(int& count)
{
    const qint64 examined = 2 * qint64(m_defaultMatrixCount);
    for (qint64 n = 0; n < examined; ++n) {
        const QString key = peekKey();
        if (key.contains(QLatin1String("RigidityMatrix"))) {
            ++m_position;
            QString value;
            if (!take(value))
                return false;
            if (value.trimmed().contains(QLatin1String("FixedPart"))) {
                readFixedPartMarker(value.trimmed());
                --count;
                continue;
            }
            value = fileNameOfToken(value);
            if (!isPlainFileName(value))
                return formatError();
            if (value.contains(QLatin1String("_3D"))) {
                m_project.rigidityMatrices3D.append(value);
                --count;
            } else {
                m_project.rigidityMatrices.append(value);
            }
        } else if (key.contains(QLatin1String("NetFlex"))) {
            ++m_position;
            QString value;
            if (!take(value))
                return false;
            if (value.contains(QLatin1String("FixedPart")))
                continue;
            value = fileNameOfToken(value);
            if (!isPlainFileName(value))
                return formatError();
            m_project.netFlexMatrices.append(value);
        } else if (key.contains(QLatin1String("InitialGap"))) {
            break;
        } else {
            return formatError();
        }
    }
    return true;
}

bool ProjectFileReader::readRelativeMatrices(int count)
{
    // The keys are not examined: count relative files, then the net's rigidity file.
    for (int j = 0; j <= count; ++j) {
        QString key;
        if (!take(key))
            return false;
        if (!takeFileNameInto(j < count ? m_project.relativeMatrices : m_project.rigidityMatrices))
            return false;
    }
    return true;
}

bool ProjectFileReader::readFixedPartMarker(const QString& value)
{
    // "FixedPart" + part name + "_" + number: the name lies between the marker and the last "_".
    QString name = value;
    const int cut = name.lastIndexOf(QLatin1Char('_'));
    if (cut > 0)
        name.truncate(cut);
    name = name.mid(FIXED_PART_MARKER_LENGTH);
    const int groupIndex = m_scene.groupIndex(name);
    if (groupIndex < 0 || m_scene.m_groups[groupIndex]->m_kind != GROUP_PART)
        return false;
    const qint32 part = m_scene.m_groups[groupIndex]->m_indexInKind;
    if (!m_scene.m_fixedParts.contains(part))
        m_scene.m_fixedParts.append(part);
    return true;
}

bool ProjectFileReader::readTrailingKeys()
{
    m_project.fictitiousFixations.clear();
    m_project.fastenerHoleLinks.clear();
    const QVector<nyProjectFileField>& fields = projectFileFields();
    while (hasToken()) {
        const QString token = peekKey();
        ++m_position;
        const auto fileKey =
            std::find_if(fields.begin(), fields.end(), [&](const nyProjectFileField& f) {
                return f.trailing && token.contains(QLatin1String(f.key));
            });
        if (fileKey != fields.end()) {
            if (!takeFileName(m_project.*fileKey->file))
                return false;
        } else if (token.contains(QLatin1String("QuadTolerance"))) {
            QString value;
            if (!take(value))
                return false;
            // y and z are optional at the very end of the file.
            float tolerance[3] = {0.0f, 10.0f, 1.0f};
            if (!finiteReal(value, tolerance[0]))
                return false;
            for (int k = 1; k < 3 && hasToken(); ++k)
                if (!finiteReal(m_tokens[m_position++], tolerance[k]))
                    return false;
            for (int k = 0; k < 3; ++k)
                m_scene.m_quadTolerance[k] = tolerance[k];
        } else if (token.contains(QLatin1String("Stiffness"))) {
            QString value;
            float stiffness = 0.0f;
            if (!take(value) || !finiteReal(value, stiffness))
                return false;
            m_scene.m_stiffness = stiffness;
        }
    }
    return true;
}

bool ProjectFileReader::resolvePaths()
{
    const QString folder = folderOf(m_path);
    const auto prefixAll = [&](QStringList& list) {
        for (QString& name : list)
            name.prepend(folder);
    };
    const auto prefixRange = [&](QStringList& list, int first, int count) {
        for (int k = first; k < first + count && k < list.size(); ++k)
            list[k].prepend(folder);
    };
    for (int i = 0; i < m_project.partCount; ++i)
        m_project.partFiles[i].prepend(folder);
    m_project.coordinateGrid.prepend(folder);
    prefixAll(m_project.calcNetStructures);
    prefixAll(m_project.initialGaps);
    prefixAll(m_project.monitorMatrices);
    prefixAll(m_project.gravityMatrices);
    m_project.fasteningMap.prepend(folder);
    m_project.fixtureInstalled.prepend(folder);
    for (QString* optional : {&m_project.fictitiousFixations, &m_project.fastenerHoleLinks,
                              &m_project.initGapStencil, &m_project.operationStages})
        if (!optional->isEmpty())
            optional->prepend(folder);

    // Each net takes its matrix files from a running position, so nets may list different
    // numbers of them.
    int first = 0;
    for (int i = 0; i < m_scene.m_matrixCounts.size(); ++i) {
        const int count = m_scene.m_matrixCounts[i];
        if (m_project.absoluteDisplacement) {
            if (count < 0 || first + count > m_project.rigidityMatrices.size())
                return fail(READ_MISSING_FILES, REPORT_BOX);
            prefixRange(m_project.rigidityMatrices, first, count);
            prefixRange(m_project.netFlexMatrices, first, count);
            prefixRange(m_project.rigidityMatrices3D, first, count);
        } else {
            if (count < 0 || first + count > m_project.relativeMatrices.size() ||
                i >= m_project.rigidityMatrices.size())
                return fail(READ_MISSING_FILES, REPORT_BOX);
            prefixRange(m_project.relativeMatrices, first, count);
            prefixRange(m_project.rigidityMatrices, i, 1);
        }
        first += count;
    }
    return true;
}

// Lines of the project file, each ended with CR LF, in Latin-1.
class ProjectFileWriter
{
public:
    void line(const QString& text) { m_bytes += text.toLatin1() + "\r\n"; }
    // key + " = " + the file name of path; nothing when that name is empty, so that a missing
    // value never swallows the next key.
    void fileLine(const QString& key, const QString& path)
    {
        const QString name = fileNameOf(path);
        if (!name.isEmpty())
            line(key + QStringLiteral(" = ") + tokenOfFileName(name));
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The token of a matrix line: the file's name as the reader takes it back, empty for none.
QString matrixToken(const QString& path)
{
    const QString name = fileNameOf(path);
    return name.isEmpty() ? name : tokenOfFileName(name);
}

QString real(float value)
{
    return QString::fromLatin1(nyTermTextRecord::formatReal(value));
}

} // namespace

int nyNetScene::readProjectFile(const QString& path)
{
    QByteArray bytes;
    const nyTextRead read = readTextFileBytes(path, bytes);
    if (read == nyTextRead::CannotOpen) {
        setLastFailedFileName(path);
        return READ_CANNOT_OPEN;
    }
    // The writer ends every line, the last one too: text after the last line end is a file cut
    // short, whose missing keys (the stages, the links) a later save would lose for good.
    if (read == nyTextRead::ZeroByte || endsInsideALine(bytes)) {
        ProjectFileReader damaged(*this, path, QStringList());
        damaged.formatError();
        return damaged.result();
    }
    static const QRegularExpression separators(QStringLiteral("[ \t=,\n\r]+"));
    const QStringList tokens =
        QString::fromLatin1(bytes.constData(), bytes.size()).split(separators, Qt::SkipEmptyParts);
    ProjectFileReader reader(*this, path, tokens);
    return reader.read();
}

int nyNetScene::writeProjectFile(const QString& path, const QStringList& sideFiles)
{
    const nyProjectDescription& p = m_project;
    const int partCount = netPartCount();
    const auto partGroup = [this](int i) -> const nySceneGroup* {
        return i < m_groups.size() && m_groups[i]->m_kind == GROUP_PART ? m_groups[i] : nullptr;
    };
    ProjectFileWriter out;

    out.line(QString::asprintf("NumParts = %d, %d", partCount, m_nextEntityId));
    for (int i = 0; i < partCount; ++i) {
        const nySceneGroup* group = partGroup(i);
        const QString file = fileNameOf(p.partFiles[i]);
        QString text = p.partNames[i] + QLatin1Char(' ') + tokenOfFileName(file);
        if (group && group->m_hasEdgeLines) {
            // The reader knows the edge-line token by ".lef".
            QString edgeLines = file;
            edgeLines.replace(QLatin1String(".stl"), QLatin1String(".lef"));
            if (!edgeLines.contains(QLatin1String(".lef")))
                edgeLines += QLatin1String(".lef");
            text += QLatin1Char(' ') + tokenOfFileName(edgeLines);
        }
        // "Free" before "Rigid", as the reader takes them; a rigid free part carries both.
        const QString mode = group ? group->m_mode : QString();
        if (mode == QLatin1String("Free") || m_freePart == i)
            text += QLatin1String(" Free");
        if (mode == QLatin1String("Rigid"))
            text += QLatin1String(" Rigid");
        out.line(text);
    }
    out.line(QString());

    const auto groupsOfKind = [this](nySceneGroupKind kind) {
        QList<const nySceneGroup*> groups;
        for (const nySceneGroup* g : m_groups)
            if (g->m_kind == kind)
                groups.append(g);
        std::stable_sort(groups.begin(), groups.end(),
                         [](const nySceneGroup* a, const nySceneGroup* b) {
                             return a->m_indexInKind < b->m_indexInKind;
                         });
        return groups;
    };
    const auto writeGroups = [&](nySceneGroupKind kind, const char* countKey,
                                 const char* membersKey) {
        const QList<const nySceneGroup*> groups = groupsOfKind(kind);
        out.line(QString::asprintf("%s = %d", countKey, int(groups.size())));
        for (const nySceneGroup* g : groups) {
            out.line(g->m_name);
            out.line(QString::asprintf("%s = %d", membersKey, int(g->m_members.size())));
            QString members;
            for (const qint32 m : g->m_members)
                members += (m >= 0 && m < m_groups.size() ? m_groups[m]->m_name : QString()) +
                           QStringLiteral(", ");
            out.line(members);
        }
    };
    writeGroups(GROUP_ASSEMBLY, "AssemblyNumber", "NumPartsInAssembly");
    writeGroups(GROUP_SUBAREA, "SubAreaNumber", "NumPartsInSubArea");

    out.line(p.absoluteDisplacement ? QStringLiteral("DispCalc = Absolute")
                                    : QStringLiteral("DispCalc = Relative"));
    const int netCount = p.calcNetStructures.size();
    out.line(QString::asprintf("NetNumber = %d", netCount));

    const int freeBodies = freeBodyCount();
    const QString baseName = sideFiles.value(0);
    // Monitor files are shared out evenly over the nets; gravity files sit at the positions of
    // the rigidity files. What is left over goes with the last net.
    const int monitorsPerNet = netCount > 0 ? p.monitorMatrices.size() / netCount : 0;
    int first = 0;
    for (int i = 0; i < netCount; ++i) {
        const int count = m_matrixCounts.value(i, freeBodies);
        const bool lastNet = i == netCount - 1;
        out.fileLine(QStringLiteral("CalcNetStructure"), p.calcNetStructures[i]);
        QStringList matrixLines;
        if (p.absoluteDisplacement) {
            // One pass over the 2-D files and, with 3-D data, one over the 3-D files; each
            // pass lists the net's free bodies, then the fixed parts.
            int listed = 0;
            const auto pass = [&](const QStringList& files) {
                int written = 0;
                for (int j = 1; j <= count && first + j - 1 < files.size(); ++j) {
                    matrixLines << QStringLiteral("RigidityMatrix%1 = %2")
                                       .arg(j)
                                       .arg(matrixToken(files[first + j - 1]));
                    ++written;
                }
                listed += written;
                for (int k = 0; k < m_fixedParts.size(); ++k) {
                    matrixLines << QStringLiteral("RigidityMatrix%1 = FixedPart%2_%3")
                                       .arg(count + k + 1)
                                       .arg(partName(m_fixedParts[k]))
                                       .arg(i);
                    ++listed;
                }
                return written;
            };
            // Flexibility files share the positions of the free-body files.
            const int freeBodyFiles = pass(p.rigidityMatrices);
            if (!p.rigidityMatrices3D.isEmpty())
                pass(p.rigidityMatrices3D);
            for (int j = 1; j <= freeBodyFiles && first + j - 1 < p.netFlexMatrices.size(); ++j)
                matrixLines << QStringLiteral("NetFlexMatrix%1 = %2")
                                   .arg(j)
                                   .arg(matrixToken(p.netFlexMatrices[first + j - 1]));
            // The reader takes back one free-body file per listed line that is neither a
            // fixed part nor a 3-D file.
            out.line(QStringLiteral("NumMatrices = %1").arg(listed));
        } else {
            out.line(QStringLiteral("NumMatrices = %1").arg(count));
            for (int j = 1; j <= count; ++j)
                matrixLines << QStringLiteral("RigidityMatrix%1 = %2")
                                   .arg(j)
                                   .arg(matrixToken(p.relativeMatrices.value(first + j - 1)));
            matrixLines << QStringLiteral("RigidityMatrix%1 = %2")
                               .arg(count + 1)
                               .arg(matrixToken(p.rigidityMatrices.value(i)));
        }
        for (const QString& matrixLine : matrixLines)
            out.line(matrixLine);
        out.line(QStringLiteral("InitialGap = %1_initgap%2.dat").arg(baseName).arg(i));

        const int monitorEnd = lastNet ? p.monitorMatrices.size() : (i + 1) * monitorsPerNet;
        for (int k = i * monitorsPerNet; k < monitorEnd; ++k)
            out.fileLine(QStringLiteral("MonitorMatrix%1").arg(k - i * monitorsPerNet + 1),
                         p.monitorMatrices[k]);
        const int gravityEnd = lastNet ? p.gravityMatrices.size() : first + count;
        for (int k = first; k < gravityEnd && k < p.gravityMatrices.size(); ++k)
            out.fileLine(QStringLiteral("GravityMatrix%1").arg(k - first + 1),
                         p.gravityMatrices[k]);
        first += count;
    }

    out.fileLine(QStringLiteral("FasteningMap"), sideFiles.value(2));
    out.fileLine(QStringLiteral("FixtureInstalled"), sideFiles.value(1));
    if (sideFiles.size() > 3)
        out.fileLine(QStringLiteral("FastenerHoleLinks"), sideFiles[3]);
    if (!p.initGapStencil.isEmpty())
        out.fileLine(QStringLiteral("InitGapStencil"), p.initGapStencil);
    if (sideFiles.size() > 4)
        out.fileLine(QStringLiteral("OperationStages"), sideFiles[4]);
    if (fileNameOf(p.coordinateGrid).size() > 1)
        out.fileLine(QStringLiteral("CoordinateGrid"), p.coordinateGrid);
    if (!p.fictitiousFixations.isEmpty())
        out.fileLine(QStringLiteral("FictitiousFixations"), p.fictitiousFixations);
    // Before the tolerance, whose optional values would otherwise take the key as a number.
    if (m_stiffness != 0.0f)
        out.line(QStringLiteral("Stiffness = ") + real(m_stiffness));
    out.line(QStringLiteral("QuadTolerance = ") + real(m_quadTolerance[0]) + QLatin1Char(' ') +
             real(m_quadTolerance[1]) + QLatin1Char(' ') + real(m_quadTolerance[2]));

    nyAtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    if (file.write(out.bytes()) != out.bytes().size() || !file.commit())
        return 1;
    return 0;
}
