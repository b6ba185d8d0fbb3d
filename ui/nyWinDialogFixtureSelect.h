#pragma once

#include "ui_nyWinDialogFixtureSelect.h"

#include <QDialog>
#include <QString>

class QErrorMessage;
class nyFixtureLibrary;

// Lists the library entries of one fixture type and takes the one the user picks, refusing a
// rivet, fastener or drill wider than the hole it is meant for. The entry last taken of each
// type is remembered for the process and is current when the dialog next opens.
class nyWinDialogFixtureSelect : public QDialog, public Ui_Dialog_Select_Fastening
{
    Q_OBJECT

public:
    // No hole: the hole size is 3.4e38 and is not shown.
    static constexpr float kNoHole = 3.4e38f;

    nyWinDialogFixtureSelect(float holeSize, nyFixtureLibrary* library, int fixtureType,
                             QWidget* parent);

    // After the dialog: the index of the taken entry in the library's whole entry list (-1
    // none) and its name.
    int selectedIndex() const { return m_selectedIndex; }
    QString selectedName() const { return m_selectedName; }
    QErrorMessage* errorMessage() const { return m_errorMessage; }

    // The remembered choice of a type: the position among that type's entries.
    static int lastChoice(int type);
    static void setLastChoice(int type, int position);

public slots:
    void onPressedSelect();

private:
    float m_holeSize;
    nyFixtureLibrary* m_library;
    int m_type;
    int m_selectedIndex = -1;
    QString m_selectedName;
    QErrorMessage* m_errorMessage;
};

// The icon of a term type in the lists and tables of the dialogs and the workspace trees: rivet,
// fastener, clamp, probe, drill, hole; none for any other type.
QIcon fixtureTypeIcon(int type);
