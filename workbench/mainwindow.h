#pragma once
// tavo_sql's main window.
#include <QMainWindow>

namespace tavo::workbench {

class TfmMain : public QMainWindow
{
    Q_OBJECT
public:
    // programFile: the running program's file, whose version the caption shows.
    explicit TfmMain(const QString &programFile, QWidget *parent = nullptr);

    // Program title and version text of the caption.
    QString nizMain = QStringLiteral("PL/SQL Editor");
    QString p_verzijaPLSQL;
};

} // namespace tavo::workbench
