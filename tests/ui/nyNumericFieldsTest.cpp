// Every field of the edit dialogs that takes a number, found by walking the dialogs' widgets,
// keeps the model finite whatever is typed, in the C and in a German number format: after OK,
// and after a save and a reopening of the project, which must still open.

#include "ui/nyWinDialogClampUpdate.h"
#include "ui/nyWinDialogFFEUpdate.h"
#include "ui/nyWinDialogHoleUpdate.h"
#include "ui/nyWinDialogLibrary.h"
#include "ui/nyWinDialogProbeUpdate.h"

#include "nyNumberFields.h"
#include "nyNumberFormatScope.h"
#include "nyUiProjectFixture.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFiniteValues.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"

#include <QDialog>
#include <QLineEdit>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Fields the walk finds that take no number, each with its reason.
const QMap<QString, QString> kNotNumbers = {
    {"m_name", "the name of the term: any text is a name"},
    {"m_holeName", "the name of the fixture's hole: any text is a name"},
};

// True only when all three components are finite; a NaN or an infinity in any one of x, y or z
// makes the whole vector fail.
bool finite(const nyV3d& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The values of a term that a dialog writes: positions, forces, diameters.
QStringList nonFinite(const nyThroughConnectionTerm* t)
{
    // Holds one entry per failed check, each starting with the term's name, so an empty list means
    // every checked value is finite.
    QStringList out;
    // A null term yields an empty list, so it counts as having nothing non-finite.
    if (!t)
        return out;
    // Captures out by reference: each failed check appends to the list that the function returns.
    auto check = [&](bool ok, const char* what) {
        if (!ok)
            out << t->name + " " + what;
    };
    check(finite(t->pivotPosition) && finite(t->normal), "position or axis");
    // The start and end points are joined into one sequence and checked one by one, so two bad
    // points give two entries.
    for (const nyV3d& v : t->posStart + t->posEnd)
        check(finite(v), "entry or exit point");
    // The checks below apply only to terms of the cast's type; a term that passes several casts
    // gets all of their checks.
    if (const auto* f = dynamic_cast<const nyFixtureTerm*>(t)) {
        check(std::isfinite(f->diameter) && std::isfinite(f->length), "diameter or length");
        check(std::isfinite(f->forceN) && std::isfinite(f->forceX) && std::isfinite(f->forceY) &&
                  std::isfinite(f->forceZ),
              "force");
    }
    if (const auto* d = dynamic_cast<const nyDrillTerm*>(t))
        for (float v : d->partForces)
            check(std::isfinite(v), "part force");
    if (const auto* c = dynamic_cast<const nyClampTerm*>(t))
        for (const nyV3d& v : c->forces)
            check(finite(v), "clamp force");
    if (const auto* h = dynamic_cast<const nyHoleTerm*>(t))
        check(std::isfinite(h->size), "hole diameter");
    return out;
}

// One dialog of the table: how to open it on the scene and, after OK, the terms it changed or
// would have the window change (a group dialog's edited record).
struct DialogCase
{
    QString name;
    // Receives the scene to open the dialog on; the caller owns the returned dialog.
    std::function<QDialog*(nyNetScene&)> open;
    // Called after OK with the same dialog pointer, while the dialog is still alive, because some
    // cases read the edited record from the dialog itself.
    std::function<QVector<const nyThroughConnectionTerm*>(QDialog*)> edited;
};

class NumericFieldsTest : public nyUiProjectFixture
{
protected:
    void SetUp() override
    {
        nyTestProjectLayout layout;
        // Three holes at grid points; only hole 0 is fastened.
        layout.holes = {QPoint(1, 1), QPoint(2, 1), QPoint(1, 2)};
        layout.fastenedHoles = {0};
        m_project = writeTestProject(m_dir.file("project"), layout);
        ASSERT_FALSE(m_project.projectFile.isEmpty());
        ASSERT_TRUE(reopen());
        // One fixture of every kind in the current stage: the fastener in hole 0, a rivet in
        // hole 2, the others through hole 1.
        nyOperationStage* stage = currentStage();
        ASSERT_NE(stage, nullptr);
        ASSERT_EQ(m_scene->m_holes.size(), 3);
        // The rivet goes in hole 2; the drill, clamp and probe go in hole 1. No fastener is added
        // here, yet the check after the reopen still expects one.
        for (int kind : {FIXTURE_RIVET, FIXTURE_DRILL, FIXTURE_CLAMP, FIXTURE_PROBE})
            addFixtureThroughHole(*m_scene, *stage, kind, kind == FIXTURE_RIVET ? 2 : 1);
        // Saving and reopening makes the tests run on a loaded project, not on terms built in
        // memory.
        ASSERT_EQ(m_scene->saveProject(m_project.projectFile, 0), 0);
        ASSERT_TRUE(reopen());
        for (int kind : {FIXTURE_FASTENER, FIXTURE_RIVET, FIXTURE_DRILL, FIXTURE_CLAMP,
                         FIXTURE_PROBE})
            ASSERT_NE(fixture<nyThroughConnectionTerm>(kind), nullptr) << kind;
    }

    bool reopen()
    {
        // Replaces the scene, so every pointer into the old scene is stale after this call.
        m_scene = std::make_unique<nyNetScene>(nullptr);
        // The fixture library is loaded only when openProject returns 0, because && stops at the
        // first false.
        return m_scene->openProject(m_project.projectFile) == 0 &&
               m_scene->loadFixtureLibrary(m_project.projectFile);
    }

    nyOperationStage* currentStage() const
    {
        const int s = m_scene->m_currentStage;
        // A negative or too large stage index gives null instead of an out-of-range access.
        return s >= 0 && s < m_scene->m_stages.size() ? m_scene->m_stages[s] : nullptr;
    }

    // The stage's fixture of the kind; the first one.
    template <class T>
    T* fixture(int kind) const
    {
        const nyOperationStage* stage = currentStage();
        // A null stage ends the loop at once and gives null.
        for (int i = 0; stage && i < stage->fixtureCount(); ++i)
            if (stage->fixture(i)->type == kind)
                return dynamic_cast<T*>(stage->fixture(i));
        return nullptr;
    }

    QVector<nyThroughConnectionTerm*> both(int kind) const
    {
        QVector<nyThroughConnectionTerm*> list;
        // Walks every stage of the scene, not just the current one.
        for (nyNetScene* s : {m_scene.get()})
            for (nyOperationStage* stage : s->m_stages)
                for (int i = 0; i < stage->fixtureCount(); ++i)
                    if (stage->fixture(i)->isFastenerKind() && kind < 0)
                        list << stage->fixture(i);
        return list;
    }

    // The lambdas capture this and look up fixtures when they are called, so after reopen()
    // replaces m_scene each case finds the terms of the new scene.
    QVector<DialogCase> dialogs() const
    {
        auto one = [](const nyThroughConnectionTerm* t) {
            return QVector<const nyThroughConnectionTerm*>{t};
        };
        QVector<DialogCase> cases;
        // The fastener, rivet and drill all use the same update dialog, each on its own fixture.
        for (int kind : {FIXTURE_FASTENER, FIXTURE_RIVET, FIXTURE_DRILL}) {
            cases.append({QString("fixture %1").arg(kind),
                          [this, kind](nyNetScene& s) -> QDialog* {
                              return new nyWinDialogFFEUpdate(
                                  &s, fixture<nyFixtureTerm>(kind), nullptr);
                          },
                          [this, kind, one](QDialog*) {
                              return one(fixture<nyFixtureTerm>(kind));
                          }});
        }
        cases.append({"fixture group",
                      [this](nyNetScene& s) -> QDialog* {
                          return new nyWinDialogFFEUpdate(&s, both(-1), nullptr);
                      },
                      [one](QDialog* d) {
                          // A group dialog edits a copy, so the copy is checked rather than the
                          // fixtures of the group.
                          return one(static_cast<nyWinDialogFFEUpdate*>(d)->editedCopy());
                      }});
        cases.append({"clamp",
                      [this](nyNetScene& s) -> QDialog* {
                          return new nyWinDialogClampUpdate(
                              &s, fixture<nyClampTerm>(FIXTURE_CLAMP), nullptr);
                      },
                      [this, one](QDialog*) { return one(fixture<nyClampTerm>(FIXTURE_CLAMP)); }});
        cases.append({"clamp group",
                      [this](nyNetScene& s) -> QDialog* {
                          auto* c = fixture<nyClampTerm>(FIXTURE_CLAMP);
                          return new nyWinDialogClampUpdate(
                              &s, QVector<nyThroughConnectionTerm*>{c, c}, nullptr);
                      },
                      [one](QDialog* d) {
                          return one(static_cast<nyWinDialogClampUpdate*>(d)->getTermModified());
                      }});
        cases.append({"probe",
                      [this](nyNetScene& s) -> QDialog* {
                          return new nyWinDialogProbeUpdate(
                              &s, fixture<nyProbeTerm>(FIXTURE_PROBE), nullptr);
                      },
                      [this, one](QDialog*) { return one(fixture<nyProbeTerm>(FIXTURE_PROBE)); }});
        cases.append({"hole",
                      [](nyNetScene& s) -> QDialog* {
                          return new nyWinDialogHoleUpdate(&s, s.m_holes[0], nullptr);
                      },
                      [this, one](QDialog*) { return one(m_scene->m_holes[0]); }});
        cases.append({"hole group",
                      [](nyNetScene& s) -> QDialog* {
                          return new nyWinDialogHoleUpdate(
                              &s, QVector<nyThroughConnectionTerm*>{s.m_holes[0], s.m_holes[1]},
                              nullptr);
                      },
                      [one](QDialog* d) {
                          return one(static_cast<nyWinDialogHoleUpdate*>(d)->editedCopy());
                      }});
        return cases;
    }

    // The fields of the dialog that take a number: every enabled line edit and spin box that
    // takes input, less those on the list of fields that take no number.
    static QVector<nyDialogField> numberFields(QDialog* dialog, const QString& dialogName)
    {
        QVector<nyDialogField> fields;
        // Every field that takes input takes a number unless the list says otherwise, so a new
        // field is in the table the day it is added; the list names only fields that exist.
        for (const nyDialogField& f : dialogFields(*dialog, nyDisabledFields::Skipped))
            if (f.widget && f.fillable && !kNotNumbers.contains(f.name))
                fields << f;
        // Each name on the list must, wherever it occurs in the dialog, be a QLineEdit; a name
        // that is absent from a dialog is not checked there.
        for (const QString& name : kNotNumbers.keys())
            for (QWidget* w : dialog->findChildren<QWidget*>(name))
                EXPECT_TRUE(qobject_cast<QLineEdit*>(w))
                    << dialogName.toStdString() << ": " << name.toStdString()
                    << " on the list of fields that take no number is no text field";
        return fields;
    }

    QStringList libraryNonFinite() const
    {
        QStringList out;
        // Joins the failures of every library entry; an empty result means the whole library is
        // finite.
        for (int i = 0; i < m_scene->m_fixtureLibrary.count(); ++i)
            out << nonFinite(m_scene->m_fixtureLibrary.entry(i));
        return out;
    }

    // Set in SetUp; reopen() reads its projectFile and the final check scans its folder.
    nyTestProject m_project;
};

} // namespace

