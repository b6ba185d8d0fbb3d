#pragma once

#include "fem/bdf/nyBdfElementAbstract.h"
#include "fem/bdf/nyBdfIdMap.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class nyFemReportSink;

// The buckets into which the reader sorts its card records.
enum nyBdfBucket : int {
    nySPEC_PSOLID = 0,
    nySPEC_PSHELL = 1,
    nySPEC_PROD = 2,
    nySPEC_PBAR = 3,
    nySPEC_PBEAM = 4,
    nySPEC_PFAST = 5,
    nySPEC_PBUSH = 6,
    nySPEC_GRID = 7,
    nySPEC_POINT = 8,
    nySPEC_MATERIALS = 9,
    nySPEC_ELEMENTS = 10,
    nySPEC_COORDS = 11,
    nySPEC_EXTRA = 12,
    nySPEC_NUM_RECORDS = 13,
};

// The most scalar points one load may name, over all SPOINT cards: each costs an entry of the
// scalar-point map, so a single "SPOINT 1 THRU 2000000000" line would otherwise ask for
// gigabytes. A card that goes beyond it fails the read like a card that cannot be parsed.
constexpr int64_t BDF_MAX_SCALAR_POINTS = int64_t(1) << 20;

// The seven property cards, in the order of their buckets.
constexpr int BDF_PROPERTY_CARDS = 7;
// The 31 card names whose index decides a record's bucket: 0 to 6 the property cards, 7 GRID,
// 8 SPOINT, 9 to 12 the materials, 13 to 24 the elements (13 to 16 the shells), 25 to 30 the
// coordinate systems.
// The bucket of a card name (nySPEC_EXTRA for a name outside bdfCardNames).
int bdfBucketOfCard(const QString& cardName);

// A part of the model named by "$PART" comments: its id and the property ids of each property
// card that belong to it.
struct nyBdfPartRecord
{
    uint32_t partId = 0;
    std::array<std::vector<uint32_t>, BDF_PROPERTY_CARDS> propertyIds;
};

// The properties of one file read: their renumbered indices and their ids as read.
struct nyBdfPartGroup
{
    QVector<int> indices;
    QVector<int> ids;
};

// The load cards of a deck: FORCE, LOAD and SPCD as read, ids as they stand in the file. They
// change no part of the mesh, so the reader keeps them beside its buckets; a deck that holds
// them loads as it would without them (each stays in the unrecognised text as well).
struct nyBdfForceCard
{
    int32_t setId = 0;
    int32_t gridId = 0;
    int32_t systemId = 0; // blank 0
    float scale = 0.0f;
    std::array<float, 3> direction{{0.0f, 0.0f, 0.0f}};
};

// A LOAD card: the set it defines, its overall scale and each (scale, load set) pair.
struct nyBdfLoadCombination
{
    int32_t setId = 0;
    float scale = 0.0f;
    std::vector<std::pair<float, int32_t>> terms;
};

// One (grid, components, value) triple of an SPCD card.
struct nyBdfEnforcedDisplacement
{
    int32_t setId = 0;
    int32_t gridId = 0;
    int32_t components = 0; // the component digits as a decimal number
    float value = 0.0f;
};

struct nyBdfLoadTable
{
    std::vector<nyBdfForceCard> forces;
    std::vector<nyBdfLoadCombination> combinations;
    std::vector<nyBdfEnforcedDisplacement> displacements;
};

// The Nastran bulk-data reader: reads fixed-column cards (small and large fields, continuation
// lines, INCLUDE, "$PART"), makes one card record per known card, sorts the records into
// buckets and renumbers every identifier the model uses into dense 1-based numbers.
class nyBdfReader
{
public:
    nyBdfReader();
    ~nyBdfReader();

    // Frees every record, map and list; the reader is empty again.
    void clear();
    // Where log lines and progress go; null (the default) reports nothing.
    void setReportSink(nyFemReportSink* sink) { m_sink = sink; }

