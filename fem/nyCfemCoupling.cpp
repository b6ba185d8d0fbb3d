// The scene's side of the coarse-model coupling: reading the "cfem" folder, the run with the
// external solver and the result files.

#include "scene/nyNetScene.h"

#include "core/nyAppLog.h"
#include "core/nyAppSettings.h"
#include "core/nyAtomicFile.h"
#include "core/nyDialogs.h"
#include "core/nyErrorTexts.h"
#include "core/nyTextFile.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/model/nyBdfModel.h"
#include "fem/model/nyFemConnector.h"
#include "fem/nyCfem.h"
#include "fem/nyFemViewReportSink.h"
#include "fem/nyPointProjector.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyNetPointLocation.h"
#include "view/nyGlWidget.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <functional>
#include <iterator>
#include <unordered_map>

namespace {

// A value of "cfem.dat" as a file under the project's "cfem" folder: a file name or a relative
// path ("models/coarse.bdf"; "\\" separates folders too). An absolute path or one that climbs
// with ".." could reach outside the project: it is refused with a line in the application log,
// and so is a value that names no file. Empty when refused.
QString cfemFile(const QString& projectFolder, const QByteArray& key, const QByteArray& value)
{
    QString name = QString::fromLatin1(value.trimmed());
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool absolute =
        name.startsWith(QLatin1Char('/')) ||
        (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter());
    const bool climbs = parts.contains(QStringLiteral(".."));
    const QString relative = QDir::cleanPath(parts.join(QLatin1Char('/')));
    if (absolute || climbs || relative.isEmpty() || relative == QLatin1String(".")) {
        nyAppLog::appendLine(QStringLiteral("Read CFEM: ") + QString::fromLatin1(key.trimmed()) +
                             QStringLiteral(" is ignored: \"") +
                             QString::fromLatin1(value.trimmed()) +
                             QStringLiteral("\" is no relative path inside the project's folder"));
        return QString();
    }
    return projectFolder + QStringLiteral("/cfem/") + relative;
}

// A number of the result files in the general form with 6 significant digits; no "-0".
QByteArray generalNumber(float value)
{
    return QByteArray::number(value == 0.0f ? 0.0 : double(value), 'g', 6);
}

// A number with 3 decimals; no "-0.000".
QByteArray fixedNumber(float value)
{
    QByteArray text = QByteArray::number(double(value), 'f', 3);
    if (text == "-0.000")
        text = "0.000";
    return text;
}

// The model's MPC cards that stand in a file of it or in the files read only through that file
// (their INCLUDE stands in it), as the model read them. Those are the cards that a contact
// version of the file replaces; every other MPC card of the model stays where it stands.
bool mpcCardsThrough(const nyBdfModel& model, int fileIndex, QByteArray& cards)
{
    const nyBdfReader* reader = model.reader();
    if (!reader)
        return true;
    std::unordered_map<const nyBdfElementAbstract*, size_t> positions;
    for (size_t i = 0; i < reader->allRecords().size(); ++i)
        positions.emplace(reader->allRecords()[i], i);
    // The model builds one connector from each MPC record of the constraint bucket, in order.
    int connector = 0;
    for (const nyBdfElementAbstract* record : reader->bucket(nySPEC_EXTRA)) {
        if (record->cardName() != QLatin1String("MPC"))
            continue;
        const nyFemConnector* mpc = model.mpcConnectors().value(connector++);
        if (!mpc)
            break;
        const auto at = positions.find(record);
        int file = at == positions.end() ? -1 : reader->recordFileIndex(at->second);
        while (file >= 0 && file != fileIndex)
            file = reader->includingFileIndex(file);
        if (file == fileIndex && !mpc->writeCard(cards))
            return false;
    }
    return true;
}

// How the contact-constraint deck ends; the contact version of an include goes without it.
const char* const kEndData = "\r\nENDDATA\r\n";

// Writes bytes to a file through the atomic helper; false when any step fails.
bool replaceFile(const QString& path, const std::function<bool(QIODevice*)>& write)
{
    nyAtomicFile file(path);
    return file.open() && write(&file) && file.commit();
}

// A file's path as the run compares paths: absolute and clean.
QString cleanPath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QByteArray digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// A digest of every file the reader read, by its clean path.
QHash<QString, QByteArray> fileDigests(const nyBdfReader* reader)
{
    QHash<QString, QByteArray> digests;
    if (!reader)
        return digests;
    for (const QString& file : reader->fileList()) {
        QByteArray bytes;
        if (readRegularFileBytes(file, bytes))
            digests.insert(cleanPath(file), digestOf(bytes));
    }
    return digests;
}

} // namespace

