#include "fem/bdf/nyBdfReader.h"

#include "core/nyAppLog.h"
#include "core/nyAtomicFile.h"
#include "fem/bdf/nyBdfCards.h"
#include "fem/bdf/nyBdfConnectorCards.h"
#include "fem/nyFemReportSink.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

// The same names as the shared table bdfCardNames of core, as bytes for the line scan.
static const char* const kCardNames[31] = {
    "PSOLID", "PSHELL", "PROD",   "PBAR",   "PBEAM",  "PFAST",  "PBUSH",  "GRID",
    "SPOINT", "MAT1",   "MAT2",   "MAT8",   "MAT9",   "CTRIA3", "CTRIA6", "CQUAD4",
    "CQUAD8", "CROD",   "CBAR",   "CBEAM",  "CFAST",  "CBUSH",  "CTETRA", "CHEXA",
    "CPENTA", "CORD1C", "CORD1R", "CORD1S", "CORD2C", "CORD2R", "CORD2S"};

namespace {

// The card table: the 31 names of bdfCardNames, then the six cards of bucket 12.
enum : int {
    CARD_PSHELL = 1,
    CARD_PFAST = 5,
    CARD_GRID = 7,
    CARD_SPOINT = 8,
    CARD_FIRST_MATERIAL = 9,
    CARD_FIRST_ELEMENT = 13,
    CARD_LAST_SHELL = 16,
    CARD_CROD = 17,
    CARD_CBAR = 18,
    CARD_CBEAM = 19,
    CARD_CFAST = 20,
    CARD_CBUSH = 21,
    CARD_CTETRA = 22,
    CARD_CHEXA = 23,
    CARD_CPENTA = 24,
    CARD_FIRST_COORD = 25,
    CARD_CORD1S = 27,
    CARD_CORD2C = 28,
    CARD_CORD2R = 29,
    CARD_CORD2S = 30,
    CARD_RBE1 = 31,
    CARD_RBE3 = 33,
    CARD_COUNT = 37,
};

const char* const kExtraCardNames[6] = {"RBE1", "RBE2", "RBE3", "SPC1", "SPC", "MPC"};

nyBdfText cardNameAt(int card)
{
    return card < 31 ? nyBdfText(kCardNames[card]) : nyBdfText(kExtraCardNames[card - 31]);
}

int bucketOfCard(int card)
{
    if (card <= CARD_SPOINT)
        return card;
    if (card < CARD_FIRST_ELEMENT)
        return nySPEC_MATERIALS;
    if (card < CARD_FIRST_COORD)
        return nySPEC_ELEMENTS;
    if (card < 31)
        return nySPEC_COORDS;
    return nySPEC_EXTRA;
}

bool isShellCard(int card)
{
    return card >= CARD_FIRST_ELEMENT && card <= CARD_LAST_SHELL;
}

// Elements and rigid elements share one id space, as a solver numbers them.
bool hasElementId(int card)
{
    return (card >= CARD_FIRST_ELEMENT && card < CARD_FIRST_COORD) ||
           (card >= CARD_RBE1 && card <= CARD_RBE3);
}

// True when text equals word (upper-case ASCII) in any letter case.
bool equalsIgnoringCase(nyBdfText text, const char* word)
{
    const size_t length = std::strlen(word);
    return text.size() == length && qstrnicmp(text.data(), word, uint(length)) == 0;
}

// True when text begins with word (upper-case ASCII) in any letter case.
bool startsWithIgnoringCase(nyBdfText text, const char* word)
{
    const size_t length = std::strlen(word);
    return text.size() >= length && qstrnicmp(text.data(), word, uint(length)) == 0;
}

// The card-table index of a name in any letter case ("grid" is GRID), or -1.
int cardIndex(nyBdfText name)
{
    for (int card = 0; card < CARD_COUNT; ++card) {
        const nyBdfText known = cardNameAt(card);
        if (known.size() == name.size() &&
            qstrnicmp(known.data(), name.data(), uint(name.size())) == 0)
            return card;
    }
    return -1;
}

nyBdfElementAbstract* createRecord(int card)
{
    switch (card) {
    case 0:
        return new nyBdfElementPSolid;
    case 1:
        return new nyBdfElementPShell;
    case 2:
        return new nyBdfElementPRod;
    case 3:
        return new nyBdfElementPBar;
    case 4:
        return new nyBdfElementPbeam;
    case 5:
        return new nyBdfElementPFast;
    case 6:
        return new nyBdfElementPBush;
    case 7:
        return new nyBdfElementGrid;
    case 8:
        return new nyBdfElementSpoint;
    case 9:
        return new nyBdfElementMat1;
    case 10:
        return new nyBdfElementMat2;
    case 11:
        return new nyBdfElementMat8;
    case 12:
        return new nyBdfElementMat9;
    case 13:
        return new nyBdfElementTria3;
    case 14:
        return new nyBdfElementTria6;
    case 15:
        return new nyBdfElementQuad4;
    case 16:
        return new nyBdfElementQuad8;
    case 17:
        return new nyBdfElementRod;
    case 18:
        return new nyBdfElementBar;
    case 19:
        return new nyBdfElementBeam;
    case 20:
        return new nyBdfElementFast;
    case 21:
        return new nyBdfElementBush;
    case 22:
        return new nyBdfElementTetra;
    case 23:
        return new nyBdfElementHexa;
    case 24:
        return new nyBdfElementPenta;
    case 25:
        return new nyBdfElementCord1C;
    case 26:
        return new nyBdfElementCord1R;
    case 27:
        return new nyBdfElementCord1S;
    case 28:
        return new nyBdfElementCord2C;
    case 29:
        return new nyBdfElementCord2R;
    case 30:
        return new nyBdfElementCord2S;
    case 31:
        return new nyBdfElementRBE1;
    case 32:
        return new nyBdfElementRBE2;
    case 33:
        return new nyBdfElementRBE3;
    case 34:
        return new nyBdfElementSpc1;
    case 35:
        return new nyBdfElementSpc;
    case 36:
        return new nyBdfElementMpc;
    default:
        return nullptr;
    }
}

// The property card (bucket) whose map an element's property reference uses, or -1.
int propertyBucketOfElement(int card)
{
    switch (card) {
    case CARD_CTETRA:
    case CARD_CPENTA:
    case CARD_CHEXA:
        return nySPEC_PSOLID;
    case CARD_CROD:
        return nySPEC_PROD;
    case CARD_CBAR:
        return nySPEC_PBAR;
    case CARD_CBEAM:
        return nySPEC_PBEAM;
    case CARD_CBUSH:
        return nySPEC_PBUSH;
    case CARD_CFAST:
        return nySPEC_PFAST;
    default:
        return -1;
    }
}

QString latin1(nyBdfText text)
{
    return QString::fromLatin1(text.data(), int(text.size()));
}

bool containsBackslashN(nyBdfText line)
{
    return line.find("\\n") != nyBdfText::npos;
}

// The 80-character rule: a longer line is refused unless it holds a backslash and n.
bool tooLong(nyBdfText line)
{
    return line.size() > 80 && !containsBackslashN(line);
}

const nyBdfIdPair* mapData(const nyBdfIdMap& map)
{
    return map.empty() ? nullptr : map.data();
}

int mapCount(const nyBdfIdMap& map)
{
    return int(map.size());
}

struct Vec3
{
    float x, y, z;
};

Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Unit length; a vector of length 0 is left as it is.
Vec3 normalized(Vec3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f)
        return v;
    return {v.x / length, v.y / length, v.z / length};
}

// A coordinate of a record: a blank field counts as 0.
float coordinate(const nyBdfElementAbstract& record, int index)
{
    const float value = record.realField(index);
    return value == BDF_BLANK_REAL ? 0.0f : value;
}

