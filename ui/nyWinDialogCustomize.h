#pragma once

#include <QDialog>

class QDialogButtonBox;
class QTabWidget;
class nyCustomizeBalls;
class nyCustomizeCamera;
class nyCustomizeColors;
class nyCustomizeFolders;
class nyCustomizeHoles;
class nyCustomizeHost;
class nyCustomizeInterpolation;
class nyCustomizeLight;
class nyCustomizeMultinet;
class nyCustomizeSolver;
class nyCustomizeTestSolversMode;
class nyCustomizeToolbars;
class nyNetScene;

// The "Customize" dialog: the eleven settings pages in tabs. The pages apply most changes at
// once; OK stores the light, prepares or frees the matrices the chosen formulation needs,
// refuses an invalid formulation and method and checks the typed folders before it closes.
// Cancel puts the light back and closes, refusing as OK does an invalid combination.
class nyWinDialogCustomize : public QDialog
{
    Q_OBJECT
public:
    // Builds the pages from the current state of scene (null without a project), the window
    // behind host and the settings store.
    nyWinDialogCustomize(nyNetScene* scene, nyCustomizeHost& host, QWidget* parent = nullptr);

    // The Escape key and the close button run onReject.
    void reject() override;

    // The page shown in tab index; null for an index without a tab.
    QWidget* page(int index) const;
    // The text of the box that refuses an invalid combination.
    static QString invalidCombinationText();

    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    nyCustomizeToolbars* m_pageToolbars = nullptr;
    nyCustomizeHoles* m_pageHoles = nullptr;
    nyCustomizeCamera* m_pageCamera = nullptr;
    nyCustomizeColors* m_pageColors = nullptr;
    nyCustomizeMultinet* m_pageMultinet = nullptr;
    nyCustomizeSolver* m_pageSolver = nullptr;
    nyCustomizeLight* m_pageLight = nullptr;
    nyCustomizeFolders* m_pageFolders = nullptr;
    nyCustomizeInterpolation* m_pageInterpolation = nullptr;
    nyCustomizeTestSolversMode* m_pageTestSolvers = nullptr;
    nyCustomizeBalls* m_pageScale = nullptr;

public slots:
    void onAccept();
    void onReject();
    void onChangeTab(int index);

private:
    // Adds page as a tab (icon from the icon table when iconPath is given).
    void addPage(QWidget* page, const char* iconPath, const QString& label);
    // OK's light step: stores a changed angle (with "Light on"), or a changed "Light on".
    void storeLight();
    // OK's matrix steps for the chosen formulation; false when a relative build failed or was
    // declined (the dialog stays open).
    bool prepareMatrices();
    // OK's folder checks; false after the warning for a typed folder that does not exist.
    bool storeFolders();
    // The information box of an invalid combination.
    void refuseCombination();

    nyNetScene* m_scene = nullptr;
    nyCustomizeHost& m_host;
};
