/*
 * Maps net indices onto the owned base and further nets, and picks the current net: the first
 * active further net in order-list order, else the base net.
 */
#include "nets/nyMultinet.h"

#include "nets/nyCalcNet.h"

nyMultinet::~nyMultinet()
{
    delete m_baseNet;
    m_baseNet = nullptr;
    qDeleteAll(m_nets);
    m_nets.clear();
    m_order.clear();
}

nyCalcNet* nyMultinet::net(int index) const
{
    if (index == 0)
        return m_baseNet;
    // Index 1 is m_nets[0], so the valid range ends at m_nets.size().
    if (index >= 1 && index <= m_nets.size())
        return m_nets[index - 1];
    return nullptr;
}

int nyMultinet::firstActiveOrderPosition() const
{
    for (int i = 0; i < m_order.size(); ++i) {
        const int position = m_order[i];
        if (position >= 0 && position < m_nets.size() && m_nets[position] &&
            m_nets[position]->m_active)
            return i;
    }
    return -1;
}

nyCalcNet* nyMultinet::currentNet() const
{
    const int i = firstActiveOrderPosition();
    // firstActiveOrderPosition already range-checked m_order[i], so this lookup stays in bounds.
    return i >= 0 ? m_nets[m_order[i]] : m_baseNet;
}

int nyMultinet::currentNetNumber() const
{
    // With no active net, -1 becomes 0.
    return firstActiveOrderPosition() + 1;
}

void nyMultinet::appendNet(nyCalcNet* net)
{
    m_nets.append(net);
}

void nyMultinet::resetOrder()
{
    m_order.clear();
    for (int i = 0; i < m_nets.size(); ++i)
        m_order.append(i);
}