bool isBlankOrZero(int32_t value)
{
    return value == 0 || value == BDF_BLANK_INT;
}

// The positions of kept records by their content hash, so that finding an equal record among
// those kept compares only the few that share its hash.
class RecordIndex
{
public:
    // The first position of key that same(position) accepts, or -1.
    template <typename Same> int32_t find(size_t key, Same same) const
    {
        const auto entry = m_positions.find(key);
        if (entry == m_positions.end())
            return -1;
        for (int32_t position : entry->second) {
            if (same(position))
                return position;
        }
        return -1;
    }
    void add(size_t key, int32_t position) { m_positions[key].push_back(position); }

private:
    std::unordered_map<size_t, std::vector<int32_t>> m_positions;
};

// The path that names a file however it is spelt: its canonical path, or the cleaned absolute
// path of a file that does not exist.
QString fileKey(const QString& path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : resolved;
}

// The lines of a text: each line with its start offset, CR, LF and CR LF ending it.
template <typename Visit> void forEachLine(const QByteArray& text, Visit visit)
{
    const char* data = text.constData();
    const size_t size = size_t(text.size());
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        size_t next = end;
        if (next < size) {
            ++next;
            if (data[end] == '\r' && next < size && data[next] == '\n')
                ++next;
        }
        if (!visit(nyBdfText(data + start, end - start), start, next))
            return;
        start = next;
    }
}

// A full deck's bulk data: the text after its "BEGIN BULK" line, so that executive and case
// control ("SPC = 2") are not read as cards; the whole text when there is no such line.
QByteArray bulkDataOf(const QByteArray& text)
{
    int from = -1;
    forEachLine(text, [&from](nyBdfText line, size_t, size_t next) {
        const nyBdfText trimmed = bdfTrimmed(line);
        if (trimmed.empty() || trimmed[0] == '$' || !startsWithIgnoringCase(trimmed, "BEGIN"))
            return true;
        const nyBdfText rest = trimmed.substr(5);
        if (rest.empty() || (rest[0] != ' ' && rest[0] != '\t'))
            return true;
        if (!startsWithIgnoringCase(bdfTrimmed(rest), "BULK"))
            return true;
        from = int(next);
        return false;
    });
    return from < 0 ? text : text.mid(from);
}

// Appends text with blanks to width characters.
void appendPadded(QByteArray& out, nyBdfText text, size_t width)
{
    out.append(text.data(), int(text.size()));
    if (text.size() < width)
        out.append(int(width - text.size()), ' ');
}

// Writes the lines in fixed columns. A tab advances to the next column that is a multiple of 8,
// as small-field cards written with tabs mean them. A line with a comma in its first 10
// columns is a free-field line: its comma-separated fields are placed in fixed columns (8 wide,
// 16 for a large-field card, the tenth piece as the continuation field). What has no such
// reading -- a tab in a large-field line, a free-field value longer than its field, more fields
// than a line holds -- is refused: false, with the reason and the line in error.
bool fixedColumnsOf(const QByteArray& text, QByteArray& out, QString& error)
{
    out.clear();
    out.reserve(text.size() + text.size() / 4);
    bool ok = true;
    forEachLine(text, [&](nyBdfText line, size_t start, size_t next) {
        const size_t comma = line.substr(0, std::min<size_t>(line.size(), 10)).find(',');
        const bool tab = std::memchr(line.data(), '\t', line.size()) != nullptr;
        const bool comment = !line.empty() && line[0] == '$';
        const bool include = startsWithIgnoringCase(line, "INCLUDE");
        const nyBdfText ending(text.constData() + start + line.size(), next - start - line.size());
        auto refuse = [&](const char* reason) {
            error = QLatin1String(reason) + latin1(line);
            ok = false;
            return false;
        };
        if (comment || (!tab && (comma == nyBdfText::npos || include))) {
            out.append(text.constData() + start, int(next - start));
            return true;
        }
        if (comma != nyBdfText::npos && !include) {
            std::vector<nyBdfText> pieces;
            size_t from = 0;
            for (;;) {
                const size_t to = line.find(',', from);
                pieces.push_back(bdfTrimmed(
                    line.substr(from, to == nyBdfText::npos ? nyBdfText::npos : to - from)));
                if (to == nyBdfText::npos)
                    break;
                from = to + 1;
            }
            const nyBdfText name = pieces[0];
            const size_t width = name.find('*') != nyBdfText::npos ? 16 : 8;
            const size_t perLine = 64 / width;
            if (name.size() > 8)
                return refuse("Free-field card name longer than 8 characters: ");
            if (pieces.size() > perLine + 2)
                return refuse("Free-field line with more fields than a card line holds: ");
            appendPadded(out, name, 8);
            for (size_t k = 1; k < pieces.size(); ++k) {
                // Fields 1 to perLine are data; the one after them names the continuation.
                const size_t room = k <= perLine ? width : 8;
                if (pieces[k].size() > room)
                    return refuse("Free-field value longer than its field: ");
                appendPadded(out, pieces[k], k <= perLine ? width : 0);
            }
            out.append(ending.data(), int(ending.size()));
            return true;
        }
        const size_t firstTab = line.find('\t');
        const nyBdfText nameField = line.substr(0, std::min<size_t>(firstTab, 8));
        if (nameField.find('*') != nyBdfText::npos)
            return refuse("Tab in a large-field line: ");
        size_t column = 0;
        for (char c : line) {
            if (c == '\t') {
                const size_t to = (column / 8 + 1) * 8;
                out.append(int(to - column), ' ');
                column = to;
            } else {
                out.append(c);
                ++column;
            }
        }
        out.append(ending.data(), int(ending.size()));
        return true;
    });
    return ok;
}

// The field k of a split record, trimmed; blank past the record's last field.
nyBdfText loadField(const nyBdfFieldTexts& fields, size_t k)
{
    return k < fields.size() ? bdfTrimmed(fields[k]) : nyBdfText();
}

// A positive id.
bool readLoadId(nyBdfText text, int32_t& id)
{
    int value = 0;
    if (!parseBdfInt(text, value) || value <= 0)
        return false;
    id = value;
    return true;
}

// A real; blank is 0.
bool readLoadReal(nyBdfText text, float& value)
{
    bool error = false;
    value = parseBdfReal(text, error);
    return !error;
}

// Component digits 1 to 6, each once; blank or "0" (a scalar point's) is 0.
bool readComponents(nyBdfText text, int32_t& components)
{
    components = 0;
    if (text.empty() || text == "0")
        return true;
    int seen = 0;
    for (const char c : text) {
        if (c < '1' || c > '6' || (seen & (1 << (c - '0'))))
            return false;
        seen |= 1 << (c - '0');
    }
    int value = 0;
    if (!parseBdfInt(text, value))
        return false;
    components = value;
    return true;
}

// True when no field from k on holds text.
bool blankFrom(const nyBdfFieldTexts& fields, size_t k)
{
    for (; k < fields.size(); ++k) {
        if (!bdfIsBlank(fields[k]))
            return false;
    }
    return true;
}

bool readForceCard(const nyBdfFieldTexts& fields, nyBdfForceCard& force)
{
    if (!readLoadId(loadField(fields, 1), force.setId) ||
        !readLoadId(loadField(fields, 2), force.gridId) ||
        !readLoadReal(loadField(fields, 4), force.scale) || !blankFrom(fields, 8))
        return false;
    const nyBdfText system = loadField(fields, 3);
    force.systemId = 0;
    if (!system.empty() && (!parseBdfInt(system, force.systemId) || force.systemId < 0))
        return false;
    for (size_t c = 0; c < 3; ++c) {
        if (!readLoadReal(loadField(fields, 5 + c), force.direction[c]))
            return false;
    }
    return true;
}

