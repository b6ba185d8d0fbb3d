#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <cstdint>
#include <vector>

class nyBdfElementAbstract;
class nyBdfReader;
class nyCoordSystem;
class nyFemConnector;
class nyFemElement;
class nyFemGroup;
class nyFemMaterial;
class nyFemReportSink;
struct nyFemNode;

// One SPC triple: grid, component digits as a decimal number (0 for none), enforced value
// (blank -999999).
struct nySpcEntry
{
    int32_t grid = 0;
    int32_t components = 0;
    float value = 0.0f;
};

// The most grid and scalar-point ids that the SPC1 cards of one load may name together, over
// both of their modes (a THRU range counts every id in it): a card that would pass it fails the
// load. Component digits cost a mask change per id and "0" an entry of 4 bytes, so a deck of a
// few kilobytes cannot ask for gigabytes by repeating a range over a large model.
constexpr int64_t BDF_MAX_CONSTRAINED_IDS = int64_t(1) << 24;

// The single-point constraints of the model.
struct nyFemConstraints
{
    int32_t firstScalarPoint = 0;
    int32_t lastScalarPoint = 0;
    // Grids of SPC1 cards whose component is "0" or empty.
    QVector<int32_t> constrainedGrids;
    QVector<nySpcEntry> entries;
};

// The finite-element model read from a Nastran bulk-data file, with the reader that read it
// (its renumbering maps and file list are read by the model's users).
class nyBdfModel : public QObject
{
    Q_OBJECT

public:
    // Log lines and progress go to the sink (not owned); null reports nothing.
    explicit nyBdfModel(nyFemReportSink* sink = nullptr);
    ~nyBdfModel() override;

    void clear();
    // Reads the file and its includes and builds the model; true when every stage succeeded.
    // On failure the reader's error text says why.
    bool load(const QString& fileName);

    bool readFiles(const QString& fileName);
    // The set ids a deck's cards define or name, by the case-control selection each answers
    // to: load sets (the load cards, SPCD and LOAD, with the sets a LOAD combines), single-point
    // constraint sets (SPC, SPC1, SPCADD with the sets it combines) and multipoint ones (MPC,
    // MPCADD with the sets it combines).
    struct SetIds
    {
        QSet<int> load;
        QSet<int> spc;
        QSet<int> mpc;
    };
    static SetIds setIdsOf(const nyBdfReader& reader);
    // The cards whose first field is the id of the load set they belong to (names in upper
    // case), which setIdsOf counts as load sets.
    static const QVector<const char*>& loadSetCards();
    // The multipoint-constraint sets of text read as the file fileName (its INCLUDE names
    // resolved beside it) and of every file it includes: what a copy of that text carries.
    struct MpcSets
    {
        QVector<int> mpcSets; // the set id of each MPC card, in reading order
        int largestId = 0;    // the largest set id of any MPC card and any MPCADD field
        std::vector<int32_t> pointIds; // every GRID and SPOINT id, sorted
        QVector<int> mpcAddIds;        // the own set id of each MPCADD card
        SetIds setIds;                 // every set id of the text and its files
        // The INCLUDE statement of the text (from 1) within whose files a solver's bulk data
        // ends, 0 when none does (nyBdfReader::bulkDataEndingInclude).
        int endingInclude = 0;
    };
    static MpcSets mpcSetsOf(const QString& fileName, const QByteArray& text);
    // The own set ids of the MPCADD cards a reader read.
    static QVector<int> mpcAddIdsOf(const nyBdfReader& reader);
    bool readNodes();
    bool readMaterials();
    bool readGroups();
    bool readElements();
    bool readCoordSystems();
    bool readConstraintRecords();
    bool readSpc1(const nyBdfElementAbstract& record);
    bool readSpc(const nyBdfElementAbstract& record);
    bool readScalarPoints();
    bool isMaterialIdFree(const nyFemMaterial* material) const;
    bool isCoordSystemIdFree(const nyCoordSystem* system) const;
    bool coordSystemIdsDistinct() const;

    const QVector<nyFemNode*>& nodes() const { return m_nodes; }
    const QVector<nyFemElement*>& elements() const { return m_elements; }
    const QVector<nyFemConnector*>& rigidConnectors() const { return m_rigidConnectors; }
    const QVector<nyFemGroup*>& groups() const { return m_groups; }
    const QVector<nyFemMaterial*>& materials() const { return m_materials; }
    const QVector<nyCoordSystem*>& coordSystems() const { return m_coordSystems; }
    const nyFemConstraints* constraints() const { return m_constraints; }
    const QVector<nyFemConnector*>& mpcConnectors() const { return m_mpcConnectors; }
    nyBdfReader* reader() const { return m_reader; }
    // The vertex-merge tolerance of the settings ("VertexMergeEpsilon5", default 0.001) as the
    // last load read it; nothing uses it yet.
    double vertexMergeEpsilon() const { return m_vertexMergeEpsilon; }
    // Where a load writes its recognised-records log: "Recognized_BDF.log" in the current
    // folder unless a caller (the fuzz targets) names another file.
    void setRecognizedLogName(const QString& fileName) { m_recognizedLogName = fileName; }
    // The reader's error text, empty without a reader.
    QString errorText() const;

signals:
    void changed();

private:
    bool fail(const QString& text);
    void startLine(const QString& text);
    nyFemConstraints& constraintRecord();

    nyFemReportSink* m_view;
    QVector<nyFemNode*> m_nodes;
    QVector<nyFemElement*> m_elements;
    QVector<nyFemConnector*> m_rigidConnectors;
    QVector<nyFemGroup*> m_groups;
    QVector<nyFemMaterial*> m_materials;
    QVector<nyCoordSystem*> m_coordSystems;
    nyFemConstraints* m_constraints = nullptr;
    QVector<nyFemConnector*> m_mpcConnectors;
    // The ids of m_materials and of m_coordSystems, so that the duplicate checks of a load are
    // look-ups rather than scans.
    QSet<int32_t> m_materialIds;
    QSet<int32_t> m_coordSystemIds;
    nyBdfReader* m_reader = nullptr;
    // The ids that the SPC1 cards of the load named so far (BDF_MAX_CONSTRAINED_IDS at most).
    int64_t m_constrainedIdCount = 0;
    double m_vertexMergeEpsilon = 0.001;
    QString m_recognizedLogName = QStringLiteral("Recognized_BDF.log");
};
