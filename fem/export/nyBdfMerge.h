#pragma once

#include "fem/model/nyBdfModel.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Bulk-data merge files: a copy of an input deck's cards up to its end (or the contact section
// an earlier merge wrote) with new cards appended, written beside the input.

// What the merge appends and where the copy of the input stops.
enum class nyBdfMergeKind {
    ContactForces,     // "_contForce.bdf"; the copy stops at the first "ENDDATA" line
    ContactConstraints // "_contact.bdf"; the copy stops at "ENDDATA" or at a contact section
};

// The comment line that opens the contact section of a constraint merge, so that merging the
// merged deck again replaces the section instead of keeping it as the deck's own cards.
extern const char* const bdfContactSectionMarker;
// The comment line that closes a contact section written before the INCLUDE within whose files
// the bulk data ends: the copy goes on after it.
extern const char* const bdfContactSectionEndMarker;

// The output name: input with its file's ".bdf" suffix (any letter case) replaced by the kind's
// suffix; folders keep their names. A file not ending in ".bdf" gets the suffix appended, so
// that the merge never writes over its input.
QString bdfMergeFileName(const QString& input, nyBdfMergeKind kind);

// The input's lines before the stop line, empty lines dropped, each ended with CR LF. The
// "ENDDATA" card stops the copy: a card line whose card name (columns 1 to 8 without "*", in
// any letter case, as the reader takes it) is the word; comments naming it are copied. A constraint
// merge also stops at the contact section an earlier one wrote: the marker line, or (before there
// was a marker) the comment "$ Multipoint Constraints of Group :" followed by the card "MPCADD 3"
// and, further on, the comment "$ MPC Constraints for Points :"; a marked section followed by the
// end marker is left out up to that marker, and the copy goes on after it. The deck's own MPCADD
// cards stay. Any line end is accepted in the input.
QByteArray bdfMergeHead(const QByteArray& input, nyBdfMergeKind kind);

// Reads input whole and replaces output by its head with cards where the bulk data still runs:
// after the head, or, when the bulk data ends within the files of an INCLUDE of the head (an
// ENDDATA there, as a mesh file written whole has), before that INCLUDE, which then ends the
// output; a constraint section goes there without its ENDDATA and closed by the end marker.
// False, nothing written, when the input cannot be read or the output cannot be written.
bool writeBdfMerge(const QString& input, const QString& output, nyBdfMergeKind kind,
                   const QByteArray& cards);
// The same with cards made from the head that the output will carry and the sets it carries,
// itself or through its INCLUDE files; false, nothing written, when makeCards fails.
bool writeBdfMerge(
    const QString& input, const QString& output, nyBdfMergeKind kind,
    const std::function<bool(const QByteArray& head, const nyBdfModel::MpcSets& carried,
                             QByteArray& cards)>& makeCards);

class nyNetScene;

// The largest id an 8-column field holds: the contact decks and the contact-zone companion
// refuse a model whose generated ids would pass it.
constexpr qint64 bdfLargestCardId = 99999999;

// The kinds of set a run deck selects apart: load sets (every load card, SPCD and LOAD share
// one id space), single-point and multipoint constraint sets.
enum class nyBdfSetKind { Load, Spc, Mpc };

// One set the contact decks write under a fixed id.
struct nyContactDeckSet
{
    const char* card;    // the card that defines the set
    int id;              // its fixed id
    bool forceDeck;      // written by the contact-force deck, else by the constraint deck
    nyBdfSetKind kind;   // the id space it shares with the model's sets
    bool selectedByRuns; // run decks (and the contact-zone companion) name the id: a model set
                         // of it refuses the deck; otherwise the deck takes a free id
};

// Every fixed set of the contact decks, in the order of the indices below; the writers take
// their ids from it and the check of the model's sets goes over it.
enum nyContactDeckSetIndex {
    CONTACT_SET_LOAD,        // LOAD 54 over the contact forces
    CONTACT_SET_FORCES,      // FORCE 1, the contact forces
    CONTACT_SET_MPCADD,      // MPCADD 3 over the model's and the new MPC sets
    CONTACT_SET_SPCADD,      // SPCADD 2 over the two SPC1 sets
    CONTACT_SET_SPC1_NORMAL, // SPC1 8, the normal component of the additional points
    CONTACT_SET_SPC1_ALL,    // SPC1 52, every component of the additional points
    CONTACT_SET_SPCD,        // SPCD 54, the enforced displacements
    CONTACT_SET_DUMMY_FORCE, // FORCE 50, the dummy force
    CONTACT_SET_COUNT
};
extern const nyContactDeckSet contactDeckSets[CONTACT_SET_COUNT];

// The ids a contact deck writes for its fixed sets (indexed as contactDeckSets) next to a model
// whose sets are used: the fixed id, or for a set no run deck names and the model uses, the
// smallest positive id of its kind that neither the model nor the deck's other sets use. False,
// with why naming the set, when the model uses a fixed id run decks select.
bool contactDeckSetIds(bool forceDeck, const QSet<int> (&used)[3], int (&ids)[CONTACT_SET_COUNT],
                       QString& why);

// The grid and scalar-point ids (sorted) of the copy a contact-constraint deck follows: while an
// instance lives, the deck checks its generated ids against these instead of the point
// projector's model, whose file may still hold the contact section that the merge replaces.
class nyContactDeckCopyIds
{
public:
    explicit nyContactDeckCopyIds(const std::vector<int32_t>& ids);
    ~nyContactDeckCopyIds();
    nyContactDeckCopyIds(const nyContactDeckCopyIds&) = delete;
    nyContactDeckCopyIds& operator=(const nyContactDeckCopyIds&) = delete;
    // The ids of the innermost living instance, or null.
    static const std::vector<int32_t>* current();

private:
    const std::vector<int32_t>* m_previous;
};

// The two merges of a contact solution into a copy of the input deck (output replaced whole).
// Forces: the head, then the scene's contact-force deck; refused (the scene's
// contactDeckRefusal() says why) when there is no force to write, a node's grid cannot be told
// or the model has the deck's load set. Constraints: the head, then (when
// there is a closed pair) the marker line and the scene's contact-constraint deck, whose
// MPCADD lists the MPC sets the head carries, itself or through its INCLUDE files, and whose
// new sets lie above every MPC and MPCADD set id of the head; the head's MPC cards are not
// written again. False, nothing written, when the input cannot be read, a card cannot be
// made or the output not written.
bool writeContactForceMerge(const nyNetScene& scene, const QString& input, const QString& output);
bool writeContactConstraintMerge(const nyNetScene& scene, const QString& input,
                                 const QString& output);