// SID, S, then (Si, Li) pairs up to the first blank pair; at least one pair.
bool readLoadCombination(const nyBdfFieldTexts& fields, nyBdfLoadCombination& load)
{
    if (!readLoadId(loadField(fields, 1), load.setId) || loadField(fields, 2).empty() ||
        !readLoadReal(loadField(fields, 2), load.scale))
        return false;
    size_t k = 3;
    for (; k < fields.size(); k += 2) {
        const nyBdfText scale = loadField(fields, k), set = loadField(fields, k + 1);
        if (scale.empty() && set.empty())
            break;
        std::pair<float, int32_t> term;
        if (scale.empty() || !readLoadReal(scale, term.first) || !readLoadId(set, term.second))
            return false;
        load.terms.push_back(term);
    }
    return !load.terms.empty() && blankFrom(fields, k);
}

// SID, then one or two (G, C, D) triples.
bool readSpcdCard(const nyBdfFieldTexts& fields, std::vector<nyBdfEnforcedDisplacement>& out)
{
    int32_t setId = 0;
    if (!readLoadId(loadField(fields, 1), setId) || !blankFrom(fields, 8))
        return false;
    for (size_t k = 2; k < 8; k += 3) {
        if (k == 5 && loadField(fields, 5).empty() && loadField(fields, 6).empty() &&
            loadField(fields, 7).empty())
            break;
        nyBdfEnforcedDisplacement d;
        d.setId = setId;
        if (!readLoadId(loadField(fields, k), d.gridId) ||
            !readComponents(loadField(fields, k + 1), d.components) ||
            !readLoadReal(loadField(fields, k + 2), d.value))
            return false;
        out.push_back(d);
    }
    return true;
}

} // namespace

int bdfBucketOfCard(const QString& cardName)
{
    const QByteArray name = cardName.toLatin1();
    const int card = cardIndex(nyBdfText(name.constData(), size_t(name.size())));
    return card < 0 || card >= 31 ? int(nySPEC_EXTRA) : bucketOfCard(card);
}

QStringList nyBdfReader::cardNames()
{
    QStringList names;
    for (int card = 0; card < CARD_COUNT; ++card)
        names << latin1(cardNameAt(card));
    return names;
}

// The lines of one file's text: CR, LF and CR LF end a line; a line longer than 512 characters
// arrives in pieces of at most 512.
class nyBdfReader::LineSource
{
public:
    explicit LineSource(const QByteArray& text)
        : m_data(text.constData()), m_size(size_t(text.size()))
    {
    }
    bool atEnd() const { return m_position >= m_size; }
    size_t position() const { return m_position; }
    nyBdfText readLine()
    {
        const size_t start = m_position;
        const size_t limit = std::min(m_size, start + 512);
        size_t end = start;
        while (end < limit && m_data[end] != '\n' && m_data[end] != '\r')
            ++end;
        m_position = end;
        if (end < m_size && (m_data[end] == '\n' || m_data[end] == '\r')) {
            ++m_position;
            if (m_data[end] == '\r' && m_position < m_size && m_data[m_position] == '\n')
                ++m_position;
        }
        return nyBdfText(m_data + start, end - start);
    }

private:
    const char* m_data;
    size_t m_size;
    size_t m_position = 0;
};

nyBdfReader::nyBdfReader() = default;

nyBdfReader::~nyBdfReader()
{
    clear();
}

void nyBdfReader::clear()
{
    for (nyBdfIdMap& map : m_maps)
        nyBdfIdMap().swap(map);
    for (auto& bucket : m_buckets)
        bucket.clear();
    m_partRecords.clear();
    m_partPositions.clear();
    for (nyBdfElementAbstract* record : m_allRecords)
        delete record;
    m_allRecords.clear();
    m_recordCards.clear();
    m_elementCards.clear();
    m_readRecordCount = -1;
    m_scalarPointCount = 0;
    m_errorText.clear();
    m_unrecognizedText.clear();
    m_loadTable = nyBdfLoadTable();
    m_fileList.clear();
    m_fileKeys.clear();
    m_fileReads.clear();
    m_recordFiles.clear();
    m_currentFileIndex = 0;
    m_fileCounts.clear();
    m_partGroups.clear();
}

void nyBdfReader::appendFileName(const QString& fileName)
{
    m_fileKeys.insert(fileKey(fileName), m_fileList.size());
    m_fileList << fileName;
    m_fileReads.emplace_back();
    if (m_fileList.size() > 1)
        m_fileReads.back().including = m_currentFileIndex;
}

bool nyBdfReader::bulkDataEndsIn(int file, std::vector<bool>& seen,
                                 QHash<QString, int>* limits) const
{
    // The files in a solver's order: each INCLUDE spliced where it stands, depth first. A file
    // met again (named twice, or a cycle) is passed over: had it ended the bulk data, the first
    // meeting would have ended it.
    seen[size_t(file)] = true;
    const FileRead& read = m_fileReads[size_t(file)];
    for (size_t k = 0; k < read.includes.size(); ++k) {
        const int named = read.includes[k].second;
        if (named < 0 || size_t(named) >= seen.size() || seen[size_t(named)])
            continue;
        if (bulkDataEndsIn(named, seen, limits)) {
            // The statements after this INCLUDE were read here but a solver never sees them.
            if (limits && read.includes[k].first + 1 < read.statements)
                limits->insert(fileKey(m_fileList.value(file)), int(k) + 1);
            return true;
        }
    }
    return read.ended;
}

QHash<QString, int> nyBdfReader::solverIncludeLimits() const
{
    QHash<QString, int> limits;
    std::vector<bool> seen(m_fileReads.size(), false);
    if (!m_fileReads.empty())
        bulkDataEndsIn(0, seen, &limits);
    return limits;
}

int nyBdfReader::bulkDataEndingInclude() const
{
    if (m_fileReads.empty())
        return 0;
    std::vector<bool> seen(m_fileReads.size(), false);
    seen[0] = true;
    const FileRead& read = m_fileReads[0];
    for (size_t k = 0; k < read.includes.size(); ++k) {
        const int named = read.includes[k].second;
        if (named < 0 || size_t(named) >= seen.size() || seen[size_t(named)])
            continue;
        if (bulkDataEndsIn(named, seen, nullptr))
            return int(k) + 1;
    }
    return 0;
}

QVector<QPair<int, int>> nyBdfReader::includeStatements(const QByteArray& text)
{
    QVector<QPair<int, int>> statements;
    const QByteArray bulk = bulkDataOf(text);
    const int offset = text.size() - bulk.size();
    // The name of the statement being read, while its closing quote is missing.
    QByteArray name;
    forEachLine(bulk, [&](nyBdfText line, size_t start, size_t next) {
        if (!name.isEmpty()) {
            const nyBdfText piece = bdfTrimmed(line);
            name.append(piece.data(), int(piece.size()));
        } else if (startsWithIgnoringCase(line, "INCLUDE")) {
            const nyBdfText first = bdfTrimmed(line.size() > 8 ? line.substr(8) : nyBdfText());
            name = QByteArray(first.data(), int(first.size()));
            statements.append({offset + int(start), 0});
            // A name without its opening quote is refused by the read: it is a line of its own.
            if (!name.startsWith('\''))
                name = "''";
        } else {
            return true;
        }
        statements.last().second = offset + int(next);
        if (name.size() > 1 && name.endsWith('\''))
            name.clear();
        return true;
    });
    return statements;
}

