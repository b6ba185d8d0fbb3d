#include "fem/model/nyBdfModel.h"

#include "core/nyAppSettings.h"
#include "core/nyNumberText.h"
#include "core/nyTextFile.h"
#include "fem/bdf/nyBdfCards.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/model/nyCoordSystem.h"
#include "fem/model/nyFemConnector.h"
#include "fem/model/nyFemElement.h"
#include "fem/model/nyFemGroup.h"
#include "fem/model/nyFemMaterial.h"
#include "fem/model/nyFemNode.h"
#include "fem/model/nyFemRecordFields.h"
#include "fem/nyFemReportSink.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QtEndian>

#include <algorithm>
#include <string>
#include <limits>
#include <memory>

using namespace nyFemRecord;

namespace {

constexpr int kCompressedHeader = 68;
// Deflate expands at most about 1032 to 1; a declared size beyond that is not a real stream,
// and believing it would allocate without bound.
constexpr qint64 kMaxInflateRatio = 1032;
// The largest file that one byte array holds whole, with room to spare.
constexpr qint64 kMaxFileSize = qint64(std::numeric_limits<int>::max()) - (1 << 20);

template <typename T> void deleteAll(QVector<T*>& items)
{
    qDeleteAll(items);
    items.clear();
}

// The text of a compressed file's content, or an error text in error.
QByteArray uncompressed(const QByteArray& raw, QString& error)
{
    if (raw.size() < kCompressedHeader) {
        error = QStringLiteral("Compressed file is shorter than its header\n");
        return QByteArray();
    }
    const quint32 length = qFromLittleEndian<quint32>(raw.constData() + kCompressedHeader - 4);
    const qint64 left = raw.size() - kCompressedHeader;
    if (qint64(length) > left || length < 4) {
        error = QStringLiteral("Compressed file length exceeds its data\n");
        return QByteArray();
    }
    const char* data = raw.constData() + kCompressedHeader;
    const quint32 declared = qFromBigEndian<quint32>(data);
    if (qint64(declared) > (qint64(length) - 4) * kMaxInflateRatio + 64) {
        error = QStringLiteral("Compressed file cannot be uncompressed\n");
        return QByteArray();
    }
    QByteArray text = qUncompress(reinterpret_cast<const uchar*>(data), int(length));
    if (text.isEmpty() && declared != 0) {
        error = QStringLiteral("Compressed file cannot be uncompressed\n");
        return QByteArray();
    }
    return text;
}

} // namespace

nyBdfModel::nyBdfModel(nyFemReportSink* sink) : m_view(sink) {}

nyBdfModel::~nyBdfModel()
{
    clear();
}

void nyBdfModel::clear()
{
    deleteAll(m_nodes);
    deleteAll(m_elements);
    deleteAll(m_rigidConnectors);
    deleteAll(m_mpcConnectors);
    deleteAll(m_groups);
    deleteAll(m_materials);
    deleteAll(m_coordSystems);
    m_materialIds.clear();
    m_coordSystemIds.clear();
    delete m_constraints;
    m_constraints = nullptr;
    m_constrainedIdCount = 0;
    delete m_reader;
    m_reader = nullptr;
}

QString nyBdfModel::errorText() const
{
    return m_reader ? m_reader->errorText() : QString();
}

bool nyBdfModel::fail(const QString& text)
{
    m_reader->setErrorText(text);
    return false;
}

void nyBdfModel::startLine(const QString& text)
{
    if (!m_view)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    m_view->addLogString(text + now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" (") +
                             now.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(")"),
                         1);
}

nyFemConstraints& nyBdfModel::constraintRecord()
{
    if (!m_constraints)
        m_constraints = new nyFemConstraints;
    return *m_constraints;
}