int nyNetScene::readCfem(const QString& projectFolder)
{
    const QString keyFile = projectFolder + QStringLiteral("/cfem/cfem.dat");
    if (!QFileInfo(keyFile).isFile())
        return -2;
    QByteArray text;
    if (readTextFileBytes(keyFile, text) != nyTextRead::Done)
        return -2;

    delete m_pointProjector;
    m_pointProjector = new nyPointProjector;
    for (const auto& pair : cfemPairs(text)) {
        // The key words in the order they are tested; other keys are ignored.
        const QByteArray& key = pair.first;
        const char* const words[] = {"BDF", "INTERPOLATE", "POINTS", "OUT"};
        const auto word = std::find_if(std::begin(words), std::end(words),
                                       [&key](const char* w) { return key.contains(w); });
        if (word == std::end(words))
            continue;
        const QString path = cfemFile(projectFolder, key, pair.second);
        if (path.isEmpty())
            continue;
        switch (word - std::begin(words)) {
        case 0:
            m_cfemModelPath = path;
            break;
        case 1: {
            auto* sink = new nyFemViewReportSink(m_view);
            auto* model = new nyBdfModel(sink);
            if (model->load(path)) {
                m_pointProjector->setModel(model, sink);
                m_pointProjector->m_modelFileDigests = fileDigests(model->reader());
            } else {
                const QString reason = model->errorText().trimmed();
                delete model;
                delete sink;
                nyDialogs::information(
                    nullptr, QStringLiteral("Read CFEM"),
                    QStringLiteral("Bad data") +
                        (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason));
            }
            break;
        }
        case 2: {
            QByteArray points;
            QString notFinite;
            if (readTextFileBytes(path, points) == nyTextRead::Done)
                m_pointProjector->readPoints(points, &notFinite);
            if (!notFinite.isEmpty())
                nyAppLog::appendLine("Format error: number out of range in " + path +
                                     ", line \"" + notFinite + "\"");
            break;
        }
        default:
            m_cfemOutPath = path;
            break;
        }
    }

    const int missed = m_pointProjector->projectAll();
    const bool written =
        replaceFile(projectFolder + QStringLiteral("/projections.dat"),
                    [this](QIODevice* d) { return m_pointProjector->writeProjections(d); });
    return written ? missed : -1;
}