QString nyBdfReader::nextFileName()
{
    ++m_currentFileIndex;
    return m_fileList.value(m_currentFileIndex);
}

void nyBdfReader::report(const QString& text, int kind) const
{
    if (m_sink)
        m_sink->addLogString(text, kind);
}

void nyBdfReader::splitLine(nyBdfText line, nyBdfText& name, nyBdfText& continuation,
                            nyBdfText& data)
{
    continuation = line.size() > 72 ? line.substr(72) : nyBdfText();
    const nyBdfText body = line.substr(0, std::min<size_t>(line.size(), 72));
    name = body.substr(0, std::min<size_t>(body.size(), 8));
    data = body.size() > 8 ? body.substr(8) : nyBdfText();
}

bool nyBdfReader::readRecord(LineSource& lines, nyBdfText firstLine, nyBdfText& nextLine,
                             bool& hasNext, QString& error)
{
    error.clear();
    hasNext = false;
    nyBdfText name, continuation, data;
    splitLine(firstLine, name, continuation, data);
    const bool largeField = name.find('*') != nyBdfText::npos;
    m_record.clear();
    appendPadded(m_record, name, 8);
    appendPadded(m_record, data, 64);
    nyBdfText expected = bdfTrimmed(continuation);

    while (!lines.atEnd()) {
        const nyBdfText line = lines.readLine();
        if (tooLong(line)) {
            report(QStringLiteral("Incorrect line in BDF file \r\n"), 2);
            nyAppLog::appendLine(latin1(line));
            // The failing line itself, not the card before it, is what the user must mend.
            error = latin1(line);
            return false;
        }
        // A comment between a card and its continuation belongs to neither: the card goes on.
        if (!line.empty() && line[0] == '$') {
            readPartComment(line);
            continue;
        }
        if (bdfIsBlank(line)) {
            nextLine = line;
            hasNext = true;
            break;
        }
        nyBdfText lineName, lineContinuation, lineData;
        splitLine(line, lineName, lineContinuation, lineData);
        const nyBdfText dataTrimmed = bdfTrimmed(lineData);
        if (!dataTrimmed.empty() && dataTrimmed[0] == '*') {
            QByteArray message("\r\nLong record: ");
            appendPadded(message, lineName, 8);
            message.append(' ');
            appendPadded(message, lineData, 64);
            message.append("\r\n");
            nyAppLog::appendLine(QString::fromLatin1(message));
            return false;
        }
        const nyBdfText n = bdfTrimmed(lineName);
        const bool continues =
            n == expected || (n == "*" && largeField) || (n == "+" && !largeField);
        if (!continues) {
            nextLine = line;
            hasNext = true;
            break;
        }
        appendPadded(m_record, lineData, 64);
        expected = bdfTrimmed(lineContinuation);
    }
    return true;
}

bool nyBdfReader::splitFields(const QByteArray& record, nyBdfFieldTexts& fields, int& width)
{
    fields.clear();
    const nyBdfText whole = bdfTrimmed(nyBdfText(record.constData(), size_t(record.size())));
    if (whole.empty())
        return false;
    // The record keeps its "*": a failure reports it as it stands in the file.
    const char* begin = whole.data();
    const size_t size = whole.size();
    // The card name: the name field up to its "*" when it has one.
    size_t nameEnd = std::min<size_t>(size, 8);
    width = 8;
    if (begin[0] == '*') {
        nameEnd = 0;
        width = 16;
    } else {
        const size_t head = std::min<size_t>(size, 8);
        const char* star = static_cast<const char*>(std::memchr(begin, '*', head));
        if (star) {
            const size_t p = size_t(star - begin);
            for (size_t i = 0; i < p; ++i) {
                if (begin[i] == ' ')
                    return false;
            }
            // The characters after the "*" up to the eighth must be blanks (and exist).
            if (size < 8)
                return false;
            for (size_t i = p + 1; i < 8; ++i) {
                if (begin[i] != ' ')
                    return false;
            }
            nameEnd = p;
            width = 16;
        }
    }
    const nyBdfText text(begin, size);
    fields.push_back(bdfTrimmed(text.substr(0, nameEnd)));
    nyBdfText rest = size > 8 ? text.substr(8) : nyBdfText();
    const size_t w = size_t(width);
    while (!rest.empty()) {
        if (rest.size() < w) {
            const nyBdfText last = bdfTrimmed(rest);
            if (!last.empty())
                fields.push_back(last);
            break;
        }
        fields.push_back(bdfTrimmed(rest.substr(0, w)));
        rest = rest.substr(w);
        if (bdfIsBlank(rest))
            break;
    }
    return true;
}

bool nyBdfReader::readInclude(LineSource& lines, nyBdfText line)
{
    if (line.size() > 72)
        return false;
    QByteArray name;
    const nyBdfText first = bdfTrimmed(line.size() > 8 ? line.substr(8) : nyBdfText());
    name.append(first.data(), int(first.size()));
    if (name.isEmpty() || name[0] != '\'')
        return false;
    while (!(name.size() > 1 && name.endsWith('\''))) {
        if (lines.atEnd())
            break;
        const nyBdfText next = lines.readLine();
        if (next.size() > 72)
            return false;
        const nyBdfText piece = bdfTrimmed(next);
        name.append(piece.data(), int(piece.size()));
    }
    if (!(name.size() > 1 && name.endsWith('\'')))
        return false;
    QString fileName = QString::fromLatin1(name.mid(1, name.size() - 2));

    // A relative name ("mesh.bdf", "sub/mesh.bdf", "./main.bdf") lies beside the file that
    // names it, never in the program's current folder.
    const QString current = m_fileList.value(m_currentFileIndex);
    if (QDir::isRelativePath(fileName) && current.contains(QLatin1Char('/')))
        fileName = current.left(current.lastIndexOf(QLatin1Char('/')) + 1) + fileName;

    const QString key = fileKey(fileName);
    if (!m_fileKeys.contains(key))
        appendFileName(fileName);
    if (size_t(m_currentFileIndex) < m_fileReads.size()) {
        FileRead& read = m_fileReads[size_t(m_currentFileIndex)];
        read.includes.emplace_back(read.statements, m_fileKeys.value(key));
    }
    return true;
}

void nyBdfReader::readPartComment(nyBdfText line)
{
    std::vector<nyBdfText> pieces;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            pieces.push_back(line.substr(start, i - start));
    }
    if (pieces.size() < 4 || pieces[0] != "$PART")
        return;
    auto unsignedValue = [](nyBdfText text) {
        uint64_t value = 0;
        if (text.empty())
            return uint32_t(0);
        for (char c : text) {
            if (c < '0' || c > '9')
                return uint32_t(0);
            value = value * 10 + uint64_t(c - '0');
            if (value > 0xffffffffu)
                return uint32_t(0);
        }
        return uint32_t(value);
    };
    const uint32_t partId = unsignedValue(pieces[1]);
    int card = -1;
    for (int k = 0; k < BDF_PROPERTY_CARDS; ++k) {
        if (pieces[2] == kCardNames[k])
            card = k;
    }
    if (card < 0)
        return;
    const auto known = m_partPositions.emplace(partId, m_partRecords.size());
    if (known.second) {
        m_partRecords.emplace_back();
        m_partRecords.back().partId = partId;
    }
    nyBdfPartRecord& part = m_partRecords[known.first->second];
    for (size_t k = 3; k < pieces.size(); ++k)
        part.propertyIds[size_t(card)].push_back(unsignedValue(pieces[k]));
}

bool nyBdfReader::failureEnd(const QString& text)
{
    if (m_sink)
        m_sink->loadingStop();
    m_errorText = text;
    m_unrecognizedText += text;
    m_unrecognizedText += QLatin1String("\r\n");
    return false;
}

