#pragma once

#include <QVector>
#include <QtGlobal>

class nyCalcNet;
class nyNetModel;

// Holder of all computation nets of a project: the base net (index 0) and the further nets
// (index i at m_nets[i - 1]), with the order list in which the further nets are visited. Owns
// every net. The solve operations of the nets are added elsewhere.
class nyMultinet
{
public:
    explicit nyMultinet(nyNetModel* scene = nullptr) : m_scene(scene) {}
    nyMultinet(const nyMultinet&) = delete;
    nyMultinet& operator=(const nyMultinet&) = delete;
    // Deletes the base net and every further net and empties the lists.
    ~nyMultinet();

    // The net of a net index: 0 the base net, 1 .. count of m_nets a further net; null for
    // any other index.
    nyCalcNet* net(int index) const;
    // m_nets[m_order[i]]; i must be valid.
    nyCalcNet* orderedNet(int i) const { return m_nets.at(m_order.at(i)); }
    // The first further net, in order-list order, that is active; the base net when none is.
    nyCalcNet* currentNet() const;
    // The 1-based position in the order list of the first active further net; 0 when no
    // further net is active (the base net is then the current net).
    int currentNetNumber() const;
    // Appends a further net and takes ownership of it.
    void appendNet(nyCalcNet* net);
    // Fills the order list with 0, 1, ..., n - 1 for the n further nets.
    void resetOrder();

    // Owned base net (index 0); null until loaded.
    nyCalcNet* m_baseNet = nullptr;
    // Owned further nets in load order; element i has index i + 1.
    QVector<nyCalcNet*> m_nets;
    // Order list: positions in m_nets.
    QVector<qint32> m_order;
    // Owning scene's net side; not owned.
    nyNetModel* m_scene = nullptr;
    // Index of the net whose monitor points are loaded.
    qint32 m_monitorNet = 0;
    // Number of the next computed-gap output.
    qint32 m_runCounter = 0;

private:
    // Position in the order list of the first active further net; -1 when none.
    int firstActiveOrderPosition() const;
};