bool nyNetScene::runCfem()
{
    // Without a coupling model there are no points to read results for, nor MPC sets.
    if (!m_pointProjector || !m_pointProjector->model())
        return false;
    QFile deckFile(m_cfemModelPath);
    if (m_cfemModelPath.isEmpty() || !openRegularFile(deckFile))
        return false;
    const QByteArray runDeck = deckFile.readAll();
    if (deckFile.error() != QFileDevice::NoError)
        return false;
    deckFile.close();

    // The MPC include of the coupling model: the first of its files named "MPC_...".
    const nyBdfModel& model = *m_pointProjector->model();
    QString mpcInclude;
    int mpcIncludeIndex = -1;
    if (const nyBdfReader* reader = model.reader()) {
        for (int i = 0; i < reader->fileList().size(); ++i) {
            const QString& file = reader->fileList().at(i);
            if (QFileInfo(file).fileName().contains(QLatin1String("MPC_"))) {
                mpcInclude = file;
                mpcIncludeIndex = i;
                break;
            }
        }
    }

    // The contact run deck names the contact version of the include: the include is written
    // first, and the run deck only when it was, so that a new run deck never stands beside a
    // stale include. A file that cannot be written is reported by name.
    auto cantWrite = [](const QString& path) {
        nyDialogs::warning(nullptr, QStringLiteral("Run CFEM"),
                           QStringLiteral("Can't write ") + path);
        return false;
    };
    if (mpcInclude.isEmpty()) {
        const QString modelFile = model.reader() ? model.reader()->includeFileName(0) : QString();
        nyDialogs::warning(nullptr, QStringLiteral("Run CFEM"),
                           QStringLiteral("The coupling model ") + modelFile +
                               QStringLiteral(" includes no file whose name holds \"MPC_\", "
                                              "which would take the contact constraints"));
        return false;
    }
    auto refuse = [](const QString& text) {
        nyDialogs::warning(nullptr, QStringLiteral("Run CFEM"), text);
        return false;
    };
    // A file of the coupling model as it stands now, when it is the one the model read: a run
    // on a file changed since (or a stale contact version of it) would solve another model.
    const QHash<QString, QByteArray>& digests = m_pointProjector->m_modelFileDigests;
    auto modelFile = [&digests](const QString& path, QByteArray& bytes, QString& why) {
        const QString name = QStringLiteral("The run deck includes ") + path;
        if (!QFileInfo::exists(path))
            why = name + QStringLiteral(", which does not exist");
        else if (!digests.contains(path))
            why = name + QStringLiteral(", which is no file of the coupling model nor one this "
                                        "run writes");
        else if (!readRegularFileBytes(path, bytes))
            why = name + QStringLiteral(", which cannot be read");
        else if (digestOf(bytes) != digests.value(path))
            why = name + QStringLiteral(", which has changed since the coupling model was read");
        else
            return true;
        return false;
    };

    // The contact version of the MPC include replaces it whole: it keeps the include's MPC
    // equations and adds the constraints, so a card of another kind in it would be lost.
    const QString includePath = cleanPath(mpcInclude);
    {
        nyCfemSolverDeck includeRead;
        const QString why = cfemReadAsSolver(
            includePath,
            [&](const QString& path, QByteArray& bytes, QString& reason) {
                if (path == includePath)
                    return modelFile(path, bytes, reason);
                reason = QStringLiteral("The MPC include ") + mpcInclude +
                         QStringLiteral(" includes ") + path +
                         QStringLiteral(": its contact version keeps MPC cards only");
                return false;
            },
            includeRead);
        if (!why.isEmpty())
            return refuse(why);
        for (const nyCfemCard& card : includeRead.cards) {
            if (card.name != "MPC")
                return refuse(QStringLiteral("The MPC include ") + mpcInclude +
                              QStringLiteral(" holds a ") + QString::fromLatin1(card.name) +
                              QStringLiteral(" card: its contact version keeps MPC cards only, "
                                             "so no other card may stand in it"));
        }
    }

    // The contact version of the include replaces the include only: the model's MPC cards of
    // the other files still stand in the run deck, so the include takes again only those read
    // through it (a dependent freedom written in two equations is refused by a solver), while
    // its MPCADD still combines every set of the model.
    // The new and the fixed sets stay clear of every set the run deck reads, as a merge's do.
    const ContactDeckBase base = contactDeckBaseOf(m_cfemModelPath, runDeck, &model);
    QByteArray includeCards;
    QBuffer deck;
    deck.open(QIODevice::WriteOnly);
    const QString contactInclude = cfemContactName(mpcInclude);
    if (!writeContactConstraintCards(&deck, base) ||
        !mpcCardsThrough(model, mpcIncludeIndex, includeCards)) {
        if (!m_contactDeckRefusal.isEmpty())
            return refuse(m_contactDeckRefusal);
        return cantWrite(contactInclude);
    }
    if (deck.data().isEmpty())
        return refuse(QStringLiteral("There are no contact constraints: no contact pair of the "
                                     "current solution is closed"));
    // An included file holds cards only: a solver ends the bulk data at the first ENDDATA, also
    // one inside an included file, and would lose every card after the INCLUDE.
    QByteArray constraints = deck.data();
    if (constraints.endsWith(kEndData))
        constraints.chop(int(qstrlen(kEndData)));
    // The include's own equations go with the model's sets, ahead of the new ones.
    const int newCards = constraints.indexOf("$ MPC Constraints for Points");
    constraints.insert(newCards < 0 ? constraints.size() : newCards, includeCards);

    // The files that take contact versions: the include and each model file on the way to it
    // (each names the next one's contact version); every other INCLUDE stays as it stands.
    const QString contactDeck = cfemContactName(m_cfemModelPath);
    const QString deckPath = cleanPath(m_cfemModelPath);
    QVector<QString> chain; // from the include outwards
    for (int f = mpcIncludeIndex; f >= 0; f = model.reader()->includingFileIndex(f))
        chain.append(cleanPath(model.reader()->includeFileName(f)));
    const QSet<QString> renamedFiles(chain.begin(), chain.end());
    auto renamedFrom = [&renamedFiles](const QString& file) {
        const QString folder = QFileInfo(file).absolutePath();
        return [&renamedFiles, folder](const QString& name) {
            return renamedFiles.contains(QDir::cleanPath(
                QDir::isRelativePath(name) ? folder + QLatin1Char('/') + name : name));
        };
    };
    QVector<QPair<QString, QByteArray>> written{{contactInclude, constraints}};
    for (int i = 1; i < chain.size() && chain[i] != deckPath; ++i) {
        QByteArray text;
        QString why;
        if (!modelFile(chain[i], text, why))
            return refuse(why);
        written.append(
            {cfemContactName(chain[i]), cfemContactRunDeck(text, renamedFrom(chain[i]))});
    }
    written.append({contactDeck, cfemContactRunDeck(runDeck, renamedFrom(deckPath))});
    // Every file on the way must name the contact version: a name left as it was would let
    // the solver run without the contact constraints and the run report success.
    for (int i = 1; i < written.size(); ++i) {
        const QString file = i + 1 < written.size() ? chain[i] : deckPath;
        const auto renamed = renamedFrom(file);
        for (const QString& name : cfemIncludeNames(written[i].second)) {
            if (renamed(name))
                return refuse(QStringLiteral("Can't name the contact version of ") + name +
                              QStringLiteral(" in ") + file);
        }
    }

    // The run deck as the solver will read it: every file it includes is one this run writes
    // or an unchanged file of the model, and every set and grid it uses is defined.
    QHash<QString, QByteArray> contents;
    for (const auto& file : written)
        contents.insert(cleanPath(file.first), file.second);
    QSet<QString> read;
    nyCfemSolverDeck solverDeck;
    const QString unread = cfemReadAsSolver(
        cleanPath(contactDeck),
        [&](const QString& path, QByteArray& bytes, QString& why) {
            // A solver reads a file named twice twice: every card of it would stand twice.
            if (read.contains(path)) {
                why = QStringLiteral("The run deck includes ") + path +
                      QStringLiteral(" a second time");
                return false;
            }
            read.insert(path);
            if (!contents.contains(path))
                return modelFile(path, bytes, why);
            bytes = contents.value(path);
            return true;
        },
        solverDeck);
    if (!unread.isEmpty())
        return refuse(unread);
    // The run deck must include the file that will hold the constraints; an include it names
    // otherwise (an MPC file not ending in ".bdf") would run the solver without them.
    if (!read.contains(cleanPath(contactInclude)))
        return refuse(QStringLiteral("The run deck ") + m_cfemModelPath +
                      QStringLiteral(" does not include ") + contactInclude +
                      QStringLiteral(", which holds the contact constraints"));
    const QString problem = cfemSolverDeckProblem(solverDeck);
    if (!problem.isEmpty())
        return refuse(QStringLiteral("The solver is not started on ") + contactDeck +
                      QStringLiteral(": ") + problem);

    // The include first and the run deck last, so that a new run deck never stands beside a
    // stale include. A file that cannot be written is reported by name.
    for (const auto& file : written) {
        const QByteArray& bytes = file.second;
        if (!replaceFile(file.first,
                         [&bytes](QIODevice* d) { return d->write(bytes) == bytes.size(); }))
            return cantWrite(file.first);
    }

    if (!runCfemSolver(contactDeck))
        return false;
    nyDialogs::information(nullptr, QStringLiteral("Run CFEM"), QStringLiteral("CFEM executed"));
    return true;
}