bool nyBdfReader::readLoadCard(const nyBdfFieldTexts& fields)
{
    const nyBdfText name = fields.empty() ? nyBdfText() : fields[0];
    bool read = true;
    if (equalsIgnoringCase(name, "FORCE")) {
        nyBdfForceCard force;
        read = readForceCard(fields, force);
        if (read)
            m_loadTable.forces.push_back(force);
    } else if (equalsIgnoringCase(name, "LOAD")) {
        nyBdfLoadCombination load;
        read = readLoadCombination(fields, load);
        if (read)
            m_loadTable.combinations.push_back(load);
    } else if (equalsIgnoringCase(name, "SPCD")) {
        std::vector<nyBdfEnforcedDisplacement> triples;
        read = readSpcdCard(fields, triples);
        if (read)
            m_loadTable.displacements.insert(m_loadTable.displacements.end(), triples.begin(),
                                             triples.end());
    }
    // A solver stops on a load card it cannot read; so does the deck, naming the card.
    return read;
}

bool nyBdfReader::readFile(const QByteArray& fileText)
{
    if (fileText.isEmpty()) {
        m_errorText = QStringLiteral("Empty file");
        return false;
    }
    if (m_sink)
        m_sink->loadingStart();
    m_fileCounts.emplace_back();
    std::array<int, BDF_PROPERTY_CARDS>& counts = m_fileCounts.back();
    counts.fill(0);
    // A text read without its file listed first (a test's, a fuzz target's) is still a file.
    while (m_fileReads.size() <= size_t(m_currentFileIndex))
        m_fileReads.emplace_back();
    const size_t fileIndex = size_t(m_currentFileIndex);
    // Where a solver ends this file at an INCLUDE of a file holding ENDDATA; -1 for no end.
    const int includeLimit =
        m_includeLimits.isEmpty()
            ? -1
            : m_includeLimits.value(fileKey(m_fileList.value(m_currentFileIndex)), -1);
    int includesRead = 0;

    QByteArray text = bulkDataOf(fileText);
    if (text.contains('\t') || text.contains(',')) {
        QByteArray fixed;
        QString error;
        if (!fixedColumnsOf(text, fixed, error))
            return failureEnd(error);
        text = fixed;
    }

    LineSource lines(text);
    const double size = double(text.size());
    int lastPercent = -1;
    nyBdfText pending;
    bool hasPending = false;
    while (hasPending || !lines.atEnd()) {
        if (m_sink) {
            // The bytes handled so far: up to the pending line, or all that was read.
            const size_t handled =
                hasPending ? size_t(pending.data() - text.constData()) : lines.position();
            const int percent = int(float(100.0 * double(handled) / size));
            if (percent != lastPercent) {
                m_sink->loadingSet(percent);
                lastPercent = percent;
            }
        }
        const nyBdfText line = hasPending ? pending : lines.readLine();
        hasPending = false;

        // Classification of a statement's first line.
        const nyBdfText nameField = bdfTrimmed(line.substr(0, std::min<size_t>(line.size(), 8)));
        if (nameField.find(" *") != nyBdfText::npos) {
            nyAppLog::appendLine(latin1(line));
            m_errorText.clear();
            return false;
        }
        if (tooLong(line) || std::memchr(line.data(), '\0', line.size())) {
            nyAppLog::appendLine(latin1(line));
            m_errorText = latin1(line);
            return false;
        }
        if (bdfTrimmed(line).size() < 3)
            continue;
        if (line[0] == '$') {
            readPartComment(line);
            continue;
        }
        if (startsWithIgnoringCase(line, "INCLUDE")) {
            if (!readInclude(lines, line))
                return failureEnd(latin1(line));
            ++m_fileReads[fileIndex].statements;
            if (++includesRead == includeLimit) {
                // The included file ends the bulk data, so the rest of this one is not read.
                if (!lines.atEnd())
                    report(QStringLiteral("Lines after an INCLUDE of a file that ends with "
                                          "ENDDATA are not read\r\n"),
                           2);
                break;
            }
            continue;
        }

        // A continuation line that continues no card before it (another name than the card's
        // continuation field, "+" after a large-field card, a line shifted into the name field):
        // a solver stops on it, so the read does too, naming the line.
        if (nameField.empty() || nameField[0] == '+' || nameField[0] == '*')
            return failureEnd(QStringLiteral("Continuation line that continues no card: ") +
                              latin1(line));

        QString recordError;
        if (!readRecord(lines, line, pending, hasPending, recordError)) {
            m_errorText =
                recordError.isEmpty() ? QString::fromLatin1(m_record).trimmed() : recordError;
            return false;
        }
        int width = 8;
        if (!splitFields(m_record, m_fieldTexts, width))
            return failureEnd(QString::fromLatin1(m_record).trimmed());

        const nyBdfText name = m_fieldTexts[0];
        if (equalsIgnoringCase(name, "ENDDATA")) {
            // The bulk data ends here; what follows is no part of the model.
            if (hasPending || !lines.atEnd())
                report(QStringLiteral("Lines after ENDDATA are not read\r\n"), 2);
            m_fileReads[fileIndex].ended = true;
            break;
        }
        ++m_fileReads[fileIndex].statements;
        const int card = cardIndex(name);
        if (card < 0) {
            m_unrecognizedText += QString::fromLatin1(m_record).trimmed();
            m_unrecognizedText += QLatin1String("\r\n");
            if (!readLoadCard(m_fieldTexts))
                return failureEnd(QStringLiteral("Load card not read: ") +
                                  QString::fromLatin1(m_record).trimmed());
            continue;
        }
        // A card written in lower case is read under its own name.
        m_fieldTexts[0] = cardNameAt(card);
        nyBdfElementAbstract* record = createRecord(card);
        const bool parsed = record->parse(m_fieldTexts);
        record->setFieldWidth(width);
        m_allRecords.push_back(record);
        m_recordCards.push_back(uint8_t(card));
        m_recordFiles.push_back(int(fileIndex));
        if (card < BDF_PROPERTY_CARDS)
            ++counts[size_t(card)];
        if (!parsed)
            return failureEnd(QString::fromLatin1(m_record).trimmed());
        if (card == CARD_SPOINT) {
            // Checked before the ranges are expanded, so a huge range fails at once.
            m_scalarPointCount += static_cast<const nyBdfElementSpoint*>(record)->pointCount();
            if (m_scalarPointCount > BDF_MAX_SCALAR_POINTS)
                return failureEnd(QString::fromLatin1(m_record).trimmed());
        }
    }
    if (m_sink)
        m_sink->loadingStop();
    return true;
}

