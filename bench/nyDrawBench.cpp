// Frames of the 3-D view: the sample project and a generated large scene (two parts of about
// 100 000 triangles each, 2 x 10 000 net nodes shown, 500 holes with fasteners), drawn in a
// 1024 x 600 view, and one hover pick on the large scene. Prints one Markdown table row per
// case: frames per second over the timed frames (repaint and buffer swap), heap allocations
// per scene draw, and the pick time. Then the result colouring: painting the parts by the gap
// (paintPartResults on every part with partners) on the calculated sample and on a large
// joint (two parts of about 18 000 junction triangles each over 16 nets of 25 x 25 nodes),
// and frames of the sample and the large scene that recompute hole colouring and result
// vectors every frame.
//
// Runs on a display; under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" bench_draw

#include "app/nyWinMainPick.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlSphere.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "tests/support/nySampleWriter.h"
#include "tests/support/nyTestProject.h"
#include "view/nyGlWidget.h"
#include "view/nyMarkerBatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Counts heap allocations, so that the drawing can show it allocates nothing per frame.
namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

class BenchServices : public nyAppServices
{
public:
    QString dataPath() const override { return m_path; }
    QString projectFileName() const override { return m_name; }
    bool makeViewContextCurrent() override
    {
        if (!m_view)
            return false;
        m_view->makeCurrent();
        return true;
    }
    QString m_path;
    QString m_name;
    nyGlWidget* m_view = nullptr;
};

class QuietDialogs : public nyDialogProvider
{
public:
    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget*, const QString&, const QString&,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton) override
    {
        return (buttons & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
};

// Looks at the visible scene from the oblique start direction and fits it, as project
// opening does.
void placeCamera(nyGlWidget& view, nyNetScene& scene)
{
    nyBoundingBox box;
    scene.visibleBoundingBox(box);
    nyGlCamera& camera = view.camera();
    camera.setSceneBox(box);
    const double polar = 2.0 * M_PI / 5.0, azimuth = 3.0 * M_PI / 10.0;
    camera.lookAt(
        {std::sin(polar) * std::sin(azimuth), std::cos(polar), std::sin(polar) * std::cos(azimuth)},
        {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0});
    camera.fitBox(camera.m_sceneBoxMin, camera.m_sceneBoxMax);
}

// Frames per second over frames repaints, after a few warm-up frames; allocations per scene
// draw over the same number of direct draws.
void timeFrames(const char* name, nyGlWidget& view, nyNetScene& scene, int frames)
{
    for (int i = 0; i < 5; ++i)
        view.updateGL();
    view.makeCurrent();
    glFinish();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        view.updateGL();
    view.makeCurrent();
    glFinish();
    const double seconds = timer.nsecsElapsed() * 1e-9;

    view.makeCurrent();
    const long before = g_allocations.load();
    for (int i = 0; i < frames; ++i)
        scene.draw();
    const double perDraw = double(g_allocations.load() - before) / frames;
    glFinish();
    std::printf("| %s | %d | %.1f | %.1f |\n", name, frames, frames / seconds, perDraw);
    std::fflush(stdout);
}

// A flat part mesh of cells x cells quads (2 cells^2 triangles) in the display plane Y = y,
// spanning X 0..width and Z 0..depth, coloured with its part colour.
nyGlStl* gridMesh(int cells, float width, float depth, float y, const QColor& color)
{
    auto* mesh = new nyGlStl;
    const int side = cells + 1;
    mesh->allocate(side * side, 2 * cells * cells, 0, false);
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const int v = r * side + c;
            mesh->m_vertices[3 * v] = width * c / cells;
            mesh->m_vertices[3 * v + 1] = y + 0.5f * std::sin(0.05f * c) * std::cos(0.07f * r);
            mesh->m_vertices[3 * v + 2] = depth * r / cells;
            mesh->m_normals[3 * v + 1] = 1.0f;
        }
    int t = 0;
    for (int r = 0; r < cells; ++r)
        for (int c = 0; c < cells; ++c) {
            const int a = r * side + c, b = a + 1, d = a + side, e = d + 1;
            const int tri[6] = {a, d, b, b, d, e};
            for (int k = 0; k < 6; ++k)
                mesh->m_triangles[3 * t + k] = tri[k];
            t += 2;
        }
    mesh->setVertexColors(color);
    for (int v = 0; v < side * side; ++v)
        mesh->m_box.extend(nyV3d{mesh->m_vertices[3 * v], mesh->m_vertices[3 * v + 1],
                                 mesh->m_vertices[3 * v + 2]});
    return mesh;
}

