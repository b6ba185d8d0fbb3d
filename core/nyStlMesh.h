#pragma once

#include "core/nyBoundingBox.h"
#include "core/nyV3d.h"

#include <QString>
#include <QtGlobal>
#include <memory>

// One triangle of an STL mesh.
struct nyStlFacet
{
    // Facet normal as stored in the file.
    nyV3d normal;
    // The corners in file order.
    nyV3d vertices[3];
    // Attribute word of the binary record, exactly as stored; 0 for facets read from ASCII.
    quint16 attribute;
    // One normal per corner, each a copy of normal.
    nyV3d vertexNormals[3];
};

// A triangle mesh read from an ASCII or binary STL file. The binary reader loads the whole file
// into memory and parses it there; the ASCII reader parses line by line as it reads, so that it
// holds one line and the facets found. Result codes of the readers: 0 read, 1 the file cannot be
// opened, 2 no memory for the contents or the facets, 3 fewer bytes read than the file's size, 4
// format error (also a file cut short or a facet count that does not fit the file).
class nyStlMesh
{
public:
    // No facets, a header of 80 zero bytes and an empty box.
    nyStlMesh();

    // Reads an ASCII STL file (first line skipped, seven-line facet blocks, "endsolid" ends).
    int readAscii(const QString& fileName);
    // Reads a binary STL file whose header begins "STLE" or "STL ".
    int readBinary(const QString& fileName);
    // Frees the facets and sets facetCount to 0.
    void release();
    // Extends box by the three vertices of every facet; never shrinks it.
    void computeBoundingBox();
    // Copies each facet's normal into its three vertex normals.
    void setVertexNormals();

    // Number of facets in facets.
    qint32 facetCount = 0;
    // The facets; null when there are none.
    std::unique_ptr<nyStlFacet[]> facets;
    // Copy of the binary file's header; the ASCII reader leaves it unchanged.
    char header[80];
    // Extended by every vertex read; never reset by the readers.
    nyBoundingBox box;

private:
    // Replaces the facets by a new array of count places; false (and no facets) when the memory
    // cannot be obtained.
    bool allocateFacets(qint64 count);
};