    // Reads every statement of one file's text; false on the first failure, with errorText()
    // saying which line or record failed. The loader appends the file's path first.
    bool readFile(const QByteArray& text);
    // Adds a file to read (the loader's own file first).
    void appendFileName(const QString& fileName);
    // Moves to the next file of the list; its name, or empty when there is none.
    QString nextFileName();
    QString includeFileName(int index) const { return m_fileList.value(index); }
    const QStringList& fileList() const { return m_fileList; }
    int currentFileIndex() const { return m_currentFileIndex; }
    // The reader takes the files one after the other, a solver splices each included file where
    // its INCLUDE stands, and both end the bulk data at the first ENDDATA, also one inside an
    // included file. Where such an ENDDATA cuts off statements that this read took (the lines
    // after an INCLUDE, files named after it), the files a solver stops reading early, each
    // with the number of its INCLUDE statements after which it stops (by fileKey); empty when
    // the read took no more than a solver reads.
    QHash<QString, int> solverIncludeLimits() const;
    // The number (from 1) of the INCLUDE statement of the first file within whose files a
    // solver's bulk data ends (an ENDDATA in the file it names, or in one that file includes);
    // 0 when the bulk data does not end inside an INCLUDE of the first file.
    int bulkDataEndingInclude() const;
    // The INCLUDE statements of a file's text as the reader takes them (in its bulk data, a line
    // starting with the word in any letter case, with the lines its quoted name runs over):
    // each as the offsets of its first character and of the line after it.
    static QVector<QPair<int, int>> includeStatements(const QByteArray& text);
    // Makes each named file end after that many INCLUDE statements, as a solver ends it; kept
    // over clear(), so that a second read of the same files stops where a solver stops.
    void setIncludeLimits(const QHash<QString, int>& limits) { m_includeLimits = limits; }
    // The index in fileList() of the file each record of allRecords() was read from.
    int recordFileIndex(size_t record) const
    {
        return record < m_recordFiles.size() ? m_recordFiles[record] : -1;
    }
    // The index of the file whose INCLUDE first named file index, -1 for the first file.
    int includingFileIndex(int index) const
    {
        return index >= 0 && size_t(index) < m_fileReads.size()
                   ? m_fileReads[size_t(index)].including
                   : -1;
    }

    QString errorText() const { return m_errorText; }
    void setErrorText(const QString& text) { m_errorText = text; }
    // Every record whose card name is not known, each followed by CR LF.
    const QString& unrecognizedText() const { return m_unrecognizedText; }

    // Sorts the records into the buckets and builds the id maps. Cards of one id map that share
    // an id are read as one when they are equal, and refused (false, errorText naming both)
    // when they differ; a GRID and a scalar point of one id are refused alike. The scalar points go
    // into their map once each (a point named twice is one point) and into their bucket as one
    // SPOINT record per run of consecutive ids: a single point, or a THRU range.
    bool distributeRecords();
    // Distributes, renumbers grids, scalar points, materials, properties and elements, and moves
    // GRIDs given in a local system into the basic system; false when the distribution refuses
    // the cards or a GRID's system cannot be resolved (errorText says why).
    bool renumber();
    // Replaces the property ids of the part records by property numbers.
    void renumberPartProperties();
    // Moves GRIDs with a CP into the basic system: the number moved, or -1 (a CORD1 grid
    // reference 0 or blank), -2 (a CORD1 grid with a CP of its own), -3 (a CORD2 with a
    // reference system), -4 (no system defines the CP), errorText then naming the grid.
    int transformGridsToBasic();
    // One property group per file read (at least two files); false otherwise.
    bool createPartGroups();
    // Writes every bucket's records in fixed columns (the loader passes "Recognized_BDF.log",
    // made in the current folder); nothing when the file cannot be written.
    void writeRecognizedLog(const QString& fileName) const;
    // Reports the unrecognised records: one log line through the sink, the text to the
    // application log.
    void writeUnrecognizedLog() const;

    // Every card name the reader makes a record of, in the order of its card table.
    static QStringList cardNames();

    const std::vector<nyBdfElementAbstract*>& bucket(int index) const { return m_buckets[index]; }
    const std::vector<nyBdfElementAbstract*>& allRecords() const { return m_allRecords; }
    // Map k (0 to 9) of bucket k, map 10 of the shell elements; empty when it does not exist.
    const nyBdfIdMap& idMap(int index) const { return m_maps[index]; }
    const std::vector<nyBdfPartRecord>& partRecords() const { return m_partRecords; }
    // The FORCE, LOAD and SPCD cards read, in reading order over every file. A card of those
    // names whose fields a solver would refuse is left out of it, with a log line naming it.
    const nyBdfLoadTable& loadTable() const { return m_loadTable; }
    const std::vector<nyBdfPartGroup>& partGroups() const { return m_partGroups; }