bool nyBdfModel::load(const QString& fileName)
{
    delete m_reader;
    m_reader = new nyBdfReader;
    m_reader->setReportSink(m_view);
    m_vertexMergeEpsilon =
        variantNumberOr(appSettings().value(QStringLiteral("VertexMergeEpsilon5"), 0.001), 0.001);
    if (!readFiles(fileName)) {
        if (m_view)
            m_view->addLogString(
                QStringLiteral("Error in the data file format:\n") + m_reader->errorText(), 128);
        return false;
    }
    startLine(QStringLiteral("Start reading ascii nodes at "));
    return readNodes() && readMaterials() && readGroups() && readElements() &&
           readCoordSystems() && readConstraintRecords();
}

namespace {

// One pass over a file and every file it includes; texts keeps each file's content by path, so
// that a second pass reads what the first one did.
bool readFilePass(nyBdfReader& reader, const QString& fileName, const QByteArray* firstText,
                  QHash<QString, QByteArray>& texts)
{
    reader.appendFileName(fileName);
    QString current = fileName;
    while (!current.isEmpty()) {
        QByteArray content;
        if (firstText) {
            content = *firstText;
            firstText = nullptr;
        } else if (texts.contains(current)) {
            content = texts.value(current);
        } else {
            // Only regular files: an INCLUDE naming a FIFO would hang the load and one naming a
            // device such as /dev/zero would read without end.
            QFile file(current);
            if (!openRegularFile(file)) {
                reader.setErrorText(QStringLiteral("Cannot open file ") + current +
                                    QStringLiteral("\n"));
                return false;
            }
            // A file too large for one byte array (and /proc/kcore's claimed size) is not read.
            const qint64 size = file.size();
            if (size <= kMaxFileSize)
                content = file.readAll();
            file.close();
            if (size > kMaxFileSize || content.size() != size) {
                reader.setErrorText(QStringLiteral("Cannot read file ") + current +
                                    QStringLiteral("\n"));
                return false;
            }
            if (current.contains(QLatin1String(".qz"), Qt::CaseInsensitive)) {
                QString error;
                content = uncompressed(content, error);
                if (!error.isEmpty()) {
                    reader.setErrorText(error + current + QStringLiteral("\n"));
                    return false;
                }
            }
        }
        texts.insert(current, content);
        if (!reader.readFile(content)) {
            // Some reader failures leave no text (the line went to the application log): the
            // caller still gets one.
            if (reader.errorText().isEmpty())
                reader.setErrorText(QStringLiteral("Cannot read file ") + current +
                                    QStringLiteral("\n"));
            return false;
        }
        current = reader.nextFileName();
    }
    return true;
}

// Reads a file and every file it includes into the reader, the first file's text taken from
// firstText when given (else from the disk), and ends the bulk data where a solver ends it: at
// the first ENDDATA, also one in an included file, which hides the lines after its INCLUDE and
// the files named there. The reader takes the files one after the other, so such an ENDDATA is
// known only after the read: the files are then read again, each stopping where a solver stops
// (what failed after that point is no part of the bulk data either). False, with the reader's
// error text set, at the first file that cannot be read; what was read before stays in the
// reader.
bool readFileChain(nyBdfReader& reader, const QString& fileName, const QByteArray* firstText)
{
    QHash<QString, QByteArray> texts;
    const bool read = readFilePass(reader, fileName, firstText, texts);
    const QHash<QString, int> limits = reader.solverIncludeLimits();
    if (limits.isEmpty())
        return read;
    reader.clear();
    reader.setIncludeLimits(limits);
    return readFilePass(reader, fileName, nullptr, texts);
}

// The fields of the MPCADD cards a reader read. The reader keeps no MPCADD record: its fields
// come from the unrecognised records, one per line.
// The fields of every MPCADD card as owned copies: the split fields point into a record that
// lives only for its pass of the loop.
std::vector<std::vector<std::string>> mpcAddFields(const nyBdfReader& reader)
{
    std::vector<std::vector<std::string>> cards;
    const QByteArray unrecognized = reader.unrecognizedText().toLatin1();
    for (const QPair<int, int>& range : textLineRanges(unrecognized)) {
        const QByteArray record = unrecognized.mid(range.first, range.second - range.first);
        nyBdfFieldTexts fields;
        int width = 8;
        // The card name in any letter case, as the reader takes it.
        if (nyBdfReader::splitFields(record, fields, width) && !fields.empty() &&
            fields[0].size() == 6 && qstrnicmp(fields[0].data(), "MPCADD", 6) == 0)
            cards.emplace_back(fields.begin(), fields.end());
    }
    return cards;
}

} // namespace