bool nyNetScene::runCfem(const std::function<bool()>& calculate)
{
    // A failed Calculate has shown its failure; its numbers are no solution to write.
    if (m_needsComputation && calculate && !calculate())
        return false;
    return runCfem();
}

bool nyNetScene::runCfemSolver(const QString& deck)
{
    // A printout of an earlier run is never read as this run's result: it goes first, so a
    // solver that ends without writing one leaves none.
    const QString printout = cfemPrintoutName(deck);
    if ((QFileInfo::exists(printout) || QFileInfo(printout).isSymLink()) &&
        !QFile::remove(printout)) {
        nyDialogs::warning(nullptr, QStringLiteral("Run CFEM"),
                           QStringLiteral("Can't remove the earlier printout ") + printout);
        return false;
    }
    QString why;
    const QString program = appSettings().value(QLatin1String(cfemSolverSettingKey)).toString();
    // Every failure keeps the earlier result files and says why in its box.
    auto refuse = [](const QString& heading, const QString& reason) {
        nyAppLog::appendLine(QStringLiteral("Run CFEM: ") + reason);
        nyDialogs::warning(nullptr, QStringLiteral("Run CFEM"),
                           heading + QStringLiteral(":\n") + reason);
        return false;
    };
    if (!runCfemSolverProcess(program, deck, &why))
        return refuse(errorCodeText(104), why);
    QFile::remove(QFileInfo(deck).absolutePath() + QStringLiteral("/_NYRO.log"));

    if (m_pointProjector)
        m_pointProjector->fillResultGridIds();
    QVector<nyV3d> translations, rotations;
    QString bad;
    if (readCfemResults(printout, translations, rotations, &bad) != 0)
        return refuse(errorCodeText(104) + QStringLiteral(" from ") + printout, bad);
    if (!writeCfemResults(translations, rotations)) {
        nyDialogs::warning(nullptr, QStringLiteral("Run CFEM"),
                           QStringLiteral("Can't write the results to ") + m_cfemOutPath);
        return false;
    }
    return true;
}