// The large scene: parts 0 and 1 one above the other, 100 x 100 net nodes on each, 500 holes
// through both with a fastener in each.
nyNetScene* largeScene(nyGlWidget& view)
{
    auto* scene = new nyNetScene(&view);
    const float width = 1000.0f, depth = 500.0f;
    scene->m_project.partCount = 2;
    scene->m_project.absoluteDisplacement = true;
    scene->m_partMeshes[0] = gridMesh(224, width, depth, 0.0f, QColor(200, 180, 60));
    scene->m_partMeshes[1] = gridMesh(224, width, depth, -4.0f, QColor(80, 160, 220));
    for (int p = 0; p < 2; ++p) {
        const nyBoundingBox& b = scene->m_partMeshes[p]->m_box;
        scene->m_sceneBox.extend(nyV3d{b.minX, b.minY, b.minZ});
        scene->m_sceneBox.extend(nyV3d{b.maxX, b.maxY, b.maxZ});
    }

    // Net nodes in the model frame: display (X, Y, Z) is model (Z, X, Y).
    auto* net = new nyCalcNet;
    net->m_scene = scene;
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < 100; ++r)
            for (int c = 0; c < 100; ++c) {
                nyNetNode node;
                node.m_part = p;
                node.m_position = {depth * (r + 0.5f) / 100, width * (c + 0.5f) / 100,
                                   p == 0 ? 0.0f : -4.0f};
                net->appendNode(scene->m_netNodes.append(node));
            }
    scene->m_multinet = new nyMultinet(scene);
    scene->m_multinet->m_baseNet = net;
    scene->m_shownNet = 0;

    auto* stage = new nyOperationStage;
    stage->setName("S");
    stage->setCurrent(true);
    scene->appendStage(stage);
    scene->m_currentStage = 0;
    for (int i = 0; i < 500; ++i) {
        const float x = width * (i % 50 + 0.5f) / 50, z = depth * (i / 50 + 0.5f) / 10;
        auto* hole = new nyHoleTerm;
        hole->size = 4.8f;
        hole->normal = {0.0f, 1.0f, 0.0f};
        hole->pivotPosition = {z, x, 0.0f};
        for (int p = 0; p < 2; ++p) {
            hole->partIndices.append(p);
            hole->posStart.append(nyV3d{z, x, p == 0 ? 0.0f : -4.0f});
            hole->posEnd.append(nyV3d{z, x, p == 0 ? -4.0f : -8.0f});
            nyMatrix4Float placement;
            placement.m[12] = x;
            placement.m[13] = p == 0 ? 0.0f : -4.0f;
            placement.m[14] = z;
            hole->glyphMatrices.append(placement);
        }
        scene->m_holes.append(hole);
    }
    scene->loadFixtureLibrary(QString());
    for (int i = 0; i < 500; ++i) {
        auto* fastener = new nyFastenerTerm;
        fastener->name = QStringLiteral("F%1").arg(i);
        fastener->holeIndex = i;
        fastener->partIndices = {0, 1};
        fastener->diameter = 4.8f;
        stage->addFixture(fastener);
        scene->m_holes[i]->installedFixture = fastener;
    }
    scene->m_treesFilled = true;
    return scene;
}

// Milliseconds per paint of every part with partners, over repeats paints.
void timePainting(const char* name, nyNetScene& scene, int repeats)
{
    int triangles = 0;
    for (int p = 0; p < scene.m_project.partCount; ++p)
        if (scene.m_partMeshes[p] && !scene.m_shownPartners[p].partners.isEmpty())
            triangles += scene.m_partMeshes[p]->m_secondTriangleCount;
    scene.repaintPartResults();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < repeats; ++i)
        for (int p = 0; p < scene.m_project.partCount; ++p)
            if (!scene.m_shownPartners[p].partners.isEmpty())
                scene.paintPartResults(p, scene.m_shownPartners[p].partners);
    std::printf("| %s | %d junction triangles | %.1f ms |\n", name, triangles,
                timer.nsecsElapsed() * 1e-6 / repeats);
    std::fflush(stdout);
}