nyBdfModel::MpcSets nyBdfModel::mpcSetsOf(const QString& fileName, const QByteArray& text)
{
    nyBdfReader reader;
    // A file that fails half-way still gives the cards read before: they are in the text.
    readFileChain(reader, fileName, &text);
    MpcSets sets;
    for (const nyBdfElementAbstract* record : reader.allRecords()) {
        if (record->cardName() == QLatin1String("GRID"))
            sets.pointIds.push_back(record->intField(0));
        else if (record->cardName() == QLatin1String("SPOINT"))
            static_cast<const nyBdfElementSpoint*>(record)->appendPointIds(sets.pointIds);
    }
    std::sort(sets.pointIds.begin(), sets.pointIds.end());
    for (const nyBdfElementAbstract* record : reader.allRecords()) {
        if (record->cardName() != QLatin1String("MPC"))
            continue;
        std::unique_ptr<nyFemConnector> mpc(nyFemConnector::create(CONNECTOR_MPC));
        if (mpc->build(*record)) {
            sets.mpcSets.append(mpc->id());
            sets.largestId = std::max(sets.largestId, mpc->id());
        }
    }
    for (const std::vector<std::string>& fields : mpcAddFields(reader)) {
        // Every integer field counts, the MPCADD's own set and the sets it combines.
        for (size_t k = 1; k < fields.size(); ++k) {
            int id = 0;
            if (parseBdfInt(fields[k], id)) {
                sets.largestId = std::max(sets.largestId, id);
                if (k == 1)
                    sets.mpcAddIds.append(id);
            }
        }
    }
    sets.setIds = setIdsOf(reader);
    sets.endingInclude = reader.bulkDataEndingInclude();
    return sets;
}

const QVector<const char*>& nyBdfModel::loadSetCards()
{
    static const QVector<const char*> cards = {
        "FORCE", "FORCE1",  "FORCE2", "MOMENT", "MOMENT1", "MOMENT2", "PLOAD",
        "PLOAD1", "PLOAD2", "PLOAD4", "PLOADX1", "GRAV",   "ACCEL",   "ACCEL1",
        "RFORCE", "SLOAD",  "SPCD",   "LOAD",    "DEFORM"};
    return cards;
}

nyBdfModel::SetIds nyBdfModel::setIdsOf(const nyBdfReader& reader)
{
    SetIds ids;
    for (const nyBdfElementAbstract* record : reader.allRecords()) {
        const QString name = record->cardName();
        if (name == QLatin1String("SPC") || name == QLatin1String("SPC1"))
            ids.spc.insert(record->intField(0));
        else if (name == QLatin1String("MPC"))
            ids.mpc.insert(record->intField(0));
    }
    // The other cards are the reader's unrecognised records, one a line.
    const QByteArray unrecognized = reader.unrecognizedText().toLatin1();
    for (const QPair<int, int>& range : textLineRanges(unrecognized)) {
        const QByteArray record = unrecognized.mid(range.first, range.second - range.first);
        nyBdfFieldTexts fields;
        int width = 8;
        if (!nyBdfReader::splitFields(record, fields, width) || fields.size() < 2)
            continue;
        // Card names in any letter case, as a solver takes them.
        const QByteArray name = QByteArray(fields[0].data(), int(fields[0].size())).toUpper();
        int id = 0;
        // A constraint card the reader did not take (its name in lower case).
        if ((name == "SPC" || name == "SPC1" || name == "MPC") && parseBdfInt(fields[1], id)) {
            (name == "MPC" ? ids.mpc : ids.spc).insert(id);
            continue;
        }
        if (name == "SPCADD" || name == "MPCADD") {
            // The card's own set and every set it combines.
            for (size_t k = 1; k < fields.size(); ++k) {
                if (parseBdfInt(fields[k], id))
                    (name == "SPCADD" ? ids.spc : ids.mpc).insert(id);
            }
            continue;
        }
        for (const char* card : loadSetCards()) {
            if (name == card && parseBdfInt(fields[1], id))
                ids.load.insert(id);
        }
    }
    // A LOAD names the sets it combines: a set of that id joins the model's load cases.
    for (const nyBdfLoadCombination& load : reader.loadTable().combinations) {
        ids.load.insert(load.setId);
        for (const auto& term : load.terms)
            ids.load.insert(term.second);
    }
    return ids;
}

