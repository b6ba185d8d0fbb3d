#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUndoCommand>

#include <memory>
#include <vector>

class nyFixtureTerm;
class nyNetScene;

// What a project keeps of its fastening choices outside the installed fixtures, by value: the
// fixture library's entries in order, the default fastener of each hole size (the fastener-hole
// links) and the default fastener name each hole took from its link.
class nyLibraryImage
{
public:
    explicit nyLibraryImage(const nyNetScene& scene);
    ~nyLibraryImage();
    nyLibraryImage(const nyLibraryImage&) = delete;
    nyLibraryImage& operator=(const nyLibraryImage&) = delete;

    // Gives scene this image's library entries, link names and hole names (links and holes
    // beyond the image's are left alone).
    void apply(nyNetScene& scene) const;
    // The script lines that take a scene holding from to this image: SetLibraryEntry for each
    // entry that differs or is new, SetLibrarySize when entries go, SetDefaultFastener for each
    // link whose name, or whose holes' names, differ.
    QStringList linesFrom(const nyLibraryImage& from) const;

    // Every value an entry keeps, to the bit, and the names.
    bool operator==(const nyLibraryImage& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const nyLibraryImage& other) const { return m_bytes != other.m_bytes; }

private:
    std::vector<std::unique_ptr<nyFixtureTerm>> m_entries;
    QVector<QByteArray> m_entryBytes; // per entry, for the comparisons
    QStringList m_linkNames;
    QVector<QStringList> m_linkHoleNames; // per link: its holes' default fastener names
    QStringList m_holeNames;              // per hole of the scene
    QByteArray m_bytes;
};

// A change of the fixture library or of the default fasteners made in their dialogs, already
// made when pushed: its first redo only writes the lines; undo gives back the image before,
// redo the image after, each with the lines that replay it.
class nyCommandFixtureLibrary : public QUndoCommand
{
public:
    nyCommandFixtureLibrary(const QString& text, std::shared_ptr<nyLibraryImage> before,
                            std::shared_ptr<nyLibraryImage> after);
    void undo() override;
    void redo() override;

private:
    void put(const nyLibraryImage& from, const nyLibraryImage& to) const;

    std::shared_ptr<nyLibraryImage> m_before;
    std::shared_ptr<nyLibraryImage> m_after;
    bool m_done = true; // the dialog made the change
};