// Each part shows its results against the other; rainbow colours in the user range of the
// gap.
void showGapColours(nyNetScene& scene, int quantity, float hi)
{
    scene.m_resultQuantity = quantity;
    scene.m_textureMode = 1;
    scene.m_rangeMode = 2;
    scene.m_userMin[quantity] = 0.0f;
    scene.m_userMax[quantity] = hi;
    scene.addShownPartner(0, 1);
    scene.addShownPartner(1, 0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchServices services;
    nyAppServices::install(&services);
    QuietDialogs dialogs;
    nyDialogs::install(&dialogs);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const bool largeOnly = argc > 2 && std::strcmp(argv[2], "--large") == 0;

    nyGlWidget view;
    view.resize(1024, 600);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    view.setBackgroundColor(QColor(200, 200, 255));
    services.m_view = &view;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    std::printf("Renderer: %s, view %d x %d, %d samples per pixel\n\n", renderer ? renderer : "?",
                view.width(), view.height(), samples);
    std::printf("| scene | frames | frames/s | allocations per draw |\n|---|---|---|---|\n");

    // The sample project as the run command opens it.
    QTemporaryDir folder;
    if (!largeOnly) {
        const QString path = writeSampleProject(folder.path(), nySampleLayout());
        services.m_path = folder.path();
        services.m_name = path;
        auto* sample = new nyNetScene(&view);
        if (sample->openProject(path) != 0) {
            std::fprintf(stderr, "cannot open the sample\n");
            return 1;
        }
        sample->loadFixtureLibrary(path);
        sample->m_treesFilled = true;
        view.setScene(sample);
        placeCamera(view, *sample);
        timeFrames("sample project", view, *sample, frames);

        // Calculated, painted by the gap; then every frame with hole colouring by residual
        // eccentricity and the displacement vectors.
        sample->m_multinet->solveAllNets();
        showGapColours(*sample, 0, 0.3f);
        sample->repaintPartResults();
        sample->m_holeColorMode = 0;
        timeFrames("sample, painted, hole colouring", view, *sample, frames);
        sample->m_resultQuantity = 7;
        view.m_vectors = true;
        timeFrames("sample, painted, hole colouring and vectors", view, *sample, frames);
        view.m_vectors = false;
        sample->m_holeColorMode = 3;
        sample->m_resultQuantity = 0;
        view.setScene(nullptr);
        std::printf("\n| painting | size | time per paint |\n|---|---|---|\n");
        timePainting("sample, gap", *sample, 20);
        delete sample;

        // A large joint: 16 nets of 25 x 25 nodes per part side by side (2 x 10 000 nodes),
        // its meshes following the nets, painted by the initial gap (no calculation needed).
        nyTestProjectLayout layout;
        layout.baseName = QStringLiteral("large");
        layout.netCount = 16;
        layout.columns = 25;
        layout.rows = 25;
        layout.spacing = 3.0;
        layout.gapSlope = 0.004;
        layout.gapRowSlope = 0.002;
        layout.gridMeshes = true;
        const QString largeFolder = folder.path() + QStringLiteral("/large");
        const nyTestProject written = writeTestProject(largeFolder, layout);
        services.m_path = largeFolder;
        services.m_name = written.projectFile;
        auto* joint = new nyNetScene(nullptr);
        if (written.projectFile.isEmpty() || joint->openProject(written.projectFile) != 0) {
            std::fprintf(stderr, "cannot open the large joint\n");
            return 1;
        }
        // Every net is computed, so that each point finds its own net.
        for (nyCalcNet* net : joint->m_multinet->m_nets)
            net->m_active = true;
        showGapColours(*joint, 1, 0.3f);
        timePainting("large joint, initial gap", *joint, 3);
        delete joint;
        std::printf("\n| scene | frames | frames/s | allocations per draw |\n|---|---|---|---|\n");
    }

    nyNetScene* large = largeScene(view);
    view.setScene(large);
    placeCamera(view, *large);
    timeFrames("large scene", view, *large, frames);
    // The discs as quads also where points would serve (what a perspective view draws).
    nyMarkerBatch::setPointsAllowed(false);
    timeFrames("large scene, net-node discs as quads", view, *large, frames);
    nyMarkerBatch::setPointsAllowed(true);
    // The markers as one mesh of spheres (what a context without shaders draws).
    nyMarkerBatch::setShadedAllowed(false);
    timeFrames("large scene, net-node markers as one mesh", view, *large, frames);
    nyMarkerBatch::setShadedAllowed(true);
    // The translucent discs in two passes, far sides then near sides (where the scene's depth
    // cannot be copied).
    nyMarkerBatch::setOnePassAllowed(false);
    timeFrames("large scene, net-node discs in two passes", view, *large, frames);
    nyMarkerBatch::setOnePassAllowed(true);
    // The net-node markers drawn one by one (the shared sphere moved to every node, as before
    // they were batched): a model matrix the batch cannot bake in forces that path.
    if (large->m_ballMarker) {
        large->m_ballMarker->m_modelMatrix.m[0] = std::nextafter(1.0f, 2.0f);
        timeFrames("large scene, net-node markers one by one", view, *large, frames);
        large->m_ballMarker->m_modelMatrix.m[0] = 1.0f;
    }
    // Where the time goes: without the net nodes, then also without the fasteners.
    large->m_shownNet = -1;
    timeFrames("large scene, net nodes hidden", view, *large, frames);
    large->m_kindVisible[FIXTURE_FASTENER] = false;
    large->m_kindVisible[FIXTURE_HOLE] = false;
    timeFrames("large scene, parts only", view, *large, frames);
    large->m_shownNet = 0;
    large->m_kindVisible[FIXTURE_FASTENER] = true;
    large->m_kindVisible[FIXTURE_HOLE] = true;

    // Result vectors of the 20 000 computed nodes, recomputed every frame (net nodes hidden so
    // that the vectors' own cost shows).
    for (int i = 0; i < large->m_netNodes.size(); ++i) {
        nyNetNode node = large->m_netNodes.at(i);
        node.m_displacement = {0.01f * float(i % 7), 0.02f, 0.05f};
        node.m_normal = {0.0f, 0.0f, 1.0f};
        large->setNetNode(i, node);
    }
    large->m_resultQuantity = 7;
    large->m_shownNet = -1;
    view.m_vectors = true;
    timeFrames("large scene, vectors, net nodes hidden", view, *large, frames);
    view.m_vectors = false;
    large->m_shownNet = 0;
    large->m_resultQuantity = 0;

    // One hover pick at the centre of the view.
    nyV3d start, direction;
    view.pickRay(512.0f, 300.0f, start, direction);
    int index = -1;
    QElapsedTimer timer;
    timer.start();
    const int picks = 20;
    for (int i = 0; i < picks; ++i)
        large->pickHoleOrFixture(start, direction, index);
    std::printf("\nHover pick on the large scene: %.2f ms (index %d)\n",
                timer.nsecsElapsed() * 1e-6 / picks, index);
    // What the window runs on every mouse move: the pick and the highlight of what it found,
    // in the FFE group mode with every fastener selected (the widest highlight).
    large->m_selectionMode = SELECTION_MODE_FFE_GROUP;
    for (int i = 0; i < large->stageFixtureCount(); ++i)
        large->stageFixture(i)->selected = true;
    timer.restart();
    for (int i = 0; i < picks; ++i) {
        index = -1;
        large->pickHoleOrFixture(start, direction, index);
        highlightPick(*large, index);
    }
    std::printf("Hover pick and highlight on the large scene: %.2f ms (index %d)\n",
                timer.nsecsElapsed() * 1e-6 / picks, index);
    view.setScene(nullptr);
    delete large;
    nyDialogs::install(nullptr);
    nyAppServices::install(nullptr);
    return 0;
}