QVector<int> nyBdfModel::mpcAddIdsOf(const nyBdfReader& reader)
{
    QVector<int> ids;
    for (const std::vector<std::string>& fields : mpcAddFields(reader)) {
        int id = 0;
        if (fields.size() > 1 && parseBdfInt(fields[1], id))
            ids.append(id);
    }
    return ids;
}

bool nyBdfModel::readFiles(const QString& fileName)
{
    if (!readFileChain(*m_reader, fileName, nullptr) || !m_reader->renumber())
        return false;
    m_reader->createPartGroups();
    m_reader->writeRecognizedLog(m_recognizedLogName);
    m_reader->writeUnrecognizedLog();
    return true;
}

bool nyBdfModel::readNodes()
{
    const auto& records = m_reader->bucket(nySPEC_GRID);
    if (records.empty())
        return fail(QStringLiteral("No existing nodes found\n"));
    const int n = int(records.size());
    if (m_view)
        m_view->loadingStart();
    for (int i = 0; i < n; ++i) {
        if (m_view)
            m_view->loadingSet(int(qint64(i) * 100 / n));
        auto* node = new nyFemNode;
        m_nodes.append(node);
        if (!fillFemNode(*node, *records[size_t(i)])) {
            if (m_view)
                m_view->loadingStop();
            return fail(records[size_t(i)]->recordText());
        }
    }
    if (m_view) {
        m_view->loadingStop();
        m_view->addLogString(QStringLiteral("Read %1 nodes").arg(n), 2);
    }
    return true;
}

bool nyBdfModel::isMaterialIdFree(const nyFemMaterial* material) const
{
    return !m_materialIds.contains(material->id());
}

bool nyBdfModel::isCoordSystemIdFree(const nyCoordSystem* system) const
{
    return !m_coordSystemIds.contains(system->id());
}

bool nyBdfModel::readMaterials()
{
    const auto& records = m_reader->bucket(nySPEC_MATERIALS);
    if (records.empty())
        return fail(QStringLiteral("No materials are defined in the model\n"));
    startLine(QStringLiteral("Start reading ascii materials at "));
    const int n = int(records.size());
    if (m_view)
        m_view->loadingStart();
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        if (m_view)
            m_view->loadingSet(int(qint64(i) * 100 / n));
        const nyBdfElementAbstract& record = *records[size_t(i)];
        const QString& name = record.cardName();
        nyFemMaterial* material = nullptr;
        if (name == QLatin1String("MAT1"))
            material = new nyFemMaterial1;
        else if (name == QLatin1String("MAT2"))
            material = new nyFemMaterial2;
        else if (name == QLatin1String("MAT8"))
            material = new nyFemMaterial8;
        else if (name == QLatin1String("MAT9"))
            material = new nyFemMaterial9;
        if (!material) {
            ok = fail(QStringLiteral("Undefined record in materials found\n") + record.recordText());
            break;
        }
        if (!material->build(record)) {
            delete material;
            ok = fail(record.recordText());
            break;
        }
        const bool completes =
            name != QLatin1String("MAT1") || static_cast<nyFemMaterial1*>(material)->complete();
        // A later material of an id already kept is dropped.
        if (isMaterialIdFree(material)) {
            m_materials.append(material);
            m_materialIds.insert(material->id());
        } else {
            delete material;
        }
        if (!completes)
            ok = fail(record.recordText());
    }
    if (m_view)
        m_view->loadingStop();
    return ok;
}