bool nyBdfReader::distributeRecords()
{
    for (auto& bucket : m_buckets)
        bucket.clear();
    for (nyBdfIdMap& map : m_maps)
        map.clear();

    m_elementCards.clear();
    // A second distribution expands the SPOINT records again: drop the points made before.
    if (m_readRecordCount >= 0) {
        for (size_t i = size_t(m_readRecordCount); i < m_allRecords.size(); ++i)
            delete m_allRecords[i];
        m_allRecords.resize(size_t(m_readRecordCount));
        m_recordCards.resize(size_t(m_readRecordCount));
    }
    m_readRecordCount = qint64(m_allRecords.size());
    std::vector<nyBdfElementAbstract*> gathered[nySPEC_NUM_RECORDS];
    std::vector<nyBdfElementAbstract*> elementsById;
    // The scalar points are kept as their ids (in the map) and as one record per run of
    // consecutive ids, never as a record per point: a range of a million points costs its ids.
    nyBdfIdMap& pointMap = m_maps[nySPEC_POINT];
    int64_t pointTotal = 0;
    const size_t readRecords = m_allRecords.size();
    for (size_t i = 0; i < readRecords; ++i) {
        if (m_recordCards[i] != CARD_SPOINT)
            continue;
        // A successful read keeps the total within the limit; a card past it (left by a failed
        // read) is left out.
        const int64_t count = static_cast<const nyBdfElementSpoint*>(m_allRecords[i])->pointCount();
        if (pointTotal + count <= BDF_MAX_SCALAR_POINTS)
            pointTotal += count;
    }
    pointMap.reserve(size_t(pointTotal));
    std::vector<int32_t> pointIds;
    pointTotal = 0;
    // Every card's id (its first field: a grid, scalar point, material, property, element,
    // coordinate system or constraint set) is greater than 0, or a solver refuses the card. The
    // renumbering turns the ids of grids, scalar points, materials, properties and elements
    // into positions, so the model's builds never see them: such a card is refused here, naming
    // it, and so are the others alike.
    auto refuseId = [this](const nyBdfElementAbstract* record) {
        m_errorText = QStringLiteral("The id of a card must be greater than 0:\n") +
                      record->recordText() + QStringLiteral("\n");
        return false;
    };
    int64_t checkedPoints = 0;
    for (size_t i = 0; i < readRecords; ++i) {
        nyBdfElementAbstract* record = m_allRecords[i];
        const int card = m_recordCards[i];
        if (card == CARD_SPOINT) {
            // A card past the limit (left by a failed read) is left out below: never expanded.
            const auto* spoint = static_cast<const nyBdfElementSpoint*>(record);
            if (checkedPoints + spoint->pointCount() > BDF_MAX_SCALAR_POINTS)
                continue;
            checkedPoints += spoint->pointCount();
            pointIds.clear();
            spoint->appendPointIds(pointIds);
            if (std::any_of(pointIds.begin(), pointIds.end(), [](int32_t id) { return id <= 0; }))
                return refuseId(record);
        } else if (record->intField(0) <= 0) {
            return refuseId(record);
        }
    }
    for (size_t i = 0; i < readRecords; ++i) {
        nyBdfElementAbstract* record = m_allRecords[i];
        const int card = m_recordCards[i];
        if (card == CARD_SPOINT) {
            const auto* spoint = static_cast<const nyBdfElementSpoint*>(record);
            if (pointTotal + spoint->pointCount() > BDF_MAX_SCALAR_POINTS)
                continue;
            pointTotal += spoint->pointCount();
            pointIds.clear();
            spoint->appendPointIds(pointIds);
            for (int32_t id : pointIds)
                pointMap.push_back({id, 0});
            continue;
        }
        gathered[bucketOfCard(card)].push_back(record);
        if (bucketOfCard(card) == nySPEC_ELEMENTS)
            m_elementCards.push_back(uint8_t(card));
        if (hasElementId(card))
            elementsById.push_back(record);
    }
    // A point named twice is one point.
    std::sort(pointMap.begin(), pointMap.end(),
              [](const nyBdfIdPair& a, const nyBdfIdPair& b) { return a.oldId < b.oldId; });
    pointMap.erase(
        std::unique(pointMap.begin(), pointMap.end(),
                    [](const nyBdfIdPair& a, const nyBdfIdPair& b) { return a.oldId == b.oldId; }),
        pointMap.end());
    for (size_t k = 0; k < pointMap.size(); ++k) {
        pointMap[k].newIndex = int32_t(k);
        const bool runStart = k == 0 || int64_t(pointMap[k - 1].oldId) + 1 != pointMap[k].oldId;
        if (!runStart)
            continue;
        size_t end = k + 1;
        while (end < pointMap.size() && int64_t(pointMap[end - 1].oldId) + 1 == pointMap[end].oldId)
            ++end;
        auto* run = new nyBdfElementSpoint;
        run->m_id1.setInt(pointMap[k].oldId);
        if (end - k > 1) {
            run->m_id2.setValueKind(BDF_UNION_KEYWORD);
            run->m_id2.setKeyword(BDF_KEYWORD_THRU);
            run->m_ids[0].setInt(pointMap[end - 1].oldId);
        }
        m_buckets[nySPEC_POINT].push_back(run);
        m_allRecords.push_back(run);
        m_recordCards.push_back(uint8_t(CARD_SPOINT));
    }

    // Sorted by id through a contiguous list of (id, record), so the sort does not chase
    // pointers; stable, so equal ids keep reading order.
    auto sortById = [](std::vector<nyBdfElementAbstract*>& records) {
        std::vector<std::pair<int32_t, nyBdfElementAbstract*>> keyed;
        keyed.reserve(records.size());
        for (nyBdfElementAbstract* record : records)
            keyed.emplace_back(record->intField(0), record);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < keyed.size(); ++i)
            records[i] = keyed[i].second;
    };
    for (int k = 0; k <= nySPEC_MATERIALS; ++k) {
        std::vector<nyBdfElementAbstract*>& records = gathered[k];
        if (records.empty() || k == nySPEC_POINT)
            continue;
        sortById(records);
        if (!dropIdenticalDuplicates(records))
            return false;
        nyBdfIdMap& map = m_maps[k];
        std::vector<nyBdfElementAbstract*>& bucket = m_buckets[k];
        map.reserve(records.size());
        bucket.reserve(records.size());
        RecordIndex materials;
        for (nyBdfElementAbstract* record : records) {
            int32_t position = -1;
            if (k == nySPEC_MATERIALS) {
                // Equal materials are kept once; every id maps to the first one kept.
                const size_t key = record->hashIgnoringId();
                position = materials.find(key, [&bucket, record](int32_t j) {
                    return bucket[size_t(j)]->equalsIgnoringId(*record);
                });
                if (position < 0)
                    materials.add(key, int32_t(bucket.size()));
            }
            if (position < 0) {
                position = int32_t(bucket.size());
                bucket.push_back(record);
            }
            map.push_back({record->intField(0), position});
        }
    }

    // A grid and a scalar point are one id space to a solver, which refuses an id naming both:
    // which of the two a reference meant cannot be known.
    const nyBdfIdMap& gridMap = m_maps[nySPEC_GRID];
    for (size_t g = 0, p = 0; g < gridMap.size() && p < pointMap.size();) {
        if (gridMap[g].oldId < pointMap[p].oldId) {
            ++g;
        } else if (pointMap[p].oldId < gridMap[g].oldId) {
            ++p;
        } else {
            const int32_t id = gridMap[g].oldId;
            QString pointText;
            for (size_t i = 0; i < readRecords && pointText.isEmpty(); ++i) {
                if (m_recordCards[i] != CARD_SPOINT)
                    continue;
                pointIds.clear();
                static_cast<const nyBdfElementSpoint*>(m_allRecords[i])->appendPointIds(pointIds);
                if (std::find(pointIds.begin(), pointIds.end(), id) != pointIds.end())
                    pointText = m_allRecords[i]->recordText();
            }
            m_errorText =
                QStringLiteral("A grid and a scalar point with the same id %1:\n").arg(id) +
                m_buckets[nySPEC_GRID][size_t(gridMap[g].newIndex)]->recordText() +
                QStringLiteral("\n") + pointText + QStringLiteral("\n");
            return false;
        }
    }

    // Every element id, rigid elements included: a card written twice alike is one element,
    // two different cards of one id are refused.
    sortById(elementsById);
    const size_t before = elementsById.size();
    if (!dropIdenticalDuplicates(elementsById))
        return false;
    if (elementsById.size() != before) {
        const std::unordered_set<const nyBdfElementAbstract*> kept(elementsById.begin(),
                                                                   elementsById.end());
        std::vector<nyBdfElementAbstract*>& elements = gathered[nySPEC_ELEMENTS];
        size_t to = 0;
        for (size_t from = 0; from < elements.size(); ++from) {
            if (!kept.count(elements[from]))
                continue;
            elements[to] = elements[from];
            m_elementCards[to] = m_elementCards[from];
            ++to;
        }
        elements.resize(to);
        m_elementCards.resize(to);
        std::vector<nyBdfElementAbstract*>& extra = gathered[nySPEC_EXTRA];
        const auto isDropped = [&kept](nyBdfElementAbstract* record) {
            const QString& name = record->cardName();
            const bool rigid = name == QLatin1String("RBE1") || name == QLatin1String("RBE2") ||
                               name == QLatin1String("RBE3");
            return rigid && !kept.count(record);
        };
        extra.erase(std::remove_if(extra.begin(), extra.end(), isDropped), extra.end());
    }
    std::vector<nyBdfElementAbstract*> shells;
    for (size_t i = 0; i < elementsById.size(); ++i) {
        // elementsById is sorted by id, so the shell map is too.
        const QString& name = elementsById[i]->cardName();
        for (int card = CARD_FIRST_ELEMENT; card <= CARD_LAST_SHELL; ++card) {
            if (name == QLatin1String(kCardNames[card])) {
                shells.push_back(elementsById[i]);
                break;
            }
        }
    }
    if (!shells.empty()) {
        nyBdfIdMap& map = m_maps[10];
        map.reserve(shells.size());
        for (size_t k = 0; k < shells.size(); ++k)
            map.push_back({shells[k]->intField(0), int32_t(k)});
    }
    for (int k = nySPEC_ELEMENTS; k < nySPEC_NUM_RECORDS; ++k)
        m_buckets[k] = std::move(gathered[k]);
    return true;
}