    // The lexical layer, public for its callers and tests.
    // Cuts a line into its name field (columns 1-8), data field (9-72, 64 columns) and
    // continuation field (73 on); a short line counts as padded with blanks to 72.
    static void splitLine(nyBdfText line, nyBdfText& name, nyBdfText& continuation,
                          nyBdfText& data);
    // Cuts a logical record into its card name (without the "*" that marks large fields) and
    // field texts, views into record, which stays as it is; false for an empty record or a
    // misplaced "*".
    static bool splitFields(const QByteArray& record, nyBdfFieldTexts& fields, int& width);
    // Adds a "$PART" comment's property ids to its part record.
    void readPartComment(nyBdfText line);

private:
    class LineSource;
    bool readRecord(LineSource& lines, nyBdfText firstLine, nyBdfText& nextLine, bool& hasNext,
                    QString& error);
    bool readInclude(LineSource& lines, nyBdfText line);
    // Whether a solver's bulk data ends in file (read, or through the files it includes, none
    // of them seen before); with limits, notes where each file it passes through stops.
    bool bulkDataEndsIn(int file, std::vector<bool>& seen, QHash<QString, int>* limits) const;
    bool failureEnd(const QString& text);
    void report(const QString& text, int kind) const;
    void renumberElements();
    // Drops each record equal to an earlier one of the same id from a list sorted by id; false
    // (errorText naming both cards) for two records of one id that differ.
    bool dropIdenticalDuplicates(std::vector<nyBdfElementAbstract*>& sorted);
    // Takes the split fields of an unrecognised record into the load table when it is a load
    // card; a load card it cannot read is reported.
    bool readLoadCard(const nyBdfFieldTexts& fields);

    nyFemReportSink* m_sink = nullptr;
    std::vector<std::array<int, BDF_PROPERTY_CARDS>> m_fileCounts;
    std::vector<nyBdfPartGroup> m_partGroups;
    QString m_unrecognizedText;
    QString m_errorText;
    QStringList m_fileList;
    // The resolved path of every file of m_fileList: an INCLUDE of a file already listed is not
    // read again, so a cycle ends, and the check costs one look-up per INCLUDE.
    QHash<QString, int> m_fileKeys;
    int m_currentFileIndex = 0;
    // What the read took of each file of m_fileList: the file that first included it (-1 for
    // the first), its INCLUDE statements in their order (the number of statements before each,
    // the file index it names), its statements (cards and INCLUDEs) and whether it ended at an
    // ENDDATA card.
    struct FileRead
    {
        int including = -1;
        std::vector<std::pair<int, int>> includes;
        int statements = 0;
        bool ended = false;
    };
    std::vector<FileRead> m_fileReads;
    QHash<QString, int> m_includeLimits;
    std::vector<nyBdfElementAbstract*> m_allRecords;
    // The file index of each record of m_allRecords (-1 for the scalar-point runs made later).
    std::vector<int> m_recordFiles;
    // The card-table index of each record of m_allRecords.
    std::vector<uint8_t> m_recordCards;
    // The card-table index of each record of the element bucket.
    std::vector<uint8_t> m_elementCards;
    // The scalar points that the SPOINT cards read so far name.
    int64_t m_scalarPointCount = 0;
    // The number of records read when the first distribution made its single points; -1 before.
    qint64 m_readRecordCount = -1;
    nyBdfLoadTable m_loadTable;
    nyBdfIdMap m_maps[11];
    std::vector<nyBdfElementAbstract*> m_buckets[nySPEC_NUM_RECORDS];
    std::vector<nyBdfPartRecord> m_partRecords;
    // The position in m_partRecords of each part id.
    std::unordered_map<uint32_t, size_t> m_partPositions;
    // The logical record being assembled (reused between records).
    QByteArray m_record;
    nyBdfFieldTexts m_fieldTexts;
};