bool nyBdfModel::readGroups()
{
    startLine(QStringLiteral("Start reading groups at "));
    static const int buckets[] = {nySPEC_PSOLID, nySPEC_PSHELL, nySPEC_PROD, nySPEC_PBAR,
                                  nySPEC_PBEAM,  nySPEC_PFAST,  nySPEC_PBUSH};
    bool any = false;
    for (int b = 0; b < 7; ++b) {
        const auto& records = m_reader->bucket(buckets[b]);
        const int n = int(records.size());
        if (n == 0)
            continue;
        any = true;
        if (m_view)
            m_view->loadingStart();
        for (int i = 0; i < n; ++i) {
            if (m_view)
                m_view->loadingSet(int(qint64(i) * 100 / n));
            nyFemGroup* group = nullptr;
            switch (buckets[b]) {
            case nySPEC_PSOLID: group = new nyFemGroupSolid; break;
            case nySPEC_PSHELL: group = new nyFemGroupShell; break;
            case nySPEC_PROD: group = new nyFemGroupRod; break;
            case nySPEC_PBAR: group = new nyFemGroupBar; break;
            case nySPEC_PBEAM: group = new nyFemGroupBeam; break;
            case nySPEC_PFAST: group = new nyFemGroupFast; break;
            default: group = new nyFemGroupBush; break;
            }
            m_groups.append(group);
            const nyBdfElementAbstract& record = *records[size_t(i)];
            if (!group->build(record)) {
                if (m_view) {
                    m_view->addLogString(QStringLiteral("Check fields in record: ") +
                                             record.recordText() + QStringLiteral("\r\n"),
                                         3);
                    m_view->loadingStop();
                }
                return fail(record.recordText());
            }
        }
        if (m_view)
            m_view->loadingStop();
    }
    if (!any)
        return fail(QStringLiteral("No groups defined in the model\n"));
    return true;
}

bool nyBdfModel::readElements()
{
    const auto& records = m_reader->bucket(nySPEC_ELEMENTS);
    if (records.empty())
        return fail(QStringLiteral("No elements defined in the model\n"));
    startLine(QStringLiteral("Start reading ascii elements at "));
    static const struct
    {
        const char* name;
        int32_t type;
    } kinds[] = {{"CBAR", ELEMENT_BAR},     {"CBUSH", ELEMENT_BUSH},   {"CROD", ELEMENT_ROD},
                 {"CBEAM", ELEMENT_BEAM},   {"CQUAD4", ELEMENT_QUAD4}, {"CQUAD8", ELEMENT_QUAD8},
                 {"CTRIA3", ELEMENT_TRI3},  {"CTRIA6", ELEMENT_TRI6},  {"CHEXA", ELEMENT_HEXA},
                 {"CTETRA", ELEMENT_TETRA}, {"CPENTA", ELEMENT_PENTA}, {"CFAST", ELEMENT_FAST}};
    const int n = int(records.size());
    if (m_view)
        m_view->loadingStart();
    for (int i = 0; i < n; ++i) {
        if (m_view)
            m_view->loadingSet(int(qint64(i) * 100 / n));
        const nyBdfElementAbstract& record = *records[size_t(i)];
        nyFemElement* element = nullptr;
        for (const auto& kind : kinds)
            if (record.cardName() == QLatin1String(kind.name))
                element = nyFemElement::create(kind.type);
        if (!element) {
            if (m_view)
                m_view->loadingStop();
            return fail(QStringLiteral("Undefined record in elements found\n") +
                        record.recordText());
        }
        m_elements.append(element);
        if (!element->build(record)) {
            if (m_view)
                m_view->loadingStop();
            return fail(record.recordText());
        }
    }
    if (m_view)
        m_view->loadingStop();
    return true;
}