bool nyBdfReader::dropIdenticalDuplicates(std::vector<nyBdfElementAbstract*>& sorted)
{
    size_t to = 0;
    size_t first = 0; // the first kept record of the current id
    for (size_t from = 0; from < sorted.size(); ++from) {
        nyBdfElementAbstract* record = sorted[from];
        if (to > 0 && sorted[first]->intField(0) == record->intField(0)) {
            if (sorted[first]->equalsIgnoringId(*record) &&
                record->equalsIgnoringId(*sorted[first]))
                continue;
            // Which of the two a reference meant cannot be known: the deck is refused.
            m_errorText = QStringLiteral("Cards with the same id and different values:\n") +
                          sorted[first]->recordText() + QStringLiteral("\n") +
                          record->recordText() + QStringLiteral("\n");
            return false;
        }
        first = to;
        sorted[to++] = record;
    }
    sorted.resize(to);
    return true;
}

bool nyBdfReader::renumber()
{
    if (!distributeRecords())
        return false;
    const nyBdfIdMap& gridMap = m_maps[nySPEC_GRID];
    for (nyBdfElementAbstract* grid : m_buckets[nySPEC_GRID])
        grid->renumberId(mapData(gridMap), mapCount(gridMap));

    nyBdfIdMap& pointMap = m_maps[nySPEC_POINT];
    if (!pointMap.empty()) {
        const int32_t gridCount = int32_t(m_buckets[nySPEC_GRID].size());
        for (nyBdfIdPair& entry : pointMap)
            entry.newIndex += gridCount;
        for (nyBdfElementAbstract* point : m_buckets[nySPEC_POINT])
            point->renumberId(mapData(pointMap), mapCount(pointMap));
    }

    const nyBdfIdMap& materialMap = m_maps[nySPEC_MATERIALS];
    for (nyBdfElementAbstract* material : m_buckets[nySPEC_MATERIALS])
        material->renumberId(mapData(materialMap), mapCount(materialMap));

    int32_t offset = 0;
    for (int k = 0; k < BDF_PROPERTY_CARDS; ++k) {
        nyBdfIdMap& map = m_maps[k];
        if (map.empty())
            continue;
        std::vector<nyBdfElementAbstract*>& bucket = m_buckets[k];
        if (k != nySPEC_PFAST && k != nySPEC_PBUSH) {
            for (nyBdfElementAbstract* property : bucket)
                property->renumberPropertyId(mapData(materialMap), mapCount(materialMap));
        }
        if (!m_partRecords.empty()) {
            // Equal cards of one part (or of no part) are merged. A property belongs to the
            // first part that lists its id.
            std::unordered_map<uint32_t, const nyBdfPartRecord*> partOfId;
            for (const nyBdfPartRecord& part : m_partRecords) {
                for (uint32_t id : part.propertyIds[size_t(k)])
                    partOfId.emplace(id, &part);
            }
            std::vector<nyBdfElementAbstract*> kept;
            std::vector<const nyBdfPartRecord*> keptParts;
            RecordIndex index;
            for (size_t l = 0; l < bucket.size() && l < map.size(); ++l) {
                nyBdfElementAbstract* record = bucket[l];
                const auto found = partOfId.find(uint32_t(map[l].oldId));
                const nyBdfPartRecord* part = found == partOfId.end() ? nullptr : found->second;
                const size_t key =
                    record->hashIgnoringId() ^ std::hash<const void*>()(part) * 0x9e3779b97f4a7c15u;
                int32_t position = index.find(key, [&](int32_t j) {
                    return keptParts[size_t(j)] == part &&
                           record->equalsIgnoringId(*kept[size_t(j)]);
                });
                if (position < 0) {
                    position = int32_t(kept.size());
                    kept.push_back(record);
                    keptParts.push_back(part);
                    index.add(key, position);
                }
                map[l].newIndex = position;
            }
            bucket = std::move(kept);
        }
        for (nyBdfIdPair& entry : map)
            entry.newIndex += offset;
        for (nyBdfElementAbstract* property : bucket)
            property->renumberId(mapData(map), mapCount(map));
        offset += int32_t(bucket.size());
    }

    renumberPartProperties();
    renumberElements();

    for (nyBdfElementAbstract* system : m_buckets[nySPEC_COORDS]) {
        if (system->cardName().startsWith(QLatin1String("CORD1")))
            system->renumberDefinitionGrids(mapData(gridMap), mapCount(gridMap));
    }
    // A grid in a system the reader cannot resolve has no place in the basic system: loading
    // it where its local coordinates point would put it somewhere else than a solver does.
    if (transformGridsToBasic() < 0)
        return false;
    return true;
}

void nyBdfReader::renumberPartProperties()
{
    for (nyBdfPartRecord& part : m_partRecords) {
        for (int k = 0; k < BDF_PROPERTY_CARDS; ++k) {
            const nyBdfIdMap& map = m_maps[k];
            if (map.empty())
                continue;
            for (uint32_t& id : part.propertyIds[size_t(k)])
                id = uint32_t(bdfIdMapLookup(int32_t(id), map.data(), mapCount(map)));
        }
    }
}

