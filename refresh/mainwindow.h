#pragma once
// TAVO_RFS's main window.
#include <QMainWindow>

namespace tavo::refresh {

class TfmRFS : public QMainWindow
{
    Q_OBJECT
public:
    // programFile: the running program's file, whose version the caption shows.
    explicit TfmRFS(const QString &programFile, QWidget *parent = nullptr);

    // The caption at creation, and that caption followed by the version text.
    QString p_nizMain = QStringLiteral("OSVEŽEVANJE TABEL");
    QString pOrgMainCaption;
};

} // namespace tavo::refresh