int nyNetScene::readCfemResults(const QString& printout, QVector<nyV3d>& translations,
                                QVector<nyV3d>& rotations, QString* why) const
{
    translations.clear();
    rotations.clear();
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return 104;
    };
    QByteArray text;
    if (readTextFileBytes(printout, text) != nyTextRead::Done)
        return fail(QStringLiteral("The printout cannot be read"));
    // Only the printout of a job that ended is a result: a cut row reads as another number.
    const QString unfinished = cfemUnfinishedPrintout(text);
    if (!unfinished.isEmpty())
        return fail(unfinished);
    const QVector<qint32> ids =
        m_pointProjector ? m_pointProjector->m_resultGridIds : QVector<qint32>();
    QVector<qint32> unprinted;
    if (!cfemReadPrintout(text, ids, translations, rotations, why, &unprinted))
        return 104;
    // Without a single row the solver solved nothing the points stand on: no zeros for them.
    if (!ids.isEmpty() && unprinted.size() == ids.size()) {
        translations.clear();
        rotations.clear();
        return fail(QStringLiteral("The printout holds no displacement of the grids the points "
                                   "stand on"));
    }
    if (!unprinted.isEmpty()) {
        QStringList names;
        for (const qint32 id : unprinted)
            names << QString::number(id);
        nyAppLog::appendLine(QStringLiteral("Run CFEM: no displacement printed for grids ") +
                             names.join(QStringLiteral(", ")) +
                             QStringLiteral("; their share of the points is taken as zero"));
    }
    return 0;
}

bool nyNetScene::writeCfemResults(const QVector<nyV3d>& translations,
                                  const QVector<nyV3d>& rotations) const
{
    if (!m_pointProjector || m_cfemOutPath.isEmpty())
        return false;
    const nyPointProjector& projector = *m_pointProjector;
    const QString folder = m_cfemOutPath.left(m_cfemOutPath.lastIndexOf(QLatin1Char('/')));
    nyAtomicFile outFile(m_cfemOutPath);
    nyAtomicFile cfemFile(folder + QStringLiteral("/outCFEM.dat"));
    nyAtomicFile gapFile(folder + QStringLiteral("/outGAP.dat"));
    if (!outFile.open() || !cfemFile.open() || !gapFile.open())
        return false;

    const nyGapStencil* stencil = m_stencils.value(0, nullptr);
    const nyV3d tolerance = netQuadTolerance();
    QByteArray cfemText = "Ux   Uy   Uz   Rotx   Roty    Rotz\r\n";
    QByteArray gapText;
    QByteArray outText;
    for (int k = 0; k < projector.m_results.size(); ++k) {
        const nyProjectionResult r = projector.projection(k);
        nyV3d u{0.0f, 0.0f, 0.0f};
        nyV3d rot{0.0f, 0.0f, 0.0f};
        for (int g = 0; g < r.gridIds.size(); ++g) {
            const int at = projector.m_resultGridIds.indexOf(r.gridIds[g]);
            if (at < 0 || at >= translations.size() || at >= rotations.size())
                continue;
            const float w = float(r.weights.value(g));
            u = u + w * translations[at];
            rot = rot + w * rotations[at];
        }
        const nyV3d point = projector.m_points.value(r.pointIndex, nyV3d{0.0f, 0.0f, 0.0f});
        const nyV3d moved = point + u;
        float gap = 0.0f;
        if (stencil)
            gap = stencil->interpolate(point, m_interpolationType, tolerance, isPointOverQuad);
        // A point index beyond the names gives an empty name.
        const QByteArray name = projector.pointName(r.pointIndex).toLatin1();
        cfemText += name;
        for (const float v : {u.x, u.y, u.z, rot.x, rot.y, rot.z})
            cfemText += ' ' + generalNumber(v);
        cfemText += "\r\n";
        outText += name;
        for (const float v : {moved.x, moved.y, moved.z})
            outText += ' ' + fixedNumber(v);
        outText += "\r\n";
        gapText += name + ' ' + fixedNumber(gap) + "\r\n";
    }
    bool ok = cfemFile.write(cfemText) == cfemText.size() && cfemFile.commit();
    ok = gapFile.write(gapText) == gapText.size() && gapFile.commit() && ok;
    ok = outFile.write(outText) == outText.size() && outFile.commit() && ok;
    return ok;
}