void nyBdfReader::renumberElements()
{
    const nyBdfIdMap& gridMap = m_maps[nySPEC_GRID];
    const nyBdfIdMap& shellMap = m_maps[10];
    const nyBdfIdMap& pshellMap = m_maps[nySPEC_PSHELL];
    int32_t next = int32_t(shellMap.size()) + 1;
    const std::vector<nyBdfElementAbstract*>& elements = m_buckets[nySPEC_ELEMENTS];
    for (size_t i = 0; i < elements.size(); ++i) {
        nyBdfElementAbstract* element = elements[i];
        const int card = m_elementCards[i];
        element->renumberNodes(mapData(gridMap), mapCount(gridMap));
        if (isShellCard(card)) {
            element->renumberId(mapData(shellMap), mapCount(shellMap));
            element->renumberPropertyId(mapData(pshellMap), mapCount(pshellMap));
            continue;
        }
        element->setId(next++);
        const int propertyBucket = propertyBucketOfElement(card);
        if (propertyBucket >= 0) {
            const nyBdfIdMap& map = m_maps[propertyBucket];
            element->renumberPropertyId(mapData(map), mapCount(map));
        }
        if (card == CARD_CFAST) {
            auto* fast = static_cast<nyBdfElementFast*>(element);
            const QString type = fast->textField(2);
            if (type == QLatin1String("PROP"))
                fast->renumberConnectedIds(mapData(pshellMap), mapCount(pshellMap));
            else if (type == QLatin1String("ELEM"))
                fast->renumberConnectedIds(mapData(shellMap), mapCount(shellMap));
        }
    }
}

int nyBdfReader::transformGridsToBasic()
{
    const std::vector<nyBdfElementAbstract*>& grids = m_buckets[nySPEC_GRID];
    // Each system id with the first system that defines it and where its definition starts: 0
    // for a CORD2, 1 or 5 for the first or second system of a CORD1 card.
    std::unordered_map<int32_t, std::pair<const nyBdfElementAbstract*, int>> definitions;
    for (const nyBdfElementAbstract* system : m_buckets[nySPEC_COORDS]) {
        if (system->cardName().startsWith(QLatin1String("CORD2"))) {
            definitions.emplace(system->intField(0), std::make_pair(system, 0));
        } else {
            definitions.emplace(system->intField(0), std::make_pair(system, 1));
            definitions.emplace(system->intField(4), std::make_pair(system, 5));
        }
    }
    int converted = 0;
    const nyBdfElementAbstract* current = nullptr;
    // The code, with the error text naming the grid and why it has no place.
    auto fail = [this, &current](int code, const QString& why) {
        m_errorText = QStringLiteral("The grid cannot be placed in the basic system (") + why +
                      QStringLiteral("):\n") + current->recordText() + QStringLiteral("\n");
        return code;
    };
    for (nyBdfElementAbstract* grid : grids) {
        current = grid;
        const int32_t cp = grid->intField(1);
        if (isBlankOrZero(cp))
            continue;

        // The first system in bucket order that defines CP.
        const auto definition = definitions.find(cp);
        if (definition == definitions.end())
            return fail(-4, QStringLiteral("no system %1 is defined").arg(cp));
        const nyBdfElementAbstract* system = definition->second.first;
        const int first = definition->second.second;
        const QString& name = system->cardName();
        const QChar type = name.at(name.size() - 1);
        // 0 rectangular, 1 cylindrical, 2 spherical
        const int kind = type == QLatin1Char('R') ? 0 : (type == QLatin1Char('C') ? 1 : 2);
        Vec3 a{}, b{}, c{};
        if (first == 0) {
            if (!isBlankOrZero(system->intField(1)))
                return fail(-3, QStringLiteral("its system %1 is given in another system, which "
                                               "the reader does not resolve")
                                    .arg(cp));
            a = {coordinate(*system, 2), coordinate(*system, 3), coordinate(*system, 4)};
            b = {coordinate(*system, 5), coordinate(*system, 6), coordinate(*system, 7)};
            c = {coordinate(*system, 8), coordinate(*system, 9), coordinate(*system, 10)};
        } else {
            Vec3 p[3];
            for (int i = 0; i < 3; ++i) {
                const int32_t number = system->intField(first + i);
                if (isBlankOrZero(number) || number < 0 || size_t(number) > grids.size())
                    return fail(-1, QStringLiteral("its system %1 is defined by a grid that does "
                                                   "not exist")
                                        .arg(cp));
                const nyBdfElementAbstract* point = grids[size_t(number) - 1];
                if (!isBlankOrZero(point->intField(1)))
                    return fail(-2, QStringLiteral("its system %1 is defined by a grid given in "
                                                   "a system of its own")
                                        .arg(cp));
                p[i] = {coordinate(*point, 2), coordinate(*point, 3), coordinate(*point, 4)};
            }
            a = p[0];
            b = p[1];
            c = p[2];
        }

        const Vec3 z = normalized(b - a);
        const Vec3 y = normalized(cross(z, c - a));
        const Vec3 x = cross(y, z);
        const float x1 = coordinate(*grid, 2);
        const float x2 = coordinate(*grid, 3);
        const float x3 = coordinate(*grid, 4);
        const float toRadians = 3.1415927f / 180.0f;
        float u, v, w; // the components along x, y, z
        if (kind == 0) {
            u = x1;
            v = x2;
            w = x3;
        } else if (kind == 1) {
            const float theta = x2 * toRadians;
            u = x1 * std::cos(theta);
            v = x1 * std::sin(theta);
            w = x3;
        } else {
            const float theta = x2 * toRadians;
            const float phi = x3 * toRadians;
            u = x1 * std::sin(theta) * std::cos(phi);
            v = x1 * std::sin(theta) * std::sin(phi);
            w = x1 * std::cos(theta);
        }
        grid->field(2)->setReal(a.x + u * x.x + v * y.x + w * z.x);
        grid->field(3)->setReal(a.y + u * x.y + v * y.y + w * z.y);
        grid->field(4)->setReal(a.z + u * x.z + v * y.z + w * z.z);
        grid->field(1)->setInt(0);
        ++converted;
    }
    return converted;
}

bool nyBdfReader::createPartGroups()
{
    const int files = int(m_fileCounts.size());
    if (files < 2)
        return false;
    report(QStringLiteral("\r\nCreate part groups:   nParts =") + QString::number(files) +
               QStringLiteral("\r\n"),
           2);
    std::array<int, BDF_PROPERTY_CARDS> before{};
    for (const auto& counts : m_fileCounts) {
        nyBdfPartGroup group;
        bool any = false;
        for (int k = 0; k < BDF_PROPERTY_CARDS; ++k) {
            const int count = counts[size_t(k)];
            if (count == 0)
                continue;
            any = true;
            const nyBdfIdMap& map = m_maps[k];
            for (int u = before[size_t(k)]; u < before[size_t(k)] + count && u < int(map.size());
                 ++u) {
                group.indices << map[size_t(u)].newIndex;
                group.ids << map[size_t(u)].oldId;
            }
            before[size_t(k)] += count;
        }
        if (!any)
            return false;
        m_partGroups.push_back(group);
    }
    return true;
}

void nyBdfReader::writeRecognizedLog(const QString& fileName) const
{
    QByteArray text(
        "Data from the finite element classes recognized during reading the input *.bdf file. "
        "Used on the verifying stage to trace the correcteness or reading procedure and the "
        "procedures of indexes renumbering\r\n\r\n");
    size_t records = 0;
    for (const auto& bucket : m_buckets)
        records += bucket.size();
    text.reserve(text.size() + int(qMin<size_t>(records * 64, 1u << 30)));
    // One buffer, written once: building a string per record made this log the slowest step
    // of a load.
    nyBdfRecordTextWriter writer;
    for (const auto& bucket : m_buckets) {
        for (const nyBdfElementAbstract* record : bucket) {
            writer.append(*record, text);
            text.append("\r\n", 2);
        }
    }
    writeFileAtomically(fileName, text);
}

void nyBdfReader::writeUnrecognizedLog() const
{
    report(QStringLiteral("Records from the the input *.bdf file, which haven't been recognized "
                          "during file reading are written to nyro.log file. Information is used "
                          "on the verifying stage to trace the correcteness of reading "
                          "procedure\r\n"),
           2);
    nyAppLog::appendLine(m_unrecognizedText);
}