bool nyBdfModel::coordSystemIdsDistinct() const
{
    // A CORD1 card that defines one system has no second id (-1): two such cards do not share
    // one.
    auto oneCard = [](const nyCoordSystem* s) {
        return s->type() >= 1 && s->type() <= 3 && s->secondId() > 0;
    };
    // System B clashes with an earlier system A when B's id is A's id, when B is a CORD1 pair
    // whose second id is A's id, or when A is a CORD1 pair whose second id is B's second id (B a
    // pair) or B's id (otherwise). The ids and the pairs' second ids of the systems before B
    // are kept in two sets, so each B costs three look-ups.
    QSet<int32_t> ids;
    QSet<int32_t> secondIds;
    for (const nyCoordSystem* b : m_coordSystems) {
        if (ids.contains(b->id()))
            return false;
        if (oneCard(b) && ids.contains(b->secondId()))
            return false;
        if (secondIds.contains(oneCard(b) ? b->secondId() : b->id()))
            return false;
        ids.insert(b->id());
        if (oneCard(b))
            secondIds.insert(b->secondId());
    }
    return true;
}

bool nyBdfModel::readCoordSystems()
{
    const auto& records = m_reader->bucket(nySPEC_COORDS);
    if (records.empty())
        return true;
    startLine(QStringLiteral("Start reading ascii coordinates at "));
    static const struct
    {
        const char* name;
        int32_t type;
    } kinds[] = {{"CORD1C", 1}, {"CORD1R", 2}, {"CORD1S", 3},
                 {"CORD2C", 4}, {"CORD2R", 5}, {"CORD2S", 6}};
    const int n = int(records.size());
    // The card that defined each kept system, to tell a card written twice from a clash.
    QHash<int32_t, const nyBdfElementAbstract*> definedBy;
    if (m_view)
        m_view->loadingStart();
    for (int i = 0; i < n; ++i) {
        if (m_view)
            m_view->loadingSet(int(qint64(i) * 100 / n));
        const nyBdfElementAbstract& record = *records[size_t(i)];
        nyCoordSystem* system = nullptr;
        for (const auto& kind : kinds) {
            if (record.cardName() != QLatin1String(kind.name))
                continue;
            if (kind.type <= 3)
                system = new nyCoordSystem1(kind.type);
            else
                system = new nyCoordSystem2(kind.type);
        }
        if (!system) {
            if (m_view)
                m_view->loadingStop();
            return fail(QStringLiteral("Undefined record in coordinate systems found\n") +
                        record.toText());
        }
        if (!system->build(record) || !system->gridsDefineAxes(m_nodes)) {
            delete system;
            if (m_view)
                m_view->loadingStop();
            return fail(record.recordText());
        }
        if (isCoordSystemIdFree(system)) {
            m_coordSystems.append(system);
            m_coordSystemIds.insert(system->id());
            definedBy.insert(system->id(), &record);
        } else {
            // A system written twice alike is one system; two different ones of one id are
            // refused, since which one a grid meant cannot be known.
            const nyBdfElementAbstract* first = definedBy.value(system->id());
            delete system;
            if (first && !(first->equalsIgnoringId(record) && record.equalsIgnoringId(*first))) {
                if (m_view)
                    m_view->loadingStop();
                return fail(QStringLiteral("Cards with the same id and different values:\n") +
                            first->recordText() + QStringLiteral("\n") + record.recordText() +
                            QStringLiteral("\n"));
            }
        }
    }
    if (m_view)
        m_view->loadingStop();
    if (!coordSystemIdsDistinct())
        return fail(QStringLiteral("Coordinate systems with equal indices are detected\n"));
    return true;
}