TEST_F(NumericFieldsTest, EveryNumberFieldKeepsTheModelFiniteAfterOkSaveAndReopen)
{
    // Counts accepted dialogs over all formats, texts and cases.
    int fieldsSeen = 0;
    for (const nyNumberFieldFormat& locale : numberFieldFormats()) {
        // The scope object lasts for one format's iteration, so every text and dialog in it is
        // parsed with that format.
        const nyNumberFormatScope scope(locale.locale, locale.numeric);
        for (const QString& typed : badNumberTexts()) {
            const std::string trace =
                std::string(locale.name) + " \"" + typed.toStdString() + "\" ";
            for (const DialogCase& c : dialogs()) {
                // One dialog per field, then one with the text in every field for the save.
                std::unique_ptr<QDialog> probe(c.open(*m_scene));
                const int count = numberFields(probe.get(), c.name).size();
                ASSERT_GT(count, 0) << c.name.toStdString();
                probe.reset();
                // For k < count only field k gets the text; k == count fills every field. For
                // example, count 3 gives four runs: fields 0, 1 and 2 alone, then all three
                // together.
                for (int k = 0; k <= count; ++k) {
                    SCOPED_TRACE(trace + c.name.toStdString() + " field " + std::to_string(k));
                    std::unique_ptr<QDialog> dialog(c.open(*m_scene));
                    const QVector<nyDialogField> fields = numberFields(dialog.get(), c.name);
                    // Each fresh dialog must offer the same fields as the counting dialog, or the
                    // index k would point at a different field.
                    ASSERT_EQ(fields.size(), count);
                    for (int f = 0; f < count; ++f)
                        if (f == k || k == count)
                            fillField(fields[f], typed);
                    // The edited terms are read before the unique_ptr destroys the dialog at the
                    // end of the iteration.
                    acceptDialog(*dialog);
                    for (const nyThroughConnectionTerm* t : c.edited(dialog.get()))
                        EXPECT_EQ(nonFinite(t), QStringList());
                    ++fieldsSeen;
                }
            }
            // The library's cells.
            {
                SCOPED_TRACE(trace + "library");
                // Only the cells are filled, and there is no OK; the library is checked right
                // after the typing.
                nyWinDialogLibrary dialog(m_scene.get(), nullptr);
                int cells = 0;
                for (const nyDialogField& f : dialogFields(dialog, nyDisabledFields::Skipped))
                    if (f.cell) {
                        fillField(f, typed);
                        ++cells;
                    }
                ASSERT_GT(cells, 0);
                EXPECT_EQ(libraryNonFinite(), QStringList());
            }

            SCOPED_TRACE(trace + "save and reopen");
            // Nothing should be left for the repair to change, because every dialog kept the model
            // finite.
            EXPECT_EQ(repairNonFiniteValues(*m_scene), QStringList());
            ASSERT_EQ(m_scene->saveProject(m_project.projectFile, 0), 0);
            // The saved files must hold no non-finite text, so that the reopen reads finite
            // numbers.
            EXPECT_EQ(filesWithNonFiniteText(m_project.folder), QStringList());
            // Cleared so that any message box shown during the reopen is caught by the next check.
            m_dialogs.m_shown.clear();
            // The next text's dialogs open on this reopened scene, so the edits of earlier texts
            // carry over.
            ASSERT_TRUE(reopen());
            EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
            EXPECT_EQ(repairNonFiniteValues(*m_scene), QStringList());
            EXPECT_EQ(libraryNonFinite(), QStringList());
        }
    }
    // Fails if the lists of formats, texts or dialogs were empty, which would let every loop pass
    // without testing anything.
    EXPECT_GT(fieldsSeen, 0);
}
