#pragma once

#include "core/nyV3d.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <vector>

class QIODevice;

// Type codes of the monitor-point kinds, as stored in files and records.
enum nyMonitorPointType { MP_NODE = 0, MP_3D = 1, MP_2D = 2, MP_ROD = 3, MP_BAR = 4, MP_BEAM = 5 };

// Number of monitor-point kinds (type codes 0 to 5).
constexpr int monitorPointTypeCount = 6;

// Result 37 of appendMonitorPoint: a type code outside 0 to 5.
constexpr int monitorPointUnknownType = 37;

// A named result point of a finite-element kind whose result components are weighted sums over
// the net nodes of one part.
class nyMonitorPointAbstract
{
public:
    explicit nyMonitorPointAbstract(int type) : m_type(type) {}
    virtual ~nyMonitorPointAbstract() = default;
    nyMonitorPointAbstract(const nyMonitorPointAbstract&) = delete;
    nyMonitorPointAbstract& operator=(const nyMonitorPointAbstract&) = delete;

    // Sets component value i to the number i, so that a point not yet computed shows its
    // component numbers.
    virtual void fillValueIndices() = 0;

    // Type code (nyMonitorPointType).
    qint32 m_type;
    // Name; "NA" at creation.
    QString m_name = QStringLiteral("NA");
    // Id; only the binary record carries it.
    qint32 m_id = -1;
    // Weights of the point, node-major: weight (i * component count + k) belongs to node i of
    // the part and component k.
    QVector<float> m_params;
    // Set for the point clicked in the workspace's Monitor tree; drawn in another colour.
    bool m_highlighted = false;
    // Part index whose net nodes feed the point; -1 when unset.
    qint32 m_part = -1;
    // Position, for drawing and the report.
    nyV3d m_position{0.0f, 0.0f, 0.0f};
};

// The common part of the six kinds: the component values and the binary record.
class nyMonitorPointBase : public nyMonitorPointAbstract
{
public:
    // A point of the type with valueCount components, all values 0.
    nyMonitorPointBase(int type, int valueCount);
    ~nyMonitorPointBase() override = default;

    void fillValueIndices() override = 0;

    // Writes the binary record: int32 type, int32 id, the name in 32 bytes (at most 31 Latin-1
    // characters, zero-padded), int32 weight count, the weights as float32, uint8
    // highlighted, int32 part, then the component values as float32. False when the device
    // takes fewer bytes.
    bool write(QIODevice* device) const;
    // Reads a record written by write into this point: the type code, id, name (up to the
    // first zero byte), weights, highlighted flag, part and this point's own number of values.
    // False, and the point unchanged, when the record is short or its weight count does not fit
    // what remains of the device.
    bool read(QIODevice* device);

    // Component count of the kind.
    qint32 m_valueCount;
    // "CalcNetNumNodes" of the file that last set the point; -1 at creation.
    qint32 m_netNodeCount = -1;
    // The current component values, m_valueCount of them.
    std::vector<float> m_values;

protected:
    void fillIndices();
};

// A result point at a finite-element node: translations, rotations, reactions and moments.
class nyMonitorPointNode : public nyMonitorPointBase
{
public:
    nyMonitorPointNode();
    void fillValueIndices() override { fillIndices(); }
};

// A result point of a solid element: stresses and strains with principal values and axes.
class nyMonitorPoint3D : public nyMonitorPointBase
{
public:
    nyMonitorPoint3D();
    void fillValueIndices() override { fillIndices(); }
};

// A result point of a shell element: stresses and strains on both faces A and B.
class nyMonitorPoint2D : public nyMonitorPointBase
{
public:
    nyMonitorPoint2D();
    void fillValueIndices() override { fillIndices(); }
};

// A result point of a rod element: axial and torsional stress and strain.
class nyMonitorPointRod : public nyMonitorPointBase
{
public:
    nyMonitorPointRod();
    void fillValueIndices() override { fillIndices(); }
};

// A result point of a bar element: axial force and strain, normal stress and strain extremes.
class nyMonitorPointBar : public nyMonitorPointBase
{
public:
    nyMonitorPointBar();
    void fillValueIndices() override { fillIndices(); }
};

// A result point of a beam element: normal stress and strain extremes at A and B.
class nyMonitorPointBeam : public nyMonitorPointBase
{
public:
    nyMonitorPointBeam();
    void fillValueIndices() override { fillIndices(); }
};

// The monitor points of one net, owned by the list's holder, in the order first read.
using nyMonitorPointList = QVector<nyMonitorPointBase*>;

// The type name of a type code 0 to 5 ("MP_NODE" ... "MP_BEAM"); empty for any other code.
QString monitorPointTypeName(int type);
// Number of result components of a kind; 0 for an unknown type code.
int monitorPointComponentCount(int type);
// The name of component i of a kind; empty for an unknown type code or component.
QString monitorPointComponentName(int type, int i);
// A new point of the kind; null for an unknown type code.
nyMonitorPointBase* createMonitorPoint(int type);
// Creates a point of the kind and appends it to the list: 0; 37, with nothing appended, for an
// unknown type code.
int appendMonitorPoint(nyMonitorPointList& points, int type);
// The first point of the list whose name equals name exactly; null when none.
nyMonitorPointBase* findMonitorPoint(const nyMonitorPointList& points, const QString& name);
// Deletes every point of the list and leaves it empty.
void deleteMonitorPoints(nyMonitorPointList& points);
// As deleteMonitorPoints, and releases the list's storage.
void destroyMonitorPointList(nyMonitorPointList& points);
