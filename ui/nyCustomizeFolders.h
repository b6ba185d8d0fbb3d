#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class nyCustomizeHost;

// The "Folders" page of the Customize dialog: the data folder ("Data path") and the temp
// folder ("Temp path") with folder pickers. A picked folder is stored at once; typed text is
// checked and stored by the dialog's OK.
class nyCustomizeFolders : public QDialog
{
    Q_OBJECT
public:
    // Shows the window's data folder and "Temp path" (the window's temp folder when empty).
    explicit nyCustomizeFolders(nyCustomizeHost& host, QWidget* parent = nullptr);

    // The absolute folder a typed path names: an empty text is the current folder, never the
    // file-system root.
    static QString resolvedFolder(const QString& text);
    // Makes folder the temp folder: stores "Temp path", shows it, gives it to the window and
    // moves the application log into it.
    void setTempFolder(const QString& folder);

    QLineEdit* m_editData = nullptr;
    QPushButton* m_buttonData = nullptr;
    QLineEdit* m_editTemp = nullptr;
    QPushButton* m_buttonTemp = nullptr;

public slots:
    void onPressedData();
    void onPressedTemp();

private:
    nyCustomizeHost& m_host;
};
