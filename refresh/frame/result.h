#pragma once
// The result viewer: shows an import's result file read-only.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace tavo::refresh {

class TfmResult : public QDialog
{
    Q_OBJECT
public:
    // Files above this size are not loaded: the viewer's memo would take
    // minutes to lay out so much text.
    static constexpr qint64 kNajvecBajtov = 32 * 1024 * 1024;

    explicit TfmResult(QWidget *parent = nullptr);

    QPlainTextEdit *meResult;
    QPushButton *btIzhod;

    // Loads a Windows-1250 text file into meResult. A file that cannot be
    // read, or one above kNajvecBajtov, raises dbf::EStreamError.
    void naloziDatoteko(const QString &fileName);

public slots:
    void btIzhodClick();
};

} // namespace tavo::refresh
