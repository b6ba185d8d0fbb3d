#pragma once

#include <QDialog>
#include <QList>
#include <QPushButton>

class QColorButton;

class QTableWidget;
class nyCustomizeHost;
class nyNetScene;

// The "Colors" page of the Customize dialog: the colours of label text, coordinate grid,
// background and nets, and one colour per part. Each button opens the colour dialog and
// applies the choice at once.
class nyCustomizeColors : public QDialog
{
    Q_OBJECT
public:
    nyCustomizeColors(nyNetScene* scene, nyCustomizeHost& host, QWidget* parent = nullptr);

    QPushButton* m_buttonFont = nullptr;
    QPushButton* m_buttonGrid = nullptr;
    QPushButton* m_buttonBackground = nullptr;
    QPushButton* m_buttonNet = nullptr;
    QTableWidget* m_table = nullptr;
    QList<QColorButton*> m_partButtons;

public slots:
    void onFontColorPressed();
    void onGridColorPressed();
    void onBGColorPressed();
    void onNetColorPressed();
    void onPressed();

private:
    // The colour the user picks starting from initial; invalid when cancelled.
    QColor pick(const QColor& initial);
    // Recolours part's display mesh (and its second surface) with its stored colour.
    void applyPartColor(int part);

    nyNetScene* m_scene = nullptr;
    nyCustomizeHost& m_host;
};

// A 16 x 16 swatch of colour, as the colour buttons show it.
QIcon colorSwatch(const QColor& color);