bool nyBdfModel::readConstraintRecords()
{
    startLine(QStringLiteral("Start reading ascii records at "));
    const auto& records = m_reader->bucket(nySPEC_EXTRA);
    const int n = int(records.size());
    if (m_view)
        m_view->loadingStart();
    for (int i = 0; i < n; ++i) {
        if (m_view)
            m_view->loadingSet(int(qint64(i) * 100 / n));
        const nyBdfElementAbstract& record = *records[size_t(i)];
        const QString& name = record.cardName();
        bool ok = true;
        if (name == QLatin1String("RBE1") || name == QLatin1String("RBE2") ||
            name == QLatin1String("RBE3")) {
            nyFemConnector* c = nyFemConnector::create(
                name == QLatin1String("RBE1")   ? CONNECTOR_RBE1
                : name == QLatin1String("RBE2") ? CONNECTOR_RBE2
                                                : CONNECTOR_RBE3);
            m_rigidConnectors.append(c);
            ok = c->build(record);
        } else if (name == QLatin1String("MPC")) {
            nyFemConnector* c = nyFemConnector::create(CONNECTOR_MPC);
            m_mpcConnectors.append(c);
            ok = c->build(record);
        } else if (name == QLatin1String("SPC1")) {
            ok = readSpc1(record);
        } else if (name == QLatin1String("SPC")) {
            ok = readSpc(record);
        }
        if (!ok) {
            if (m_view)
                m_view->loadingStop();
            return fail(record.recordText());
        }
    }
    if (m_view)
        m_view->loadingStop();
    return readScalarPoints();
}

namespace {

// The first entry of a map (sorted by old id) whose id is not below id.
const nyBdfIdPair* firstEntryFrom(const nyBdfIdMap& map, int64_t id)
{
    return std::lower_bound(
        map.data(), map.data() + map.size(), id,
        [](const nyBdfIdPair& entry, int64_t value) { return entry.oldId < value; });
}

// The end of the run of consecutive ids from id on (up to last) that the map holds: id itself
// when the map lacks id. Walks only the entries of the run, so a range over ids the model does
// not hold costs one search, however long it is.
int64_t heldRunEnd(const nyBdfIdMap& map, int64_t id, int64_t last)
{
    const nyBdfIdPair* const end = map.data() + map.size();
    for (const nyBdfIdPair* entry = firstEntryFrom(map, id); entry != end && id <= last; ++entry) {
        if (entry->oldId > id)
            break;
        if (entry->oldId == id) // equal ids of one map count once
            ++id;
    }
    return id;
}

bool mapHolds(const nyBdfIdMap& map, int32_t id)
{
    return bdfIdMapLookup(id, map.data(), int(map.size())) != 0;
}

} // namespace

