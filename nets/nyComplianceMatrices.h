#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

class nyCalcNet;
class nyDenseMatrix;
class nyQuadraticProblem;

// The compliance data of a net's contact problems: the stiffness ("rigidity") matrix files of
// its parts, binary (the name contains ".bnr") or text, the factor caches in the data folder's
// "calc_tmp", and the flexibility matrices (the inverse stiffness blocks) from files, their
// cache or an inversion. The problem set calls these for each net when a project is loaded.

// Part marks of a stiffness block: the free part's and the rigid part's.
constexpr int stiffnessMarkNone = 0;
constexpr int stiffnessMarkFree = 1;
constexpr int stiffnessMarkRigid = 2;

// Results of the stiffness readers.
constexpr int stiffnessCannotRead = 1; // missing file, or sizes that do not match the net
// A text file whose first line is not a node count, whose counts the file cannot hold, with a
// value that is no finite number, or with fewer values than the block has.
constexpr int stiffnessBadHeader = 3;

// True when the stiffness list from position first on holds 3-D matrices (the name contains
// "_3D.").
bool stiffnessListIs3d(const QStringList& files, int first);

// The block size of a binary stiffness file: N without the 3-D flag; with it 3 N when D is 3,
// else D. In 64 bits, so that 3 N of any header is exact.
qint64 stiffnessBlockSize(qint32 nodeCount, qint32 dofs, bool threeD);

// Reads one stiffness file into a new n x n matrix (owned by the caller) and its part mark.
// A block larger than maxSize is refused (stiffnessCannotRead) before it is allocated, as is a
// file shorter than its header promises; so is a value that is no finite number. 0 on
// success, else stiffnessCannotRead or stiffnessBadHeader; matrix is then null.
int readStiffnessFile(const QString& path, bool threeD, int maxSize, nyDenseMatrix*& matrix,
                      int& mark);

// Why the last readNetRigidityMatrices failed when one block is not positive definite: "the
// stiffness matrix of part "<name>" in net <g> is not positive definite" (its file is then
// currentFileName); empty after any other outcome.
QString stiffnessRefusal();

// Reads files first .. end - 1 into the net's primal problem P (of the list's 3-D flag) as its
// blocks, checks their total size against the net's computed unknowns, loads the cached
// initial factors or builds and caches them, stores the warm-start state and sizes the
// solution and load vectors. marks receives each block's part mark. 0, stiffnessCannotRead
// (also when the blocks cannot be factorised: the vectors then stay empty) or
// stiffnessBadHeader; a failing file's name goes to currentFileName.
int readNetRigidityMatrices(nyQuadraticProblem* problem, const nyCalcNet& net, int first, int end,
                            const QStringList& files, std::vector<int>& marks);

// The flexibility cache file of block k of net g: cache folder + "/flex" k "_" g, and "_3D".
QString flexibilityCachePath(int block, int netIndex, bool threeD);

// The stamp file of the caches of net g beside them: cache folder + "/_init_stamp_" + the
// net's tag (net 2: _init_stamp_2_ and _init_stamp_2_3D_).
QString cacheStampPath(int netIndex, bool threeD);
// What identifies the present version of each file: one line per file with its size,
// modification time, inode, device and path.
QByteArray sourceFilesStamp(const QStringList& files);
// Keeps the caches of net g (factors, dual and relative Hessians and factors, flexibility
// caches of blockCount blocks) when the stamp stored beside them equals stamp, and returns
// true; otherwise removes them and the stored stamp, so that they are built afresh from the
// matrices, and returns false.
bool discardStaleCaches(int netIndex, bool threeD, int blockCount, const QByteArray& stamp);
// Stores the stamp of the files the net's caches were built from; false when it cannot be
// written (the caches are then rebuilt by the next load).
bool writeCacheStamp(int netIndex, bool threeD, const QByteArray& stamp);

// The flexibility matrix of every block of the primal problem P, in block order: from the
// listed file files[first + k] when its length is n n + 1 float64 values, all finite, that
// invert the stiffness block (K F x = x for a probe vector x, relative tolerance), else from
// the cache when it passes the same test, else the inverse of the stiffness block (logged
// and cached). When an inversion fails
// the failure is logged, nothing is returned (empty) and ok is false: the net then gets no
// dual or relative problem. The caller owns the matrices. unreadListed (when given) gets each
// listed file that was named but could not be taken.
std::vector<nyDenseMatrix*> netFlexibilityMatrices(const nyQuadraticProblem& problem, int first,
                                                   const QStringList& files, bool& ok,
                                                   QStringList* unreadListed = nullptr);
