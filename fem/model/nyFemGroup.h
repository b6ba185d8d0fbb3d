#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>

class QIODevice;
class nyBdfElementAbstract;

// The property-group kinds, by card.
enum nyFemGroupType : int32_t {
    GROUP_FAST = 1,  // PFAST
    GROUP_SHELL = 2, // PSHELL
    GROUP_SOLID = 3, // PSOLID
    GROUP_ROD = 4,   // PROD
    GROUP_BAR = 5,   // PBAR
    GROUP_BEAM = 6,  // PBEAM
    GROUP_BUSH = 7,  // PBUSH
};

// A property group of the finite-element model: a name "Group%02d" of its id, integer parameters
// (material ids, -1 when not given) and real parameters (0 when not given). Fields of the card
// record are numbered from 0, the property id.
class nyFemGroup
{
public:
    virtual ~nyFemGroup();

    // The first integer parameter.
    virtual int32_t materialId() const;
    // Sets the first integer parameter.
    virtual void setMaterialId(int32_t id);
    // Builds the group from its card record; false when a check fails.
    virtual bool build(const nyBdfElementAbstract& record) = 0;
    // The little-endian record: type, name, id, integers, reals, two further fields and the
    // kind's additions.
    virtual bool writeBinary(QIODevice* out) const;
    // Reads the record after its type; false for an empty name, an id not above 0, counts other
    // than the group's own, or a short read.
    virtual bool readBinary(QIODevice* in);
    // Appends the property card with its CR LF (nothing for Beam and Fast).
    virtual void writeCard(QByteArray& out) const = 0;

    int32_t type() const { return m_type; }
    const QString& name() const { return m_name; }
    int32_t id() const { return m_id; }
    const QVector<int32_t>& integers() const { return m_integers; }
    const QVector<float>& reals() const { return m_reals; }

protected:
    nyFemGroup(int32_t type, int integerCount, int realCount);
    // Checks field 0 (greater than 0) and takes it as the id and name.
    bool buildId(const nyBdfElementAbstract& record);

    int32_t m_type;
    QString m_name;
    int32_t m_id = 0;
    QVector<int32_t> m_integers;
    QVector<float> m_reals;
    int32_t m_further[2] = {-1, -1};
};

class nyFemGroupFast : public nyFemGroup
{
public:
    nyFemGroupFast();
    int32_t materialId() const override { return noValue(); }
    void setMaterialId(int32_t) override {}
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;
    void writeCard(QByteArray&) const override {}
    int32_t noValue() const { return -1; }
    int32_t mcid() const { return m_mcid; }
    int32_t mflag() const { return m_mflag; }

private:
    int32_t m_mcid = 0;
    int32_t m_mflag = 0;
};

class nyFemGroupShell : public nyFemGroup
{
public:
    nyFemGroupShell();
    bool build(const nyBdfElementAbstract& record) override;
    void writeCard(QByteArray& out) const override;
};

class nyFemGroupSolid : public nyFemGroup
{
public:
    nyFemGroupSolid();
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;
    void writeCard(QByteArray& out) const override;
    int32_t cordm() const { return m_cordm; }

private:
    int32_t m_cordm = -1;
};

class nyFemGroupRod : public nyFemGroup
{
public:
    nyFemGroupRod();
    bool build(const nyBdfElementAbstract& record) override;
    void writeCard(QByteArray& out) const override;
};

class nyFemGroupBar : public nyFemGroup
{
public:
    nyFemGroupBar();
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;
    void writeCard(QByteArray& out) const override;
    // The number of reals up to the last one given.
    int32_t valueCount() const { return m_valueCount; }

private:
    int32_t m_valueCount = 0;
};

class nyFemGroupBeam : public nyFemGroup
{
public:
    nyFemGroupBeam();
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;
    void writeCard(QByteArray&) const override {}
    int32_t so() const { return m_so; }
    int32_t valueCount() const { return m_valueCount; }

private:
    int32_t m_so = 0;
    int32_t m_valueCount = 0;
};

class nyFemGroupBush : public nyFemGroup
{
public:
    nyFemGroupBush();
    bool build(const nyBdfElementAbstract& record) override;
    bool writeBinary(QIODevice* out) const override;
    bool readBinary(QIODevice* in) override;
    void writeCard(QByteArray& out) const override;
    int32_t valueCount() const { return m_valueCount; }

private:
    int32_t m_valueCount = 0;
};