bool nyBdfModel::readSpc1(const nyBdfElementAbstract& record)
{
    const int count = record.fieldCount();
    if (count < 3)
        return false;
    const QString components = record.textField(1).trimmed();
    const bool gridMode = components.isEmpty() || components == QLatin1String("0");
    if (!gridMode && !isComponentText(components))
        return false;

    // The card is checked whole before anything changes: its ids are counted against the
    // load's limit and must each be a grid (or, with "0" or no components, a grid or a scalar
    // point) that the model holds. The reader leaves constraint cards in file ids, so ids are
    // found through the renumbering maps.
    const nyBdfIdMap& grids = m_reader->idMap(nySPEC_GRID);
    const nyBdfIdMap& points = m_reader->idMap(nySPEC_POINT);
    auto holds = [&](int32_t id) {
        const int32_t number = bdfIdMapLookup(id, grids.data(), int(grids.size()));
        if (number >= 1 && number <= m_nodes.size())
            return true;
        return gridMode && mapHolds(points, id);
    };
    const bool thru = count > 3 && isTextField(record, 3) &&
                      record.textField(3).trimmed() == QLatin1String("THRU");
    int64_t first = 0;
    int64_t last = 0;
    int64_t ids = 0;
    if (thru) {
        first = record.intField(2);
        last = record.intField(4);
        if (count != 5 || first == 0 || last == 0 || first == BDF_BLANK_INT ||
            last == BDF_BLANK_INT || last < first)
            return false;
        ids = last - first + 1;
    } else {
        for (int i = 2; i < count; ++i) {
            if (record.intField(i) == 0)
                return false;
        }
        ids = count - 2;
    }
    if (ids > BDF_MAX_CONSTRAINED_IDS - m_constrainedIdCount)
        return false;
    if (thru) {
        for (int64_t id = first; id <= last;) {
            int64_t next = heldRunEnd(grids, id, last);
            if (gridMode && next == id)
                next = heldRunEnd(points, id, last);
            if (next == id)
                return false;
            id = next;
        }
        // Grid positions are checked once for the whole range: the grid map holds one entry
        // per node.
        if (!gridMode && int64_t(grids.size()) > m_nodes.size())
            return false;
    } else {
        for (int i = 2; i < count; ++i) {
            if (!holds(record.intField(i)))
                return false;
        }
    }
    m_constrainedIdCount += ids;

    if (gridMode) {
        QVector<int32_t>& constrained = constraintRecord().constrainedGrids;
        if (thru) {
            for (int64_t id = first; id <= last; ++id)
                constrained.append(int32_t(id));
        } else {
            for (int i = 2; i < count; ++i)
                constrained.append(record.intField(i));
        }
        return true;
    }
    int bits = 0;
    for (QChar digit : components)
        bits |= 1 << (digit.unicode() - '1');
    auto constrain = [&](int32_t id) {
        const int32_t number = bdfIdMapLookup(id, grids.data(), int(grids.size()));
        if (number >= 1 && number <= m_nodes.size())
            m_nodes[number - 1]->constraintMask |= bits;
    };
    if (!thru) {
        for (int i = 2; i < count; ++i)
            constrain(record.intField(i));
        return true;
    }
    // The range's grids are the map's entries from first to last; an id that stands more than
    // once in the map (equal GRID ids) is looked up, so it is the node every look-up gives.
    const nyBdfIdPair* const end = grids.data() + grids.size();
    for (const nyBdfIdPair* entry = firstEntryFrom(grids, first);
         entry != end && entry->oldId <= last; ++entry) {
        const bool repeated = (entry + 1 != end && entry[1].oldId == entry->oldId) ||
                              (entry != grids.data() && entry[-1].oldId == entry->oldId);
        if (!repeated)
            m_nodes[entry->newIndex]->constraintMask |= bits;
        else if (entry == grids.data() || entry[-1].oldId != entry->oldId)
            constrain(entry->oldId);
    }
    return true;
}

bool nyBdfModel::readSpc(const nyBdfElementAbstract& record)
{
    const QStringList pieces =
        record.toText().split(QRegExp(QStringLiteral("[\t ]")), Qt::SkipEmptyParts);
    const int triples = pieces.size() == 5 ? 1 : 2;
    nyFemConstraints& c = constraintRecord();
    for (int t = 0; t < triples; ++t) {
        const int g = 1 + 3 * t;
        const QString componentText = record.textField(g + 1).trimmed();
        if (isBlank(record, g)) {
            if (t == 0)
                return false;
            if (!componentText.isEmpty() || !isBlank(record, g + 2))
                return false;
            c.entries.append(nySpcEntry{0, 0, 0.0f});
            return true;
        }
        const int32_t grid = record.intField(g);
        if (grid <= 0)
            return false;
        if (!componentText.isEmpty() && componentText != QLatin1String("0") &&
            !isComponentText(componentText))
            return false;
        bool numeric = false;
        const int32_t components = componentText.isEmpty() ? 0 : componentText.toInt(&numeric);
        if (!componentText.isEmpty() && !numeric)
            return false;
        c.entries.append(nySpcEntry{grid, components, record.realField(g + 2)});
    }
    return true;
}

bool nyBdfModel::readScalarPoints()
{
    const auto& records = m_reader->bucket(nySPEC_POINT);
    if (records.empty())
        return true;
    nyFemConstraints& c = constraintRecord();
    const int32_t first = records.front()->intField(0);
    // A failure names the card, like every other failing record.
    if (first <= 0 || first == BDF_BLANK_INT)
        return fail(records.front()->recordText());
    c.firstScalarPoint = first;
    // The bucket holds runs of points; the map one entry per point.
    const int64_t points = int64_t(m_reader->idMap(nySPEC_POINT).size());
    if (points > 1)
        c.lastScalarPoint = int32_t(first + points - 1);
    return true;
}
