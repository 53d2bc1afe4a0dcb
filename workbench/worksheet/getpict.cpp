/*
 * Shows one field of the current row as a picture or as text and can load a file into it. The
 * constructor settles two things that steer the rest: pImage, whether the field is a BLOB, and
 * popravljanje, whether the result caches updates and may therefore be changed. A field mapper
 * ties the data set to the label or the memo. Loading puts the row into edit mode and sets the
 * field, but the functions here do not post the row. The data set is held by reference and must
 * outlive the dialog.
 */
#include "workbench/worksheet/getpict.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclefieldmapper.h"
#include "oracle/oracleerror.h"
#include "platform/codepage.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtError)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

} // namespace

// Tells whether a field is one for this dialog; an index outside the result, such as -1 for no
// column, gives false.
bool TfmGetPict::shows(const ora::TOracleDataSet &dataSet, int field)
{
    auto &ds = const_cast<ora::TOracleDataSet &>(dataSet);
    if (field < 0 || field >= ds.FieldCount())
        return false;
    const ora::TField &f = ds.Fields(field);
    // Text without a length limit is what the server keeps LONG and CLOB
    // values in: the data layer presents it as a memo.
    return f.DataType() == ora::otBLOB || f.DataType() == ora::otCLOB || f.DataType() == ora::otLong ||
           (f.DataType() == ora::otString && f.Size() == 0);
}

TfmGetPict::TfmGetPict(ora::TOracleDataSet &dataSet, const QString &fieldName, bool slovenian, QWidget *parent)
    : QDialog(parent), m_dataSet(dataSet), m_fieldName(fieldName)
{
    setObjectName(QStringLiteral("fmGetPict"));
    setWindowTitle(QStringLiteral("Show/Load Blob"));
    setModal(true);
    resize(600, 420);
    auto *lay = new QVBoxLayout(this);
    DBImage = new QLabel(this);
    DBImage->setObjectName(QStringLiteral("DBImage"));
    DBImage->setAlignment(Qt::AlignCenter);
    DBMemo = new QPlainTextEdit(this);
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    lay->addWidget(DBImage, 1);
    lay->addWidget(DBMemo, 1);
    auto *bar = new QHBoxLayout;
    LoadButton = new QPushButton(QStringLiteral("Load picture..."), this);
    LoadButton->setObjectName(QStringLiteral("LoadButton"));
    btExit = new QPushButton(QStringLiteral("&Exit"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    bar->addStretch();
    bar->addWidget(LoadButton);
    bar->addWidget(btExit);
    lay->addLayout(bar);
    connect(LoadButton, &QPushButton::clicked, this, &TfmGetPict::LoadButtonClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);

    nizErr = slovenian ? QStringLiteral("Rezultata ni mogoče spreminjati: poizvedba mora izbrati tudi ROWID.")
                       : QStringLiteral("The result cannot be changed: its query must select ROWID as well.");
    nizNoPicture = slovenian ? QStringLiteral("Datoteka ni slika.") : QStringLiteral("The file is not a picture.");

    popravljanje = dataSet.CachedUpdates();
    const ora::TField *f = dataSet.FindField(fieldName);
    // A field that is not found counts as text, so the dialog opens with the memo.
    pImage = f && f->DataType() == ora::otBLOB;
    mapper = new ora::TOracleFieldMapper(this);
    // Without kept changes the field is only shown: an edit would be refused.
    mapper->SetAutoEdit(popravljanje);
    mapper->SetDataSet(&dataSet);
    if (pImage) {
        LoadButton->setText(QStringLiteral("Load Image"));
        DBMemo->hide();
        DBImage->show();
        mapper->AddMapping(DBImage, fieldName);
    } else {
        LoadButton->setText(QStringLiteral("Load text"));
        DBImage->hide();
        DBMemo->show();
        mapper->AddMapping(DBMemo, fieldName);
        // The memo is locked in step with the mapper's AutoEdit, so nobody types text that could
        // not be kept.
        DBMemo->setReadOnly(!popravljanje);
    }
    connect(mapper, &ora::TOracleFieldMapper::errorOccurred, this, [](const QString &m) { message(m); });
}

// The mapper is a child of the dialog and is destroyed only after this body; it lets go of the
// data set here, while the dialog is still whole.
TfmGetPict::~TfmGetPict()
{
    mapper->SetDataSet(nullptr);
}

void TfmGetPict::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The memo can be changed at once; a result that keeps no changes could
    // not enter edit mode.
    if (!pImage && popravljanje && m_dataSet.State() == ora::dsBrowse && !m_dataSet.IsEmpty()) {
        try {
            m_dataSet.Edit();
        } catch (const ora::EDatabaseError &e) {
            message(e.Message());
        } catch (const ora::EOracleError &e) {
            message(e.Message());
        }
    }
}

// Picture and text share the file dialog and the reading of the file, and part again when the
// bytes are stored. A cancelled dialog or an unreadable file returns before the field is touched.
void TfmGetPict::LoadButtonClick()
{
    if (!popravljanje) {
        message(nizErr, common::mtWarning);
        return;
    }
    try {
        common::FileDialogRequest r;
        if (pImage) {
            if (m_dataSet.State() == ora::dsBrowse)
                m_dataSet.Edit();
            r.caption = QStringLiteral("Load picture");
            r.filter = QStringLiteral("Bitmaps (*.bmp,*.jpg) (*.jpg *.bmp)");
        } else {
            r.caption = QStringLiteral("Load text");
            r.filter = QStringLiteral("teksti (*.txt)");
            r.defaultSuffix = QStringLiteral("txt");
        }
        const QString file = common::askFileName(this, r);
        if (file.isEmpty())
            return;
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            message(in.errorString());
            return;
        }
        const QByteArray bytes = in.readAll();
        if (pImage) {
            // The bytes are stored as they are; only a picture is taken.
            if (QImage::fromData(bytes).isNull()) {
                message(nizNoPicture);
                return;
            }
            mapper->LoadImage(DBImage, bytes);
        } else {
            // The row may still be at rest here, for instance when edit mode could not be entered
            // as the dialog was shown.
            if (m_dataSet.State() == ora::dsBrowse)
                m_dataSet.Edit();
            // The file is read as text in the ANSI code page, not as UTF-8.
            m_dataSet.FieldByName(m_fieldName).SetAsString(platform::fromAnsi(bytes));
            // The value went straight to the field and not through the memo, so the mapper is told
            // to show it.
            mapper->Refresh();
        }
    } catch (const ora::EDatabaseError &e) {
        message(e.Message());
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

} // namespace tavo::workbench
